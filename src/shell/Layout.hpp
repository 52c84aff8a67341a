// Every button and label of the menus and of the two game views, registered once before the
// loop starts.
#pragma once

#include <memory>
#include <string>

#include "canvas/Bpixelarray.hpp"
#include "ui/ButonManager.hpp"

namespace orb
{

// The pictures the layout's buttons share; main keeps them until after the loop.
struct LayoutPictures
{
  // Never initialised: buttons showing it are drawn as their colorBack rectangle.
  std::shared_ptr<Bpixelarray> blank;
  // The navigation view's bar that swaps to the weapon view, idle, hovered and pressed: each
  // carries the bar's caption.
  std::shared_ptr<Bpixelarray> swap;
  std::shared_ptr<Bpixelarray> swapHover;
  std::shared_ptr<Bpixelarray> swapPressed;
  // The faces of the menu's buttons under the pointer and pressed; their captions are labels
  // drawn over them.
  std::shared_ptr<Bpixelarray> menuHover;
  std::shared_ptr<Bpixelarray> menuPressed;
  // The menu's right third, under the key reference.
  std::shared_ptr<Bpixelarray> keysPanel;
};

// The picture files of the layout.
inline constexpr const char *swapPicturePath = "res/sprit/btnSwapToWeap.png";
inline constexpr const char *swapHoverPath = "res/sprit/btnSwapToWeapHover.png";
inline constexpr const char *swapPressedPath = "res/sprit/btnSwapToWeapPressed.png";
inline constexpr const char *menuHoverPath = "res/sprit/menuButtonHover.png";
inline constexpr const char *menuPressedPath = "res/sprit/menuButtonPressed.png";
inline constexpr const char *keysPanelPath = "res/sprit/keysPanel.png";

LayoutPictures loadLayoutPictures();

// Registers the layout in `buttons`: the "outGame" menu (visible) with the title, the scores
// and the key reference; the "inGame" navigation view, the "weapon" view and the "option"
// screen (all three hidden). Labels are drawn with `font`.
void registerLayout(ButonManager &buttons, const LayoutPictures &pictures,
                    std::shared_ptr<Bpixelarray> &font);

// Names of the labels whose texts the game changes, in the group of each.
inline constexpr const char *lastScoreLabel = "lastScore";
inline constexpr const char *bestScoreLabel = "bestScore";
inline constexpr const char *soundLabel = "sound";
inline constexpr const char *musicLabel = "music";
inline constexpr const char *effectsLabel = "effects";

// Changes the text of a label, keeping its place and its scale.
void setLabelText(ButonManager &buttons, const std::string &groupe, const std::string &id,
                  const std::string &text);

} // namespace orb
