// SPDX-License-Identifier: GPL-3.0-or-later
// Colours of the adapter's chess model: 1 Black, 2 White, 0 none. A piece code
// carries its colour in its two low bits, so the same tests work on pieces.
#pragma once

namespace adapter {

constexpr int ColourNone = 0;
constexpr int Black = 1;
constexpr int White = 2;
constexpr int ColourNb = 3;

// The other colour.
constexpr int colour_opp(int colour) {
    return colour ^ 3;
}
// True when the two share a colour bit (also: piece code a has colour b).
constexpr bool colour_equal(int a, int b) {
    return (a & b) != 0;
}
constexpr bool colour_is_white(int colour) {
    return colour == White;
}
constexpr bool colour_is_black(int colour) {
    return colour == Black;
}
constexpr bool colour_is_ok(int colour) {
    return colour == Black || colour == White;
}

} // namespace adapter
