/*
 * Opens, runs and closes the kit's windows on SFML's render window. bunny_start_style checks the
 * size and the display before allocating a kit::Window. It then fills the shared buffer fields,
 * opens and centres the window, and seeds the kit's mouse position once per process. bunny_loop
 * drives a LoopSchedule on the steady clock: each tick polls and dispatches pending window events
 * and then calls the game's loop function, and each display step calls the game's display
 * function. Pointer positions are mapped into the size the window was opened with.
 */
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <new>

#include "kit/events.h"
#include "kit/schedule.h"
#include "kit/surface.h"

namespace
{

// The largest width or height accepted, in pixels; anything larger fails with EINVAL.
constexpr unsigned int maxSide = 16384;

// Set once the first window has reported where the pointer is, so later windows leave the kit's
// mouse position alone.
bool pointerTaken = false;

constexpr bool same(int ours, int theirs)
{
  return ours == theirs;
}

// Key codes, buttons and style words go to and from SFML unchanged (event.key.code, the style
// given to create), so these checks stop the build if the two sets of values differ.
static_assert(same(BKS_ESCAPE, sf::Keyboard::Escape) && same(BKS_SPACE, sf::Keyboard::Space) &&
                  same(BKS_LEFT, sf::Keyboard::Left) && same(BKS_PAUSE, sf::Keyboard::Pause) &&
                  same(BKS_LAST, sf::Keyboard::KeyCount),
              "key codes are the window library's own");
static_assert(same(BMB_EXTRABUTTON1, sf::Mouse::XButton2) && same(BMB_LAST, sf::Mouse::ButtonCount),
              "mouse buttons are the window library's own");
static_assert(same(BUNNY_TITLEBAR, sf::Style::Titlebar) && same(BUNNY_RESIZE, sf::Style::Resize) &&
                  same(BUNNY_CLOSE_BUTTON, sf::Style::Close) &&
                  same(BUNNY_FULLSCREEN, sf::Style::Fullscreen),
              "style words are the window library's own");

kit::Window *impl(t_bunny_window *window)
{
  return static_cast<kit::Window *>(window);
}

// Window pixels to the coordinates of the size the window was opened with; the default view
// keeps that size whatever the window is resized to.
t_bunny_position opened(const sf::RenderWindow &window, int x, int y)
{
  sf::Vector2f at = window.mapPixelToCoords(sf::Vector2i(x, y));
  // floor rather than a plain cast: a pointer at -0.5 maps to -1, where truncation would give 0
  // and merge it with the first pixel.
  return {static_cast<int>(std::floor(at.x)), static_cast<int>(std::floor(at.y))};
}

// Polls every pending event and dispatches it at once; stops at the first answer that ends
// the loop.
t_bunny_response pollEvents(kit::Window *w, void *data)
{
  sf::Event event;
  while (w->window.pollEvent(event))
  {
    kit::Event out{};
    switch (event.type)
    {
    case sf::Event::Closed:
      out.type = kit::EventType::Close;
      break;
    case sf::Event::KeyPressed:
    case sf::Event::KeyReleased:
      out.type = kit::EventType::Key;
      out.state = event.type == sf::Event::KeyPressed ? GO_DOWN : GO_UP;
      out.code = event.key.code;
      break;
    case sf::Event::MouseButtonPressed:
    case sf::Event::MouseButtonReleased:
    {
      out.type = kit::EventType::Button;
      out.state = event.type == sf::Event::MouseButtonPressed ? GO_DOWN : GO_UP;
      out.code = event.mouseButton.button;
      t_bunny_position at = opened(w->window, event.mouseButton.x, event.mouseButton.y);
      out.x = at.x;
      out.y = at.y;
      break;
    }
    case sf::Event::MouseMoved:
    {
      out.type = kit::EventType::Move;
      t_bunny_position at = opened(w->window, event.mouseMove.x, event.mouseMove.y);
      out.x = at.x;
      out.y = at.y;
      break;
    }
    default:
      // Any other event (focus, resize, text, wheel) is dropped without reaching dispatch.
      continue;
    }
    t_bunny_response answer = kit::dispatch(out, data);
    if (answer < BUNNY_GO_ON)
      return answer;
  }
  // A Closed event alone does not end the loop; only a window that is no longer open yields
  // BUNNY_EXIT_ON_CLOSE.
  return w->window.isOpen() ? BUNNY_GO_ON : BUNNY_EXIT_ON_CLOSE;
}

} // namespace

