// SPDX-License-Identifier: GPL-3.0-or-later
// Principal-variation helpers.
#include "pv.h"

#include <cstring>

namespace engine {

// Works on move lines that end at MoveNone or after PvMoves moves, whichever comes first. Copying
// and prepending write a terminator even after a full line, so their destination needs room for
// PvMoves + 1 entries.
int pv_length(const uint16_t pv[]) {
    int length = 0;
    while (length < PvMoves && pv[length] != MoveNone) ++length;
    return length;
}

void pv_copy(uint16_t dst[], const uint16_t src[]) {
    int i = 0;
    for (; i < PvMoves && src[i] != MoveNone; ++i) dst[i] = src[i];
    dst[i] = MoveNone;
}

void pv_cat(uint16_t dst[], const uint16_t src[], int move) {
    dst[0] = static_cast<uint16_t>(move);
    int i = 0;
    // Drops the last move of a full src to make room for the new one. dst must not be src, since
    // each write would destroy the next move to read.
    for (; i + 1 < PvMoves && src[i] != MoveNone; ++i) dst[i + 1] = src[i];
    dst[i + 1] = MoveNone;
}

bool pv_to_string(const uint16_t pv[], char out[], int size) {
    if (size < 512) return false;
    int length = 0;
    out[0] = '\0';
    for (int i = 0; i < PvMoves && pv[i] != MoveNone; ++i) {
        char text[8];
        if (!move_to_string(pv[i], text, sizeof text)) break;
        const int need = static_cast<int>(std::strlen(text)) + (i > 0 ? 1 : 0);
        if (length + need >= size) break; // the rest would not fit
        if (i > 0) out[length++] = ' ';
        std::memcpy(out + length, text, std::strlen(text) + 1);
        length += static_cast<int>(std::strlen(text));
    }
    return true;
}

} // namespace engine
