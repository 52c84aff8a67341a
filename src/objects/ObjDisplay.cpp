/*
 * Places objects on screen for two views. panoramaSpot decides whether an object shows in the
 * panorama and at what size, using panoramaSide for the size and panoramaPlace for the spot.
 * Obj::display queues the sprite there and labels beacons, while displayRadar draws a blip
 * straight onto the radar area. The negated comparisons also turn away NaN distances and sizes.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <sstream>

#include "objects/Obj.hpp"
#include "base/saturate.h"

namespace orb
{
namespace
{

// Sprites this small or smaller are not worth drawing.
constexpr double minApparentSize = 40.0;

} // namespace

std::optional<PanoramaSpot> panoramaSpot(const Obj &obj, const DisplayInfo &info)
{
  const double dx = obj.position.x - info.centre.x;
  const double dy = obj.position.y - info.centre.y;
  double apparent;

  if (obj.type == ObjKind::Beacon)
  {
    // A beacon ignores its own distance: it shows whenever the view's range reaches past
    // panoramaNearest, and at its own size.
    if (!(info.range >= panoramaNearest + 1))
      return std::nullopt;
    apparent = obj.size;
  }
  else
  {
    const double distance = std::sqrt(dx * dx + dy * dy);

    apparent = panoramaSide(obj.size, obj.type, distance);
    // The size is computed first but used only when the distance lies in (panoramaNearest, range].
    if (!(distance <= info.range && distance > panoramaNearest))
      return std::nullopt;
  }
  if (!(apparent > minApparentSize))
    return std::nullopt;
  return panoramaPlace(obj.position, apparent, info);
}

double panoramaSide(double size, ObjKind type, double distance)
{
  // The side is 6·size²/distance: size 10 at distance 100 gives 10/10·6 = 6, or 24 for a planet;
  // size 100 at 500 gives 120, which is above minApparentSize.
  const double side = size / (distance / size) * 6;
  return type == ObjKind::Planet ? side * 4 : side;
}

PanoramaSpot panoramaPlace(AcuPos position, double side, const DisplayInfo &info)
{
  // Bearing from the heading: 0 straight ahead, positive to the right on screen.
  const double dx = position.x - info.centre.x;
  const double dy = position.y - info.centre.y;
  const double c = std::cos(info.angle);
  const double s = std::sin(info.angle);
  // The offset is turned by -angle, so a point dead ahead has bearing 0, within (-pi, pi].
  const double bearing = std::atan2(c * dy - s * dx, c * dx + s * dy);
  // Half a turn spans half the width, shifted by an eighth: with width 800, bearing 0 lands at
  // column 100 and pi/2 at 300.
  const double column = 0.5 * info.width * bearing / std::numbers::pi + 0.125 * info.width;
  return PanoramaSpot{AcuPos{column - side / 2, info.horizon - side / 2, 0}, side};
}

void Obj::display(Bpixelarray &target, const DisplayInfo &info) const
{
  const std::optional<PanoramaSpot> spot = panoramaSpot(*this, info);
  if (!spot)
    return;
  const AcuPos corner = spot->corner;
  target.preparedTex(*texture, corner, AcuPos{spot->side, spot->side, 0}, 0.0f);
  if (type == ObjKind::Beacon && info.font)
  {
    std::ostringstream label;
    AcuPos at{corner.x + 25, corner.y - 20, 0};

    const double dx = position.x - info.centre.x;
    const double dy = position.y - info.centre.y;
    label << name << ' ' << std::sqrt(dx * dx + dy * dy) << 'm';
    target.drawText(info.font, label.str(), at, 1.0);
  }
}

void Obj::displayRadar(Bpixelarray &target, const DisplayRadarInfo &info) const
{
  if (!(visibility > 0))
    return;

  // Turn the world so that the viewer's heading points up.
  const double dx = position.x - info.centre.x;
  const double dy = position.y - info.centre.y;
  const double turn = -std::numbers::pi / 2 - info.angle;
  const double rx = std::cos(turn) * dx - std::sin(turn) * dy;
  const double ry = std::sin(turn) * dx + std::cos(turn) * dy;
  const std::int64_t left = info.area.x;
  const std::int64_t top = info.area.y;
  const std::int64_t right = left + info.area.width;
  const std::int64_t bottom = top + info.area.height;
  const double bx = static_cast<double>(left + info.area.width / 2) + rx * info.zoom;
  const double by = static_cast<double>(top + info.area.height / 2) + ry * info.zoom;

  // The blip's centre must lie strictly inside the radar area. Its radius is at least 1 pixel, and
  // a visibility of 0.5 gives alpha 127.
  if (!(left < bx && bx < right && top < by && by < bottom))
    return;
  const int radius = saturateToInt(std::max(1.0, 0.5 * size * info.zoom));
  const auto alpha = static_cast<std::uint32_t>(std::min(visibility, 1.0) * 255);

  target.circle(AcuPos{bx, by, 0}, radius, 10, alpha << 24 | 0x00FF0000u);
}

} // namespace orb