t_bunny_window *bunny_start_style(unsigned int width, unsigned int height, unsigned style,
                                  const char *title)
{
  kit::quietBackend();
  if (width == 0 || height == 0 || width > maxSide || height > maxSide)
  {
    errno = EINVAL;
    return nullptr;
  }
  // Checked before anything is created, since SFML aborts without a display; ENXIO tells this case
  // apart from a bad size.
  if (!kit::displayAvailable())
  {
    errno = ENXIO;
    return nullptr;
  }
  kit::Window *w = new (std::nothrow) kit::Window;
  if (!w)
  {
    errno = ENOMEM;
    return nullptr;
  }
  w->type = BUNNY_WINDOW_BUFFER;
  w->width = width;
  w->height = height;
  w->title = title ? title : "";
  // name points into title's storage, so it stays valid only while title is left unchanged.
  w->name = w->title.c_str();
  w->window.create(sf::VideoMode(width, height), w->title, style);
  if (!w->window.isOpen())
  {
    delete w;
    errno = ENOMEM;
    return nullptr;
  }
  // Held keys give one press and one release, not a stream of repeats.
  w->window.setKeyRepeatEnabled(false);
  if (!(style & BUNNY_FULLSCREEN))
  {
    // The window library places new windows off centre; centre on the real screen.
    sf::VideoMode screen = sf::VideoMode::getDesktopMode();
    // Example: a 1920-pixel screen and an 800-pixel window give x = 560; a window wider than the
    // screen gives a negative value, clamped to 0.
    int x = std::max(0, (static_cast<int>(screen.width) - static_cast<int>(width)) / 2);
    int y = std::max(0, (static_cast<int>(screen.height) - static_cast<int>(height)) / 2);
    w->window.setPosition(sf::Vector2i(x, y));
  }
  if (!pointerTaken)
  {
    sf::Vector2i at = sf::Mouse::getPosition(w->window);
    t_bunny_position p = opened(w->window, at.x, at.y);
    kit::setMousePosition(p.x, p.y);
    pointerTaken = true;
  }
  return w;
}

t_bunny_window *bunny_start(unsigned int width, unsigned int height, bool fullscreen,
                            const char *title)
{
  unsigned style =
      fullscreen ? BUNNY_FULLSCREEN : BUNNY_TITLEBAR | BUNNY_RESIZE | BUNNY_CLOSE_BUTTON;
  return bunny_start_style(width, height, style, title);
}

void bunny_stop(t_bunny_window *window)
{
  if (!window)
    return;
  impl(window)->window.close();
  delete impl(window);
}

t_bunny_response bunny_loop(t_bunny_window *window, unsigned int frequency, void *data)
{
  // frequency 0 is refused here, although LoopSchedule on its own would treat it as 1.
  if (!window || frequency == 0)
  {
    errno = EINVAL;
    return BUNNY_EXIT_ON_ERROR;
  }
  kit::Window *w = impl(window);
  kit::SteadyClock clock;
  kit::LoopSchedule schedule(clock, frequency);
  // The loop function is fetched again on every tick, so replacing it takes effect on the next
  // tick; events are handled at the tick rate, not the display rate.
  auto tick = [&]()
  {
    t_bunny_response answer = pollEvents(w, data);
    if (answer < BUNNY_GO_ON)
      return answer;
    t_bunny_loop loop = kit::loopFunction();
    return loop ? loop(data) : BUNNY_GO_ON;
  };
  auto display = [&]()
  {
    t_bunny_display show = kit::displayFunction();
    return show ? show(data) : BUNNY_GO_ON;
  };
  return schedule.run(tick, display);
}

// Nothing in bunny_loop calls this, so a frame drawn into the window appears only when it is
// called.
void bunny_display(t_bunny_window *window)
{
  if (window)
    impl(window)->window.display();
}
