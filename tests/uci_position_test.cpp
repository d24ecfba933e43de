// SPDX-License-Identifier: GPL-3.0-or-later
// "position" through the real program: set-up from FEN, fatal refusals, and the
// move list, where the first move that is not legal ends the list.
#include "support/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/attack.h"
#include "engine/board.h"
#include "engine/fen.h"
#include "engine/hash.h"
#include "engine/list.h"
#include "engine/move.h"
#include "engine/move_do.h"
#include "engine/move_gen.h"
#include "engine/piece.h"
#include "engine/protocol.h"
#include "engine/pst.h"
#include "engine/random.h"
#include "engine/square.h"
#include "engine/value.h"
#include "engine/vector.h"

using zz_test::Process;

namespace {

class ProgramUciPosition : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        engine::engine_tables_init();
        engine::pst_init_percent(100, 100, 100);
    }

    // The engine's answer to a shallow search after the position line.
    static std::string best_move_after(const std::string& position) {
        Process p({"--uci"});
        EXPECT_TRUE(p.write_line(position));
        EXPECT_TRUE(p.write_line("go depth 1"));
        auto lines = p.read_until("bestmove ", zz_test::SearchSeconds);
        EXPECT_TRUE(p.write_line("quit"));
        EXPECT_EQ(p.wait(), 0) << p.error_output();
        if (!lines) return "<none>";
        return lines->back().substr(9, lines->back().find(' ', 9) - 9);
    }

    // Whether the text is a legal move of the position (a FEN).
    static bool legal_in(const std::string& fen, const std::string& text) {
        engine::board_t board;
        int bad_pos;
        if (!engine::board_try_from_fen(&board, fen.c_str(), &bad_pos)) return false;
        engine::list_t list;
        engine::gen_legal_moves(&list, &board);
        const int move = engine::move_from_string(text.c_str(), &board);
        return move != engine::MoveNone && engine::list_contain(&list, move);
    }
};

TEST_F(ProgramUciPosition, RefusedFenEndsTheProcess) {
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"position fen rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "board_from_fen(): bad FEN (pos=18)\n"},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w kK - 0 1 moves e2e4",
         "board_from_fen(): bad FEN (pos=47)\n"},
        {"position fen 8/8/8/8/8/8/8/8 w - - 0 1", "board_init_list(): illegal position\n"},
        // Three checkers: no game reaches it, and the check record holds two.
        {"position fen 4k3/8/8/8/8/3n1n2/8/r3K3 w - - 0 1",
         "board_init_list(): illegal position\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Process p({"--uci"});
        ASSERT_TRUE(p.write_line(c.line));
        p.close_input(); // an engine that accepted the line would end with status 0
        EXPECT_EQ(p.wait(), 1);
        EXPECT_EQ(p.error_output(), c.message);
    }
}

TEST_F(ProgramUciPosition, MoveListStopsAtTheFirstBadMove) {
    const std::string after_e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
    struct Case {
        const char* line;
        std::string fen; // where the engine must stand
    } cases[] = {
        {"position startpos moves e2e4", after_e4},
        {"position startpos moves e2e4 e1e3 e7e5", after_e4}, // no such king move
        {"position startpos moves e2e4 zz99 e7e5", after_e4}, // unreadable
        {"position startpos moves e2e4 e2e4 e7e5", after_e4}, // from an empty square
        {"position startpos moves e2e4 e7e5 e1g1 g8f6",       // castling through pieces
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
        {"position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves e1g1 e8d8", // castling without a rook
         "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"position fen 8/P7/8/8/8/8/8/k6K w - - 0 1 moves a7a8q", "Q7/8/8/8/8/8/8/k6K b - - 0 1"},
        {"position fen 8/P7/8/8/8/8/8/k6K w - - 0 1 moves a7a8", "8/P7/8/8/8/8/8/k6K w - - 0 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string best = best_move_after(c.line);
        EXPECT_TRUE(legal_in(c.fen, best)) << best;
    }
}

TEST_F(ProgramUciPosition, LongGamesAndHugeClocksStayWithinTheKeyStack) {
    std::string line = "position startpos moves";
    for (int i = 0; i < 1500; ++i) line += " g1f3 g8f6 f3g1 f6g8"; // 6000 plies
    EXPECT_TRUE(legal_in(engine::StartFen, best_move_after(line)));
    EXPECT_TRUE(legal_in("4k3/8/8/8/8/8/8/4K2R w K - 9999 1",
                         best_move_after("position fen 4k3/8/8/8/8/8/8/4K2R w K - 9999 1")));
}

} // namespace
