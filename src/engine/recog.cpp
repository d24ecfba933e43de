// SPDX-License-Identifier: GPL-3.0-or-later
// Draw recognisers.
#include "recog.h"

#include "material.h"
#include "vector.h"

namespace engine {

bool kpk_draw(int wp, int wk, int bk, int t) {
    const int rank = square_rank(wp) - Rank1 + 1;

    if (bk == wp + 16) {
        // The defender blocks the pawn.
        if (rank <= 6) return true;
        const bool behind = wk == wp - 15 || wk == wp - 17;
        if (t == 0 ? behind : !behind) return true;
    } else if (bk == wp + 32) {
        if (rank <= 5) return true;
        if (rank == 6 && (t == 1 || (wk != wp - 1 && wk != wp + 1))) return true;
    } else if (wk == wp - 1 || wk == wp + 1) {
        // The defender holds the opposition in front of the king.
        if (bk == wk + 32 && t == 0) return true;
    } else if ((wk == wp + 15 || wk == wp + 16 || wk == wp + 17) && rank <= 4) {
        if (bk == wk + 32 && t == 0) return true;
    }

    // Rook pawns: the defender reaches the corner, or shuts the king in on the a-file.
    if (square_file(wp) == FileA) {
        if (distance(bk, A8) <= 1) return true;
        if (square_file(wk) == FileA) {
            const int pawn_rank = square_rank(wp) == Rank2 ? Rank3 : square_rank(wp);
            if (square_file(bk) == FileC && square_rank(bk) > pawn_rank) return true;
        }
    }
    return false;
}

// Mirror that puts a pawn of `colour` on `pawn` on the a-d files going up.
static int normal_mirror(int pawn, int colour) {
    return (square_file(pawn) >= FileE ? 0x0F : 0) | (colour == Black ? 0xF0 : 0);
}

// The lone bishop cannot drive the defender from the corner of the wrong colour.
static bool wrong_bishop_draw(const board_t* board, int colour) {
    const int pawn = board->pawn_list[colour][0];
    const int mirror = normal_mirror(pawn, colour);
    const int bishop = board->piece_list[colour][1] ^ mirror;
    const int defender = king_square(board, colour_opp(colour)) ^ mirror;
    return square_file(pawn ^ mirror) == FileA && distance(defender, A8) <= 1 &&
           square_colour(bishop) != square_colour(A8);
}

bool recog_draw(const board_t* board, material_table_t* table) {
    if (board->total_count >= 5) return false;

    material_info_t mat;
    material_get_info(&mat, board, table);
    if ((mat.flags & MatFlagDraw) == 0) return false;

    switch (mat.kind) {
    case MatKK:
    case MatKBK:
    case MatKKB:
    case MatKNK:
    case MatKKN: return true;
    case MatKPK:
    case MatKKP: {
        const int colour = mat.kind == MatKPK ? White : Black;
        const int pawn = board->pawn_list[colour][0];
        const int mirror = normal_mirror(pawn, colour);
        return kpk_draw(pawn ^ mirror, king_square(board, colour) ^ mirror,
                        king_square(board, colour_opp(colour)) ^ mirror,
                        board->turn == colour ? 0 : 1);
    }
    case MatKBKB:
        return square_colour(board->piece_list[White][1]) ==
               square_colour(board->piece_list[Black][1]);
    case MatKBPK: return wrong_bishop_draw(board, White);
    case MatKKBP: return wrong_bishop_draw(board, Black);
    default: return false;
    }
}

} // namespace engine
