// SPDX-License-Identifier: GPL-3.0-or-later
// The game record.
#include "game.h"

#include <initializer_list>

#include "attack.h"
#include "fen.h"
#include "move_do.h"
#include "move_legal.h"
#include "util.h"

namespace adapter {

// Keeps a game as a start position and a list of moves, with the current board equal to the start
// board after the first pos moves. Adding a move cuts the record at pos, while game_goto only
// shifts pos and replays stored moves, so a continuation lasts until a move is added or removed.
// Each change of the current position is followed by working out the status afresh, which
// game_status then merely reads. game_init or game_clear has to fill the record before the other
// calls.
game_t Game;

// Neither side can mate: no pawn, rook or queen, and at most one minor piece in
// all, or one bishop each on squares of the same colour.
static bool board_is_insufficient(const board_t* board) {
    const uint8_t* count = board->kind_count;
    for (int piece : {BlackPawn, WhitePawn, BlackRook, WhiteRook, BlackQueen, WhiteQueen}) {
        if (count[PieceTo12[piece]] != 0) return false;
    }
    int knights = count[PieceTo12[BlackKnight]] + count[PieceTo12[WhiteKnight]];
    int black_bishops = count[PieceTo12[BlackBishop]];
    int white_bishops = count[PieceTo12[WhiteBishop]];
    // King and knight against king counts 1 and is a draw; two knights against a bare king count 2
    // and the game goes on.
    if (knights + black_bishops + white_bishops <= 1) return true;
    if (knights == 0 && black_bishops == 1 && white_bishops == 1) {
        // The king is first in each list, so the bishop is second.
        return square_colour(board->piece_list[Black][1]) ==
               square_colour(board->piece_list[White][1]);
    }
    return false;
}

// The current position stands on the board for the third time.
static bool game_is_repetition(const game_t* game) {
    const board_t* board = &game->current_board;
    // A capture or pawn move resets the clock and no earlier position can return, so the search
    // goes back no further. A FEN may bring a clock larger than pos, hence the floor of 0.
    int limit = game->pos - board->halfmove_clock;
    if (limit < 0) limit = 0;
    int matches = 0;
    // Steps of two keep the same side to move, and a position needs at least four half-moves to
    // return. With pos 8 and clock 8, keys[4] and keys[0] are compared; if both match, this is the
    // third occurrence.
    for (int i = game->pos - 4; i >= limit; i -= 2) {
        if (game->keys[i] == board->key && ++matches == 2) return true;
    }
    return false;
}

static void game_update_status(game_t* game) {
    const board_t* board = &game->current_board;
    // Having no move is tested before the draws, so a mate that brings the clock to 100 still
    // counts as mate.
    if (!board_can_play(board)) {
        if (is_in_check(board, Black)) {
            game->status = WHITE_MATES;
        } else if (is_in_check(board, White)) {
            game->status = BLACK_MATES;
        } else {
            game->status = STALEMATE;
        }
    } else if (board_is_insufficient(board)) {
        game->status = DRAW_MATERIAL;
    } else if (board->halfmove_clock >= 100) {
        game->status = DRAW_FIFTY;
    } else if (game_is_repetition(game)) {
        game->status = DRAW_REPETITION;
    } else {
        game->status = PLAYING;
    }
}

bool game_is_ok(const game_t* game) {
    return game != nullptr && game->size >= 0 && game->size <= GameSize && game->pos >= 0 &&
           game->pos <= game->size && game->status <= DRAW_REPETITION &&
           board_is_ok(&game->start_board) && board_is_ok(&game->current_board);
}

void game_clear(game_t* game) {
    game_init(game, StartFen);
}

bool game_init(game_t* game, const char fen[]) {
    board_from_fen(&game->start_board, fen);
    board_copy(&game->current_board, &game->start_board);
    game->size = 0;
    game->pos = 0;
    game_update_status(game);
    return true;
}

void game_add_move(game_t* game, int move) {
    if (game->pos >= GameSize) my_fatal("game_add_move(): game overflow\n");
    game->moves[game->pos] = static_cast<move_t>(move);
    // The key must be taken before move_do changes the board, because game_is_repetition reads
    // keys[i] as the position before moves[i].
    game->keys[game->pos] = game->current_board.key;
    move_do(&game->current_board, move);
    ++game->pos;
    game->size = game->pos;
    game_update_status(game);
}

void game_rem_move(game_t* game) {
    // Moves stored beyond the current position are dropped too. At pos 0 game_goto stays at 0, and
    // the whole record is emptied.
    game_goto(game, game->pos - 1);
    game->size = game->pos;
}

void game_goto(game_t* game, int pos) {
    if (pos < 0) pos = 0;
    if (pos > game->size) pos = game->size;
    // Moves are never taken back one by one: from pos 10, going to 7 replays seven moves from the
    // start board, going to 12 plays two more.
    if (pos < game->pos) {
        board_copy(&game->current_board, &game->start_board);
        game->pos = 0;
    }
    while (game->pos < pos) {
        move_do(&game->current_board, game->moves[game->pos]);
        ++game->pos;
    }
    game_update_status(game);
}

void game_get_board(const game_t* game, board_t* board, int pos) {
    int start;
    if (pos < 0 || pos > game->size) pos = pos < 0 ? game->pos : game->size;
    if (pos < game->pos) {
        board_copy(board, &game->start_board);
        start = 0;
    } else {
        board_copy(board, &game->current_board);
        start = game->pos;
    }
    for (int i = start; i < pos; ++i) move_do(board, game->moves[i]);
}

const char* game_result_text(int status) {
    switch (status) {
    case WHITE_MATES: return "1-0 {White mates}";
    case BLACK_MATES: return "0-1 {Black mates}";
    case STALEMATE: return "1/2-1/2 {Stalemate}";
    case DRAW_MATERIAL: return "1/2-1/2 {Draw by insufficient material}";
    case DRAW_FIFTY: return "1/2-1/2 {Draw by fifty-move rule}";
    case DRAW_REPETITION: return "1/2-1/2 {Draw by repetition}";
    // PLAYING ends up here as well, so a caller tests for null before using the text.
    default: return nullptr;
    }
}

int game_status(const game_t* game) {
    return game->status;
}
int game_size(const game_t* game) {
    return game->size;
}
int game_pos(const game_t* game) {
    return game->pos;
}
int game_move(const game_t* game, int pos) {
    return game->moves[pos];
}
int game_turn(const game_t* game) {
    return game->current_board.side_to_move;
}
int game_move_nb(const game_t* game) {
    return game->current_board.fullmove_number;
}

} // namespace adapter
