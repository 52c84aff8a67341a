/*
 * Reads the kit's keyboard table once per call and turns nine of its keys into the HeldKeys the
 * world's tick takes.
 */
#include "shell/Keyboard.hpp"

#include "kit/window.h"

namespace orb
{

HeldKeys heldKeys()
{
  // Indexed by the kit's key symbols, one flag per key.
  const bool *keyboard = bunny_get_keyboard();

  return {.thrustAhead = keyboard[BKS_Z],
          .thrustBack = keyboard[BKS_S],
          .thrustLeft = keyboard[BKS_Q],
          .thrustRight = keyboard[BKS_D],
          .turnLeft = keyboard[BKS_A],
          .turnRight = keyboard[BKS_E],
          .stopTurn = keyboard[BKS_X],
          .zoomIn = keyboard[BKS_I],
          .zoomOut = keyboard[BKS_O]};
}

} // namespace orb
