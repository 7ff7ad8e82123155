#include "eval/Random.h"

namespace {
uint64_t g_state = 1;
}

uint32_t NextRandom() {
    g_state = g_state * 22695477u + 1u;
    return static_cast<uint32_t>((g_state >> 32) & 0x7FFFFFFFu);
}

uint64_t& RandomState() {
    return g_state;
}
