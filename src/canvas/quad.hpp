// Quad geometry shared by the immediate and the batched sprite drawing.
#pragma once

#include "canvas/Pos.hpp"
#include "kit/picture.h"

namespace orb
{

// The rectangle of `position` and `size` turned by `angle` radians about its centre
// (clockwise on screen, y growing downwards), as four vertices that map the whole picture.
// The sine and cosine are taken in single precision, the rest in double.
void rotatedQuad(const AcuPos &position, const AcuPos &size, float angle,
                 const t_bunny_picture *texture, t_bunny_vertex out[4]);

// x rounded toward zero, saturated to the range of int.
double truncated(double x);

} // namespace orb
