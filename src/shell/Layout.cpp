/*
 * Builds every screen's buttons and labels into a ButonManager, in four groups: "outGame",
 * "inGame", "weapon" and "option". A clickable button is a rectangle with idle, pressed and
 * hovered pictures and a command word, and a label can share its group and id to draw its caption
 * over it. Label sizes are worked out from the text length here, and setLabelText later changes
 * only the words.
 */
#include "shell/Layout.hpp"

#include <array>

namespace orb
{

namespace
{

// The colorOutside of every button registered here.
constexpr unsigned int outline = 0xFFFF00FF;
// The option screen's buttons: slate, with the menu's hovered and pressed faces.
constexpr unsigned int slate = 0xFF5A4838;

// Each call makes a separate picture filled from the file at path.
std::shared_ptr<Bpixelarray> load(const char *path)
{
  auto picture = std::make_shared<Bpixelarray>();
  picture->Init(path);
  return picture;
}

// A label whose glyphs are `scale` times the font's cells, so that a later text of another
// length keeps the same size.
void text(ButonManager &buttons, std::shared_ptr<Bpixelarray> &font, const char *groupe,
          const std::string &id, int x, int y, int scale, bool visible, const std::string &words)
{
  // A glyph cell is 10 by 14 times scale: "ORB" at scale 8 gives 3 * 10 * 8 = 240 by 14 * 8 = 112.
  const double width = static_cast<double>(words.size()) * 10 * scale;
  buttons.add(groupe, id, Pos(x, y), AcuPos{width, 14.0 * scale, 0}, visible, words, font);
}

// The key reference of the menu's right third: every key of both views, one per line.
constexpr std::array<const char *, 15> keyLines = {
    "NAVIGATION VIEW",
    " Z S Q D   thrust ahead/back/left/right",
    " A E       turn left / right",
    " X         stop the spin",
    " I O       radar zoom in / out",
    " delivery  deliver inside the band",
    " WEAPONS   go to the weapon view",
    "",
    "WEAPON VIEW",
    " A E       turn the turret",
    " shoot     fire when RELOAD says READY",
    " < >       previous / next weapon",
    " NAVIGATION  back to navigation",
    "",
    "Escape     quit the game",
};

} // namespace

LayoutPictures loadLayoutPictures()
{
  // The fields are filled in declaration order: blank is a fresh picture that is never
  // initialised, and each of the other six is loaded from its file.
  return LayoutPictures{std::make_shared<Bpixelarray>(), load(swapPicturePath),
                        load(swapHoverPath),             load(swapPressedPath),
                        load(menuHoverPath),             load(menuPressedPath),
                        load(keysPanelPath)};
}

// The coordinates are fixed for a 1280 by 720 screen, the size main opens the window at.
void registerLayout(ButonManager &buttons, const LayoutPictures &pictures,
                    std::shared_ptr<Bpixelarray> &font)
{
  const auto &blank = pictures.blank;
  const double width = 1280;
  const double height = 720;

  // Each menu button is a rectangle and a label with the same group and id. The label sits 10
  // pixels lower inside the 50-pixel box: Play at y 580, " Play " at 590.
  buttons.add("outGame", "play", true, {10, 580, 100, 50}, outline, 0xFFFFFFFF, blank,
              pictures.menuPressed, pictures.menuHover, "GoInGame");
  buttons.add("outGame", "play", Pos(10, 590), AcuPos{100, 30, 0}, true, " Play ", font);
  buttons.add("outGame", "option", true, {10, 655, 100, 50}, outline, 0xFFFFFFFF, blank,
              pictures.menuPressed, pictures.menuHover, "OpenOption");
  buttons.add("outGame", "option", Pos(10, 665), AcuPos{100, 30, 0}, true, "Option", font);
  // The shop covers the right third of the screen; the key reference is written over it.
  buttons.add("outGame", "shop", true, {width * 2 / 3, 0, width / 3, height}, outline, 0xFF00FFFF,
              pictures.keysPanel, pictures.keysPanel, pictures.keysPanel, "OpenShop");

  // The bar's pictures carry its caption, so it has no label. Like every "inGame" and "weapon"
  // entry, it starts hidden.
  buttons.add("inGame", "navigation", false, {384, 674, 306, 36}, outline, 0xFF00FF00,
              pictures.swap, pictures.swapPressed, pictures.swapHover, "GoWeapon");
  // All three pictures are blank, so the area is drawn as its colorBack, with the "delivery" label
  // over it.
  buttons.add("inGame", "send", false, {715, 470, 240, 250}, outline, 0xFF0000FF, blank, blank,
              blank, "SendPackage");
  buttons.add("inGame", "send", Pos(745, 540), AcuPos{170, 60, 0}, false, "delivery", font);

  buttons.add("weapon", "prev", false, {10, 590, 40, 120}, outline, 0xFFFFFF00, blank, blank, blank,
              "PrevWeapon");
  // The command word is kept exactly as spelled, since a press hands it on as it stands.
  buttons.add("weapon", "tire", false, {1024, 590, 120, 120}, outline, 0xFF0000FF, blank, blank,
              blank, "tiiiire");
  buttons.add("weapon", "tire", Pos(1024, 605), AcuPos{120, 70, 0}, false, "  shoot  ", font);
  buttons.add("weapon", "next", false, {1230, 590, 40, 120}, outline, 0xFFFFFF00, blank, blank,
              blank, "NextWeapon");
  // Same place as the navigation bar, but 512 wide instead of 306.
  buttons.add("weapon", "nav", false, {384, 674, 512, 36}, outline, 0xFFB469FF, blank, blank, blank,
              "GoNav");

  // The menu explains itself: what the game is, what the last games scored, what each button
  // does and every key.
  text(buttons, font, "outGame", "title", 160, 50, 8, true, "ORB");
  // At scale 2 each character takes 20 by 28, so this 31-character line is 620 wide.
  text(buttons, font, "outGame", "tagline", 160, 184, 2, true, "Deliver to the beacon's planet,");
  text(buttons, font, "outGame", "tagline2", 160, 216, 2, true, "shoot the rocks, stay alive.");
  text(buttons, font, "outGame", lastScoreLabel, 160, 270, 2, true, "No game played yet");
  text(buttons, font, "outGame", bestScoreLabel, 160, 302, 2, true, "No best score yet");
  text(buttons, font, "outGame", "playHint", 124, 598, 1, true, "start a new game");
  text(buttons, font, "outGame", "optionHint", 124, 673, 1, true, "sound and volumes");
  text(buttons, font, "outGame", "keysTitle", 880, 28, 2, true, "KEYS");
  // Empty entries get no label, but i still advances, so a blank line leaves a 24-pixel gap.
  // "WEAPON VIEW" at index 8 lands at y = 90 + 24 * 8 = 282, with id "keys8".
  for (std::size_t i = 0; i < keyLines.size(); ++i)
    if (*keyLines[i])
      text(buttons, font, "outGame", "keys" + std::to_string(i), 872,
           90 + 24 * static_cast<int>(i), 1, true, keyLines[i]);

  // The option screen, opened by the Option button over the middle of the menu.
  text(buttons, font, "option", "title", 160, 342, 2, false, "OPTIONS");
  // The option group starts hidden; its Close button carries the command word "closeOption".
  buttons.add("option", "close", false, {690, 338, 110, 32}, outline, slate, blank,
              pictures.menuPressed, pictures.menuHover, "closeOption");
  text(buttons, font, "option", "close", 695, 340, 2, false, "Close");
  struct Row
  {
    const char *caption;
    const char *value;
    const char *down;
    const char *up;
  };
  // A row with no down word becomes a single toggle. The others get a minus button, a value label
  // and a plus button.
  const Row rows[] = {{"Sound", soundLabel, nullptr, nullptr},
                      {"Music", musicLabel, "MusicDown", "MusicUp"},
                      {"Effects", effectsLabel, "EffectsDown", "EffectsUp"}};
  // The rows sit at y 394, 442 and 490. Their boxes start 6 higher and are 40 high, around the
  // 28-high labels.
  int y = 394;
  for (const Row &row : rows)
  {
    text(buttons, font, "option", std::string(row.caption) + "Caption", 170, y, 2, false,
         row.caption);
    // Sound has null down and up words, so it takes this branch.
    if (!row.down)
    {
      buttons.add("option", row.value, false, {430, y - 6.0, 200, 40}, outline, slate, blank,
                  pictures.menuPressed, pictures.menuHover, "ToggleSound");
      // Three characters at scale 2 make it 60 wide, and later texts keep that scale.
      text(buttons, font, "option", row.value, 440, y, 2, false, "ON ");
    }
    else
    {
      // Ids such as "musicDown" and "musicUp" are shared by each button and its label, while the
      // command words come from the row ("MusicDown").
      const std::string down = std::string(row.value) + "Down";
      const std::string up = std::string(row.value) + "Up";
      buttons.add("option", down, false, {430, y - 6.0, 40, 40}, outline, slate, blank,
                  pictures.menuPressed, pictures.menuHover, row.down);
      text(buttons, font, "option", down, 440, y, 2, false, "-");
      // Five characters at scale 2 make it 100 wide, from x 485 up to the plus button at 590.
      text(buttons, font, "option", row.value, 485, y, 2, false, "100 %");
      buttons.add("option", up, false, {590, y - 6.0, 40, 40}, outline, slate, blank,
                  pictures.menuPressed, pictures.menuHover, row.up);
      text(buttons, font, "option", up, 600, y, 2, false, "+");
    }
    // The row step of 48 leaves 8 pixels between the 40-high boxes.
    y += 48;
  }
  // Placed at y 534, below the three rows.
  text(buttons, font, "option", "keysHint", 170, 534, 1, false,
       "The keys of both views are listed on the right.");
}

void setLabelText(ButonManager &buttons, const std::string &groupe, const std::string &id,
                  const std::string &words)
{
  // Only the words are new. The -1 position, the null font and the -1 size are passed to
  // updateLabbel in their place.
  buttons.updateLabbel(groupe, id, words, Pos(-1, -1), nullptr, AcuPos{-1, -1, 0});
}

} // namespace orb
