// SPDX-License-Identifier: GPL-3.0-or-later
// Piece values and mate-score conversions.
#include "value.h"

#include <algorithm>

#include "piece.h"

namespace engine {

// Fills the piece value table and converts mate and tablebase scores between distance from the
// root and distance from the node, so a stored score fits any height.
int ValuePiece[256];

void value_init() {
    for (int& v : ValuePiece) v = -1;
    ValuePiece[Empty] = 0;
    ValuePiece[Edge] = 0;
    const int values[6] = {ValuePawn, ValueKnight, ValueBishop, ValueRook, ValueQueen, ValueKing};
    for (int piece12 = 0; piece12 < PieceNb; ++piece12)
        ValuePiece[PieceFrom12[piece12]] = values[piece12 / 2];
}

// At height 4, a mate 10 plies from the root, 29990, becomes 29994: 6 plies from the node.
int value_to_trans(int value, int height) {
    if (value < -ValueMateLimit) return value - height;
    if (value > ValueMateLimit) return value + height;
    if (value_is_tb(value))
        return value > 0 ? std::min(value + height, ValueTbWin)
                         : std::max(value - height, -ValueTbWin);
    return value;
}

int value_from_trans(int value, int height) {
    if (value < -ValueMateLimit) return value + height;
    if (value > ValueMateLimit) return value - height;
    if (value_is_tb(value)) return value > 0 ? value - height : value + height;
    return value;
}

// Plies round to moves: 29997 gives 2, -29998 gives -1, and a side already mated gives 0.
int value_to_mate(int value) {
    if (value < -ValueMateLimit) return -((value + ValueMate) / 2);
    if (value > ValueMateLimit) return (ValueMate + 1 - value) / 2;
    return 0;
}

} // namespace engine
