// SPDX-License-Identifier: GPL-3.0-or-later
// Legality tests.
#include "move_legal.h"

#include "attack.h"
#include "move.h"
#include "move_do.h"
#include "move_gen.h"

namespace adapter {

// Decides legality by trial: the move is played on a copy of the board and the mover's king is
// then tested for check. Filtering, mate, stalemate and mobility build on that test and on the
// generator, and the caller's board stays unchanged. Kept moves slide down in place together with
// their values.
void filter_legal(list_t* list, const board_t* board) {
    int kept = 0;
    for (int i = 0; i < list->size; ++i) {
        if (pseudo_is_legal(list->move[i], board)) {
            list->move[kept] = list->move[i];
            list->value[kept] = list->value[i];
            ++kept;
        }
    }
    list->size = static_cast<int16_t>(kept);
}

bool pseudo_is_legal(int move, const board_t* board) {
    board_t copy;
    board_copy(&copy, board);
    move_do(&copy, move);
    // The side comes from the original board, because move_do has already switched it in the copy.
    return !is_in_check(&copy, board->side_to_move);
}

bool move_is_legal(int move, const board_t* board) {
    // Encoded moves use bits 0-14, so larger numbers are refused before the search.
    if (move == MoveNone || move < 0 || move > 0x7fff) return false;
    list_t list;
    gen_moves(&list, board);
    return list_contain(&list, move) && pseudo_is_legal(move, board);
}

bool board_can_play(const board_t* board) {
    list_t list;
    gen_moves(&list, board);
    for (int i = 0; i < list.size; ++i) {
        // Stops at the first legal move, which makes it cheaper than counting with board_mobility.
        if (pseudo_is_legal(list.move[i], board)) return true;
    }
    return false;
}

bool board_is_mate(const board_t* board) {
    return board_is_check(board) && !board_can_play(board);
}

bool board_is_stalemate(const board_t* board) {
    return !board_is_check(board) && !board_can_play(board);
}

int board_mobility(const board_t* board) {
    list_t list;
    gen_legal_moves(&list, board);
    return list.size;
}

} // namespace adapter
