// SPDX-License-Identifier: GPL-3.0-or-later
// Piece codes of the adapter's model.
#include "piece.h"

#include <cstring>

namespace adapter {

// Converts pieces between their flag codes, dense indices 0 to 11 and letters. PieceFrom12 and
// PieceString share one order, so a letter's offset in the string is also its index in the table.
// piece_init has to run before piece_to_12, piece_is_ok or piece_to_char, because PieceTo12 starts
// as zeros, which would read as index 0 for every code.
const int PieceFrom12[Piece12Nb] = {BlackPawn,   WhitePawn,   BlackKnight, WhiteKnight,
                                    BlackBishop, WhiteBishop, BlackRook,   WhiteRook,
                                    BlackQueen,  WhiteQueen,  BlackKing,   WhiteKing};

int PieceTo12[256];

const char PieceString[Piece12Nb + 1] = "pPnNbBrRqQkK";

static constexpr int MakePawn[ColourNb] = {PieceNone, BlackPawn, WhitePawn};

void piece_init() {
    for (int p = 0; p < 256; ++p) PieceTo12[p] = -1;
    for (int i = 0; i < Piece12Nb; ++i) PieceTo12[PieceFrom12[i]] = i;
}

int piece_make_pawn(int colour) {
    return colour_is_ok(colour) ? MakePawn[colour] : PieceNone;
}

bool piece_is_ok(int piece) {
    return piece >= 0 && piece < 256 && PieceTo12[piece] >= 0;
}

int piece_to_12(int piece) {
    return (piece >= 0 && piece < 256) ? PieceTo12[piece] : -1;
}

int piece_from_12(int index) {
    return (index >= 0 && index < Piece12Nb) ? PieceFrom12[index] : PieceNone;
}

int piece_to_char(int piece) {
    int index = piece_to_12(piece);
    return index >= 0 ? PieceString[index] : '?';
}

int piece_from_char(int c) {
    // strchr also finds the terminating null, whose offset 12 lies past the end of PieceFrom12.
    if (c == '\0') return PieceNone;
    const char* hit = std::strchr(PieceString, c);
    return hit != nullptr ? PieceFrom12[hit - PieceString] : PieceNone;
}

bool char_is_piece(int c) {
    return c != '\0' && std::strchr("PNBRQK", c) != nullptr;
}

} // namespace adapter
