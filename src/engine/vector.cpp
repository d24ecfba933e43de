// SPDX-License-Identifier: GPL-3.0-or-later
// King distance by square difference.
#include "vector.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

int Distance[DeltaNb];

void vector_init() {
    for (int& d : Distance) d = -1;
    for (int dr = -7; dr <= 7; ++dr) {
        for (int df = -7; df <= 7; ++df) {
            // A rank step of 16 exceeds the 15 possible file differences, so entries never
            // collide; indices run from 0 to 238.
            Distance[DeltaOffset + 16 * dr + df] = std::max(std::abs(df), std::abs(dr));
        }
    }
}

} // namespace engine
