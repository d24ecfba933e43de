// SPDX-License-Identifier: GPL-3.0-or-later
// Piece tables and the piece letters.
#include "piece.h"

#include <cstring>

namespace engine {

// Builds the tables that turn flag-style piece codes into indexes and step lists, and converts
// codes to and from letters. piece_init() must run before piece_is_ok() and piece_to_char(), while
// piece_from_char() needs only constants.
int PieceTo12[256];
int PieceOrder[256];
const int* PieceInc[256];

void piece_init() {
    for (int piece = 0; piece < 256; ++piece) {
        PieceTo12[piece] = -1;
        PieceOrder[piece] = -1;
        PieceInc[piece] = nullptr;
    }
    for (int piece12 = 0; piece12 < PieceNb; ++piece12) {
        PieceTo12[PieceFrom12[piece12]] = piece12;
        // Dropping the low bit removes the colour: queens 8 and 9 both give 4.
        PieceOrder[PieceFrom12[piece12]] = piece12 >> 1;
    }
    for (int colour = White; colour <= Black; ++colour) {
        const int flag = colour_flag(colour);
        // Pawns get no step list, so their entries stay null.
        PieceInc[KnightFlag | flag] = KnightInc;
        PieceInc[BishopFlag | flag] = BishopInc;
        PieceInc[RookFlag | flag] = RookInc;
        PieceInc[QueenFlags | flag] = QueenInc;
        PieceInc[KingFlag | flag] = KingInc;
    }
}

bool piece_is_ok(int piece) {
    return piece >= 0 && piece < 256 && PieceTo12[piece] >= 0;
}

int piece_to_char(int piece) {
    // Needs a real piece code; others would index with -1.
    return PieceString[PieceTo12[piece]];
}

int piece_from_char(int c) {
    // strchr also finds the terminating zero, which would index past PieceFrom12.
    const char* ptr = c != 0 ? std::strchr(PieceString, c) : nullptr;
    return ptr != nullptr ? PieceFrom12[ptr - PieceString] : 0;
}

} // namespace engine
