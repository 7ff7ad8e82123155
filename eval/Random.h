#pragma once
// The random generator of rnd(): one 64-bit state per session, 1 at its
// start and never reseeded; each draw is state = state * 22695477 + 1 and
// yields bits 32 to 62 of the new state. The state is the session's; only
// the thread running its work draws from it.
#include <cstdint>

uint32_t NextRandom(uint64_t& state);
