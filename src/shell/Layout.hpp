// Every button and label of the menus and of the two game views, registered once before the
// loop starts.
#pragma once

#include <memory>

#include "canvas/Bpixelarray.hpp"
#include "ui/ButonManager.hpp"

namespace orb
{

// The two pictures the layout's buttons share; main keeps them until after the loop.
struct LayoutPictures
{
  // Never initialised: buttons showing it are drawn as their colorBack rectangle.
  std::shared_ptr<Bpixelarray> blank;
  // The navigation view's bar that swaps to the weapon view.
  std::shared_ptr<Bpixelarray> swap;
};

// The picture file of the swap bar.
inline constexpr const char *swapPicturePath = "res/sprit/btnSwapToWeap.png";

LayoutPictures loadLayoutPictures();

// Registers the layout in `buttons`: the "outGame" menu (visible), the "inGame" navigation
// view and the "weapon" view (both hidden). Labels are drawn with `font`.
void registerLayout(ButonManager &buttons, const LayoutPictures &pictures,
                    std::shared_ptr<Bpixelarray> &font);

} // namespace orb
