/*
 * Steps the caller's state modulo 2^64; from state 1 the first draw is 0.
 */
#include "eval/Random.h"

uint32_t NextRandom(uint64_t& state) {
    state = state * 22695477u + 1u;
    return static_cast<uint32_t>((state >> 32) & 0x7FFFFFFFu);
}
