// SPDX-License-Identifier: GPL-3.0-or-later
// Random games on the adapter's model: every position must survive a FEN round
// trip, and every legal move a SAN and a coordinate round trip.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "adapter/list.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/move_gen.h"
#include "adapter/move_legal.h"
#include "adapter/san.h"
#include "model_init.h"

using namespace adapter;

namespace {

// Plays seeded random games from one position and checks the adapter's board, notation and hash
// code against each other at every ply. Each position is written as FEN and read back, then each
// legal move is written and reread as SAN and as coordinates, and finally one random move is
// played and the board and its key are checked. A failed assertion ends the whole call, not just
// the current game. The tests below supply standard and Chess960 starting positions.
void play_random_games(const char* start_fen, unsigned seed, int games, int plies) {
    std::mt19937 random(seed);
    for (int game = 0; game < games; ++game) {
        board_t board = board_of(start_fen);
        for (int ply = 0; ply < plies; ++ply) {
            std::string fen = fen_of(board);
            board_t again = board_of(fen.c_str());
            ASSERT_TRUE(board_equal(&again, &board)) << fen;
            ASSERT_EQ(again.key, board.key) << fen;

            list_t list;
            gen_legal_moves(&list, &board);
            // Mate or stalemate ends this game early; it also keeps the modulo below from dividing
            // by zero.
            if (list_size(&list) == 0) break;
            for (int i = 0; i < list_size(&list); ++i) {
                int move = list_move(&list, i);
                char san[SanSize], can[8];
                ASSERT_TRUE(move_to_san(move, &board, san, sizeof(san)));
                ASSERT_EQ(move_from_san(san, &board), move) << fen << " " << san;
                ASSERT_TRUE(move_to_can(move, &board, can, sizeof(can)));
                ASSERT_EQ(move_from_can(can, &board), move) << fen << " " << can;
            }
            int move = list_move(&list, static_cast<int>(random() % list_size(&list)));
            move_do(&board, move);
            // fen still describes the position before the move, which is the one needed to replay
            // a failure.
            ASSERT_TRUE(board_is_ok(&board)) << fen;
            ASSERT_EQ(board.key, hash_key(&board)) << fen;
        }
    }
}

} // namespace

TEST(AdapterRandomGame, StandardGamesRoundTrip) {
    play_random_games(StartFen, 1, 12, 160);
    play_random_games("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, 8,
                      120);
}

TEST(AdapterRandomGame, Chess960GamesRoundTrip) {
    adapter_model_init();
    option_set("Chess960", "true");
    play_random_games("bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 0 1", 3, 8,
                      120);
    play_random_games("2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 0 1", 4, 8, 120);
    play_random_games("rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1", 5, 8, 120);
    // A fatal assertion inside play_random_games returns from that function alone, so this reset
    // still runs and later tests see standard chess.
    option_set("Chess960", "false");
}
