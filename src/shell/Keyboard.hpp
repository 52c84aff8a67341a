// The player's hands: which of the keyboard's keys fly the ship.
#pragma once

#include "ingame/HeldKeys.hpp"

namespace orb
{

// The keys held now, from the kit's keyboard: Z, S, Q and D push ahead, back, left and right;
// A and E turn; X stops the spin; I and O zoom the radar in and out.
HeldKeys heldKeys();

} // namespace orb
