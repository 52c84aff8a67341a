#include "shell/Layout.hpp"

namespace orb
{

namespace
{

constexpr unsigned int outline = 0xFFFF00FF;

} // namespace

LayoutPictures loadLayoutPictures()
{
  LayoutPictures pictures{std::make_shared<Bpixelarray>(), std::make_shared<Bpixelarray>()};
  pictures.swap->Init(swapPicturePath);
  return pictures;
}

void registerLayout(ButonManager &buttons, const LayoutPictures &pictures,
                    std::shared_ptr<Bpixelarray> &font)
{
  const auto &blank = pictures.blank;
  const double width = 1280;
  const double height = 720;

  buttons.add("outGame", "play", true, {10, 580, 100, 50}, outline, 0xFFFFFFFF, blank, blank, blank,
              "GoInGame");
  buttons.add("outGame", "play", Pos(10, 590), AcuPos{100, 30, 0}, true, " Play ", font);
  buttons.add("outGame", "option", true, {10, 655, 100, 50}, outline, 0xFFFFFFFF, blank, blank,
              blank, "OpenOption");
  buttons.add("outGame", "option", Pos(10, 665), AcuPos{100, 30, 0}, true, "Option", font);
  // The shop covers the right third of the screen.
  buttons.add("outGame", "shop", true, {width * 2 / 3, 0, width / 3, height}, outline, 0xFF00FFFF,
              blank, blank, blank, "OpenShop");

  buttons.add("inGame", "navigation", false, {384, 674, 306, 36}, outline, 0xFF00FF00,
              pictures.swap, blank, blank, "GoWeapon");
  buttons.add("inGame", "send", false, {715, 470, 240, 250}, outline, 0xFF0000FF, blank, blank,
              blank, "SendPackage");
  buttons.add("inGame", "send", Pos(745, 540), AcuPos{170, 60, 0}, false, "delivery", font);

  buttons.add("weapon", "prev", false, {10, 590, 40, 120}, outline, 0xFFFFFF00, blank, blank, blank,
              "PrevWeapon");
  buttons.add("weapon", "tire", false, {1024, 590, 120, 120}, outline, 0xFF0000FF, blank, blank,
              blank, "tiiiire");
  buttons.add("weapon", "tire", Pos(1024, 605), AcuPos{120, 70, 0}, false, "  shoot  ", font);
  buttons.add("weapon", "next", false, {1230, 590, 40, 120}, outline, 0xFFFFFF00, blank, blank,
              blank, "NextWeapon");
  buttons.add("weapon", "nav", false, {384, 674, 512, 36}, outline, 0xFFB469FF, blank, blank, blank,
              "GoNav");
}

} // namespace orb
