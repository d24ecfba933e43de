// SPDX-License-Identifier: GPL-3.0-or-later
// Square differences and the king distance between two cells.
#pragma once

namespace engine {

// Tables indexed by a difference of two playing cells are offset by DeltaOffset.
constexpr int DeltaOffset = 119;
constexpr int DeltaNb = 2 * DeltaOffset + 1;

// Built by vector_init(): king distance by difference, -1 where no two playing cells differ so.
extern int Distance[DeltaNb];

void vector_init();
// King distance between two playing cells.
inline int distance(int square_1, int square_2) {
    return Distance[square_2 - square_1 + DeltaOffset];
}
constexpr bool delta_is_ok(int delta) {
    return delta >= -DeltaOffset && delta <= DeltaOffset;
}

} // namespace engine
