// SPDX-License-Identifier: GPL-3.0-or-later
// The board record: set-up of the derived fields, invariants, and the board-level
// questions of the search (check, mate, repetition).
#include "board.h"

#include <algorithm>
#include <cstring>

#include "attack.h"
#include "hash.h"
#include "move_evasion.h"
#include "pst.h"
#include "util.h"
#include "vector.h"

namespace engine {

namespace {

// Longest look-back of the repetition test: a clock over 100 is a draw by itself.
constexpr int RepetitionReach = 100;

// Number of pieces of the side not to move that attack the side to move's king.
int checker_count(const board_t* board) {
    const int me = board->turn;
    const int opp = colour_opp(me);
    const int king = king_square(board, me);
    // Unlike attack_set(), this count is not capped at two, which lets the set-up tell three
    // checkers from two.
    int count = 0;
    const int pawn = PawnMake[opp];
    if (board->square[king - PawnMoveInc[opp] + 1] == pawn) ++count;
    if (board->square[king - PawnMoveInc[opp] - 1] == pawn) ++count;
    for (const int* p = board->piece_list[opp]; *p != 0; ++p) {
        const int from = *p;
        if (!pseudo_attack(board->square[from], king - from)) continue;
        // Only sliders need a clear line; a knight's jump passes over whatever lies between.
        if (piece_is_slider(board->square[from]) && !line_is_empty(board, from, king)) continue;
        ++count;
    }
    return count;
}

} // namespace

// Everything becomes Edge first and then the 64 real cells are opened, which leaves the border
// that stops sliding walks. The turn of -1 makes board_try_init_list() refuse the record until a
// side to move is set. Lists, counts and keys are not touched here.
void board_clear(board_t* board) {
    for (int sq = 0; sq < SquareNb; ++sq) board->square[sq] = Edge;
    for (int sq64 = 0; sq64 < 64; ++sq64) board->square[SquareFrom64[sq64]] = Empty;
    board->turn = -1;
    board->castle_flags = FlagsNone;
    board->ep_square = SquareNone;
    board->halfmove_clock = 0;
}

// Rebuilds the derived fields from the cells, the side to move and the clock, which the caller
// must have set. On false the record is left partly filled and must not be used as a position.
bool board_try_init_list(board_t* board) {
    // An index of -1 marks a cell without a piece, border cells included; board_is_ok() relies on
    // this.
    for (int& index : board->list_index) index = -1;
    board->total_count = 0;
    for (int& count : board->kind_count) count = 0;
    if (board->turn != White && board->turn != Black) return false;
    if (board->halfmove_clock < 0) return false;

    // Slots past the ends stay zero, so that equal positions are equal records.
    for (auto& list : board->piece_list)
        for (int& sq : list) sq = 0;
    for (auto& list : board->pawn_list)
        for (int& sq : list) sq = 0;

    for (int colour = White; colour <= Black; ++colour) {
        int* list = board->piece_list[colour];
        int n = 0;
        for (int sq64 = 0; sq64 < 64; ++sq64) {
            const int sq = SquareFrom64[sq64];
            const int piece = board->square[sq];
            if (piece == Empty) continue;
            if (!piece_is_ok(piece)) return false;
            if (!colour_is(piece, colour) || piece_is_pawn(piece)) continue;
            // Sixteen entries at most, so the closing 0 lands no later than slot 16. Zero can end
            // a list because cell 0 is not a cell of the board.
            if (n >= 16) return false;
            list[n] = sq;
            board->list_index[sq] = n;
            ++n;
            board->total_count++;
            board->kind_count[PieceTo12[piece]]++;
        }
        // Exactly one king is required before the attack tests further down ask for its cell.
        if (board->kind_count[PieceTo12[KingFlag | colour_flag(colour)]] != 1) return false;
        list[n] = 0;
        board->piece_count[colour] = n;

        // Stable insertion sort by decreasing type: the king comes first.
        for (int i = 1; i < n; ++i) {
            const int sq = list[i];
            const int order = PieceOrder[board->square[sq]];
            int j = i;
            // Each shifted piece has its list_index corrected along with its slot. From knight,
            // king, rook, the king first pushes the knight to slot 1, then the rook pushes it to
            // slot 2, giving king, rook, knight.
            for (; j > 0 && PieceOrder[board->square[list[j - 1]]] < order; --j) {
                list[j] = list[j - 1];
                board->list_index[list[j]] = j;
            }
            list[j] = sq;
            board->list_index[sq] = j;
        }

        for (int& bits : board->pawn_file_bits[colour]) bits = 0;
        int* pawns = board->pawn_list[colour];
        int m = 0;
        for (int sq64 = 0; sq64 < 64; ++sq64) {
            const int sq = SquareFrom64[sq64];
            const int piece = board->square[sq];
            if (!colour_is(piece, colour) || !piece_is_pawn(piece)) continue;
            // The count is tested before the store, so a ninth pawn is refused and not written.
            if (m >= 8 || SquareIsPromote[sq]) return false;
            pawns[m] = sq;
            board->list_index[sq] = m;
            ++m;
            board->total_count++;
            board->kind_count[PieceTo12[piece]]++;
            // Each file holds one bit per rank, counted from the pawn's own side: a pawn on its
            // second rank sets bit 1, whichever its colour.
            board->pawn_file_bits[colour][square_file(sq)] |=
                1 << (square_rank_for(sq, colour) - Rank1);
        }
        pawns[m] = 0;
        board->pawn_count[colour] = m;
        // Both lists can be within their own limits and still be too many together: ten pieces and
        // seven pawns make 17.
        if (n + m > 16) return false;
    }

    board->recapture_square = SquareNone;
    board->opening = board_opening(board);
    board->endgame = board_endgame(board);

    // Zero keys stand for the positions of the reversible part of the game: the
    // repetition test can look back without a false match. It never reaches further
    // than RepetitionReach plies, so a larger clock needs no more than that.
    board->stack_size = std::min(board->halfmove_clock, RepetitionReach);
    // A clock of 37 gives 37 zero keys, a clock of 150 gives 100.
    for (int i = 0; i < board->stack_size; ++i) board->key_stack[i] = 0;

    // The keys are computed from scratch here; board_is_ok() repeats the same calls to check the
    // stored values.
    board->key = hash_key(board);
    board->pawn_key = hash_pawn_key(board);
    board->material_key = hash_material_key(board);

    // The side that has just moved may not have left its king attacked. This has to follow the
    // list building, because is_attacked() walks piece_list.
    if (is_attacked(board, king_square(board, colour_opp(board->turn)), board->turn)) return false;
    // The check summary holds two checkers; no legal game reaches more.
    if (checker_count(board) > 2) return false;
    return true;
}

// For callers whose position has to be legal; those that can handle a refusal call
// board_try_init_list() and test its result.
void board_init_list(board_t* board) {
    if (!board_try_init_list(board)) my_fatal("board_init_list(): illegal position\n");
}

// The whole record is copied, key stack included, so the copy can answer repetition questions too.
// The two records must not overlap.
void board_copy(board_t* dst, const board_t* src) {
    std::memcpy(dst, src, sizeof(board_t));
}

// Checks the stored fields against the cells and against values computed anew, without changing
// the record. It costs several passes over the board.
bool board_is_ok(const board_t* board) {
    if (board->turn != White && board->turn != Black) return false;
    int total = 0;
    int kinds[PieceNb] = {};
    for (int sq = 0; sq < SquareNb; ++sq) {
        const int piece = board->square[sq];
        if (!square_is_ok(sq)) {
            if (piece != Edge || board->list_index[sq] != -1) return false;
            continue;
        }
        if (piece == Empty) {
            if (board->list_index[sq] != -1) return false;
            continue;
        }
        if (!piece_is_ok(piece)) return false;
        const int colour = piece_colour(piece);
        const int index = board->list_index[sq];
        const int* list =
            piece_is_pawn(piece) ? board->pawn_list[colour] : board->piece_list[colour];
        const int size =
            piece_is_pawn(piece) ? board->pawn_count[colour] : board->piece_count[colour];
        // The range test comes first, so that a bad index is never used to read the list. The slot
        // must then point back to the same cell.
        if (index < 0 || index >= size || list[index] != sq) return false;
        ++total;
        kinds[PieceTo12[piece]]++;
    }
    if (total != board->total_count) return false;
    for (int k = 0; k < PieceNb; ++k)
        if (kinds[k] != board->kind_count[k]) return false;

    for (int colour = White; colour <= Black; ++colour) {
        const int* list = board->piece_list[colour];
        const int n = board->piece_count[colour];
        if (n < 1 || n > 16 || list[n] != 0) return false;
        // The king has to be in slot 0, where the set-up's sort puts it.
        if (board->square[list[0]] != (KingFlag | colour_flag(colour))) return false;
        for (int i = 0; i < n; ++i) {
            if (!colour_is(board->square[list[i]], colour) || piece_is_pawn(board->square[list[i]]))
                return false;
            // Raw piece values may not rise along the list, while the set-up sorts by PieceOrder;
            // both must therefore rank the types alike.
            if (i > 0 && board->square[list[i]] > board->square[list[i - 1]]) return false;
        }
        const int* pawns = board->pawn_list[colour];
        const int m = board->pawn_count[colour];
        if (m < 0 || m > 8 || pawns[m] != 0 || n + m > 16) return false;
        int bits[16] = {};
        for (int i = 0; i < m; ++i) {
            if (board->square[pawns[i]] != PawnMake[colour]) return false;
            bits[square_file(pawns[i])] |= 1 << (square_rank_for(pawns[i], colour) - Rank1);
        }
        // All 16 entries are compared, so the files beyond the board's eight must hold zero.
        for (int f = 0; f < 16; ++f)
            if (bits[f] != board->pawn_file_bits[colour][f]) return false;
    }

    if (board->opening != board_opening(board) || board->endgame != board_endgame(board))
        return false;
    if (board->key != hash_key(board) || board->pawn_key != hash_pawn_key(board) ||
        board->material_key != hash_material_key(board))
        return false;
    return board->stack_size >= 0 && board->stack_size <= StackSize;
}

// Sums from scratch over both colours, adding the entries as they stand, so any difference in sign
// between the sides has to be in Pst itself. The table is indexed by the 0 to 63 number, not by
// the board cell.
int board_opening(const board_t* board) {
    int sum = 0;
    for (int sq64 = 0; sq64 < 64; ++sq64) {
        const int piece = board->square[SquareFrom64[sq64]];
        if (piece != Empty) sum += Pst[PieceTo12[piece]][sq64][Opening];
    }
    return sum;
}

int board_endgame(const board_t* board) {
    int sum = 0;
    for (int sq64 = 0; sq64 < 64; ++sq64) {
        const int piece = board->square[SquareFrom64[sq64]];
        if (piece != Empty) sum += Pst[PieceTo12[piece]][sq64][Endgame];
    }
    return sum;
}

// Stops at the first attacker found, so it does less than attack_set() when the checkers
// themselves are not needed.
bool board_is_check(const board_t* board) {
    return is_attacked(board, king_square(board, board->turn), colour_opp(board->turn));
}

// Evasions are looked for only when there is a check, so a side that is not in check gets false
// even if it has no legal move.
bool board_is_mate(board_t* board) {
    attack_t attack;
    attack_set(&attack, board);
    return attack_is_check(&attack) && !legal_evasion_exist(board, &attack);
}

bool board_is_repetition(board_t* board) {
    if (board->halfmove_clock > 100) return true;
    // At exactly 100 a mate on the board counts before the draw, so the answer is false when the
    // side to move is mated.
    if (board->halfmove_clock == 100) return !board_is_mate(board);
    // The key from i plies ago is at stack_size - i. Only even distances have the same side to
    // move, and a position needs at least four plies to come back. With a clock of 6 and 10 keys
    // stored, slots 6 and 4 are compared. A single earlier match is enough.
    for (int i = 4; i <= board->halfmove_clock && i <= board->stack_size; i += 2)
        if (board->key_stack[board->stack_size - i] == board->key) return true;
    return false;
}

// Drops the oldest keys to make room on the stack. The repetition test counts back from the top,
// so moving the rest down changes none of its answers.
void board_trim_stack(board_t* board) {
    // Keep the reach whatever the clock says now: a null move zeroes the clock, and
    // unmaking it brings the old clock back.
    const int keep = std::min(RepetitionReach, board->stack_size);
    const int drop = board->stack_size - keep;
    if (drop <= 0) return;
    // With 130 keys, 30 are dropped and slots 30 to 129 move to 0 to 99. The two ranges overlap,
    // which memmove allows and memcpy does not.
    std::memmove(board->key_stack, board->key_stack + drop, keep * sizeof board->key_stack[0]);
    board->stack_size = keep;
}

} // namespace engine
