// SPDX-License-Identifier: GPL-3.0-or-later
// The game record: moves, take-backs and the status of the game.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "adapter/game.h"
#include "adapter/move.h"
#include "adapter/san.h"
#include "model_init.h"

using namespace adapter;

namespace {

// The record is large: one per test, on the heap.
std::unique_ptr<game_t> new_game(const char* fen = StartFen) {
    adapter_model_init();
    auto game = std::make_unique<game_t>();
    game_init(game.get(), fen);
    return game;
}

// Reads each text on the board left by the move before it, so the moves must come in playing
// order. When a text gives MoveNone, the ASSERT ends only this helper; the calling test goes on.
void play(game_t* game, std::vector<const char*> moves) {
    for (const char* text : moves) {
        int move = move_from_san(text, &game->current_board);
        ASSERT_NE(move, MoveNone) << text;
        game_add_move(game, move);
    }
}

} // namespace

TEST(AdapterGame, StatusOfFinishedGames) {
    struct Case {
        const char* fen;
        std::vector<const char*> moves;
        int status;
    };
    // The half-move clock decides the fifty-move cases: from 99, Ra2 makes 100 and a draw; from 98
    // it makes 99 and play goes on. Of the bishops' squares f8 and c1 are dark, g8 is light. An
    // empty move list tests the starting position itself.
    const Case cases[] = {
        {StartFen, {"f3", "e5", "g4", "Qh4"}, BLACK_MATES},
        {StartFen, {"e4", "e5", "Bc4", "Nc6", "Qh5", "Nf6", "Qxf7"}, WHITE_MATES},
        {"7k/5Q2/8/6K1/8/8/8/8 w - - 0 1", {"Kg6"}, STALEMATE},
        {"4k3/8/8/8/8/8/8/4KB2 w - - 0 1", {}, DRAW_MATERIAL},
        {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", {}, DRAW_MATERIAL},
        {"4k3/8/8/8/8/8/8/2N1KN2 w - - 0 1", {}, PLAYING},       // two minor pieces
        {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", {}, DRAW_MATERIAL}, // same-coloured bishops
        {"4k1b1/8/8/8/8/8/8/2B1K3 w - - 0 1", {}, PLAYING},      // different colours
        {"4kb2/8/8/8/8/8/8/1NB1K3 w - - 0 1", {}, PLAYING},
        {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", {}, PLAYING},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 99 80", {"Ra2"}, DRAW_FIFTY},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 98 80", {"Ra2"}, PLAYING},
        // A capture or a pawn move on the last half-move starts the count again.
        {"4k3/8/8/8/8/8/p7/R3K3 w - - 99 80", {"Rxa2"}, PLAYING},
        {"4k3/8/8/8/8/8/P7/R3K3 w - - 99 80", {"a3"}, PLAYING},
        {"4k3/8/8/8/8/8/P7/R3K3 w - - 99 80", {"Kd1"}, DRAW_FIFTY},
        // Mate on the hundredth half-move is a mate.
        {"7k/8/6K1/8/8/8/8/R7 w - - 99 80", {"Ra8"}, WHITE_MATES},
        // Insufficient material wins over the fifty-move rule.
        {"4k3/8/8/8/8/8/8/4KB2 w - - 120 80", {}, DRAW_MATERIAL},
    };
    for (const Case& c : cases) {
        auto game = new_game(c.fen);
        play(game.get(), c.moves);
        EXPECT_EQ(game_status(game.get()), c.status) << c.fen;
    }
    EXPECT_STREQ(game_result_text(BLACK_MATES), "0-1 {Black mates}");
    EXPECT_STREQ(game_result_text(WHITE_MATES), "1-0 {White mates}");
    EXPECT_STREQ(game_result_text(DRAW_REPETITION), "1/2-1/2 {Draw by repetition}");
    // A game still going has no result text, so a caller must test for nullptr before using it as
    // a string.
    EXPECT_EQ(game_result_text(PLAYING), nullptr);
}

TEST(AdapterGame, ThirdOccurrenceIsARepetition) {
    auto game = new_game();
    // Four half-moves bring the knights home with the same side to move, so the starting position
    // occurs at half-moves 0, 4 and 8.
    const std::vector<const char*> cycle = {"Nf3", "Nf6", "Ng1", "Ng8"};
    play(game.get(), cycle);
    EXPECT_EQ(game_status(game.get()), PLAYING); // second occurrence
    play(game.get(), {"Nf3", "Nf6", "Ng1"});
    EXPECT_EQ(game_status(game.get()), PLAYING);
    play(game.get(), {"Ng8"});
    EXPECT_EQ(game_status(game.get()), DRAW_REPETITION);
    EXPECT_EQ(game_pos(game.get()), 8);

    // A pawn move between the occurrences resets the count.
    auto broken = new_game();
    // With pawns on e3 and e6 the position first stands at half-move 6 and returns at 10, only its
    // second time. The four moves below bring the third, at 14.
    play(broken.get(), {"Nf3", "Nf6", "Ng1", "Ng8", "e3", "e6", "Nf3", "Nf6", "Ng1", "Ng8"});
    EXPECT_EQ(game_status(broken.get()), PLAYING);
    play(broken.get(), {"Nf3", "Nf6", "Ng1", "Ng8"});
    EXPECT_EQ(game_status(broken.get()), DRAW_REPETITION);
}

TEST(AdapterGame, UndoAndRedoWithGoto) {
    auto game = new_game();
    play(game.get(), {"e4", "e5", "Nf3", "Nc6"});
    board_t after_four = game->current_board;
    EXPECT_EQ(game_size(game.get()), 4);
    EXPECT_EQ(game_move_nb(game.get()), 2);

    // Going back changes only the position; the size stays 4 because the later moves are kept for
    // going forward again.
    game_goto(game.get(), 2);
    EXPECT_EQ(game_pos(game.get()), 2);
    EXPECT_EQ(game_size(game.get()), 4);
    EXPECT_EQ(game_turn(game.get()), White);
    EXPECT_EQ(fen_of(game->current_board),
              "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
    board_t peek;
    // Half-move 4 lies ahead of the current position, 2, yet game_get_board can still build it
    // from the stored moves, and the game itself stays where it is.
    game_get_board(game.get(), &peek, 4);
    EXPECT_TRUE(board_equal(&peek, &after_four));
    game_get_board(game.get(), &peek, 1);
    EXPECT_EQ(fen_of(peek), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    game_get_board(game.get(), &peek);
    EXPECT_TRUE(board_equal(&peek, &game->current_board));

    game_goto(game.get(), 4);
    EXPECT_TRUE(board_equal(&game->current_board, &after_four));
    EXPECT_EQ(game->current_board.key, after_four.key);

    // A new move after an undo discards the stored continuation.
    game_goto(game.get(), 3);
    play(game.get(), {"Nf6"});
    // Three moves kept and one added make four again, so the size alone wouldn't show that Nf6 has
    // replaced Nc6; the boards must differ too.
    EXPECT_EQ(game_size(game.get()), 4);
    EXPECT_FALSE(board_equal(&game->current_board, &after_four));
    game_rem_move(game.get());
    EXPECT_EQ(game_size(game.get()), 3);
    EXPECT_EQ(game_pos(game.get()), 3);
    EXPECT_EQ(game_move(game.get(), 2), move_make(sq("g1"), sq("f3")));
    EXPECT_TRUE(game_is_ok(game.get()));
}

TEST(AdapterGame, ClearStartsFromTheInitialPosition) {
    auto game = new_game("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    play(game.get(), {"Ra2"});
    game_clear(game.get());
    EXPECT_EQ(fen_of(game->current_board), StartFen);
    EXPECT_EQ(game_size(game.get()), 0);
    EXPECT_EQ(game_status(game.get()), PLAYING);
}

using AdapterGameDeathTest = ::testing::Test;

TEST_F(AdapterGameDeathTest, TheMoveAfterTheLastPlyIsFatal) {
    auto game = new_game("1k6/8/8/8/8/8/8/1K5R w - - 0 1");
    // White's rook and Black's king step out and back, so the position repeats every four
    // half-moves and each text is legal again when its turn comes.
    const char* cycle[4] = {"Rh2", "Ka8", "Rh1", "Kb8"};
    // The fifty-move and repetition rules only set the status; the record goes on.
    for (int i = 0; i < GameSize; ++i) {
        game_add_move(game.get(), move_from_san(cycle[i % 4], &game->current_board));
    }
    EXPECT_EQ(game_pos(game.get()), GameSize);
    // The first text fits here only if GameSize is a multiple of four, with the rook back on h1
    // and White to move. Reading it beforehand leaves game_add_move as the only call in the death
    // test.
    int next = move_from_san(cycle[0], &game->current_board);
    EXPECT_EXIT(game_add_move(game.get(), next), ::testing::ExitedWithCode(1),
                "game_add_move\\(\\): game overflow");
}
