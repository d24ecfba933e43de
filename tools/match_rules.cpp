// SPDX-License-Identifier: GPL-3.0-or-later
// Game ends for the match referee.
#include "match_rules.h"

#include <algorithm>

#include "adapter/attack.h"
#include "adapter/board.h"
#include "adapter/hash.h"
#include "adapter/move_legal.h"
#include "adapter/option.h"
#include "adapter/piece.h"
#include "adapter/square.h"

void match_rules_init() {
    static bool done = false;
    if (done) return;
    done = true;
    adapter::square_init();
    adapter::piece_init();
    adapter::attack_init();
    adapter::hash_init();
    adapter::option_init();
}

// Makes one pass over the 64 squares, skips kings and sorts the rest without regard to side:
// knights are counted, bishops are noted by square colour, and a pawn, rook or queen lands in
// others.
bool insufficient_material(const adapter::board_t& board) {
    int knights = 0, others = 0;
    int bishop_colours = 0; // one bit for each square colour a bishop stands on
    for (int index = 0; index < 64; index++) {
        const int square = adapter::square_from_64(index);
        const int piece = board.piece_at[square];
        if (piece == adapter::PieceNone || adapter::piece_is_king(piece)) continue;
        if (adapter::piece_is_knight(piece))
            knights++;
        else if (adapter::piece_is_bishop(piece))
            bishop_colours |= 1 << adapter::square_colour(square);
        else
            others++;
    }
    if (others > 0) return false;
    // Bare kings leave 0 here and bishops on one colour leave 1 or 2, so all of these are draws.
    // Bishops on both colours give 1 | 2 = 3.
    if (knights == 0) return bishop_colours != 3;
    return knights == 1 && bishop_colours == 0;
}

GameEnd game_end(const adapter::board_t& board, const std::vector<uint64_t>& keys) {
    // Tested before the draws, so a mating move that brings the halfmove clock to 100 still counts
    // as mate.
    if (!adapter::board_can_play(&board))
        return adapter::board_is_check(&board) ? GameEnd::Mate : GameEnd::Stalemate;
    // Only positions since the last capture or pawn move, with the same side to move.
    int seen = 0;
    const int last = static_cast<int>(keys.size()) - 1;
    // An empty key list gives last = -1 and no comparison. With a clock of 7 and 20 keys, entries
    // 19, 17, 15 and 13 are compared; the first is the position itself, so three matches mean two
    // earlier occurrences.
    const int reach = std::min<int>(board.halfmove_clock, last);
    for (int back = 0; back <= reach; back += 2)
        if (keys[last - back] == board.key) seen++;
    if (seen >= 3) return GameEnd::Repetition;
    // The clock counts half moves, so 100 is fifty moves by each side.
    if (board.halfmove_clock >= 100) return GameEnd::FiftyMoves;
    if (insufficient_material(board)) return GameEnd::Material;
    return GameEnd::None;
}

const char* game_end_text(GameEnd end) {
    switch (end) {
    case GameEnd::Mate: return "mate";
    case GameEnd::Stalemate: return "stalemate";
    case GameEnd::Repetition: return "threefold repetition";
    case GameEnd::FiftyMoves: return "fifty moves";
    case GameEnd::Material: return "insufficient material";
    case GameEnd::None: break;
    }
    return "";
}
