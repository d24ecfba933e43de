// SPDX-License-Identifier: GPL-3.0-or-later
// Move ordering: stage order, no move twice or missing, stale table moves,
// killers and history feedback, capture classification, quiescence lists.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/attack.h"
#include "engine/board.h"
#include "engine/fen.h"
#include "engine/list.h"
#include "engine/move.h"
#include "engine/move_gen.h"
#include "engine/sort.h"
#include "engine_setup.h"

using namespace engine;

namespace {

class EngineSort : public ::testing::Test {
  protected:
    void SetUp() override {
        engine_test_setup();
        sort_clear(&history);
    }

    void set(const char* fen) { board_from_fen(&board, fen); }

    int sort_killer(int height, int slot) const { return history.killer[height][slot]; }

    int mv(const char* text) {
        const int move = move_from_string(text, &board);
        EXPECT_NE(move, MoveNone) << text;
        return move;
    }

    static std::string str(int move) {
        char text[8];
        move_to_string(move, text, sizeof text);
        return text;
    }

    // Every move the orderer hands out for a full-search node, in order.
    std::vector<int> order(int height, int trans_move, std::vector<int>* values = nullptr) {
        attack_t attack[1];
        attack_set(attack, &board);
        sort_t sort[1];
        sort_init(sort, &history, &board, attack, 5, height, trans_move);
        std::vector<int> moves;
        int move;
        while ((move = sort_next(sort)) != MoveNone) {
            moves.push_back(move);
            if (values != nullptr) values->push_back(sort->value);
        }
        return moves;
    }

    std::vector<int> order_qs(bool with_checks) {
        attack_t attack[1];
        attack_set(attack, &board);
        sort_t sort[1];
        sort_init_qs(sort, &board, attack, with_checks);
        std::vector<int> moves;
        int move;
        while ((move = sort_next_qs(sort)) != MoveNone) moves.push_back(move);
        return moves;
    }

    // The handed-out moves are exactly the legal moves, each once.
    void expect_all_legal_once(const std::vector<int>& moves) {
        list_t legal[1];
        gen_legal_moves(legal, &board);
        std::multiset<int> got(moves.begin(), moves.end());
        std::multiset<int> want(legal->move, legal->move + legal->size);
        EXPECT_EQ(got, want);
    }

    static int index_of(const std::vector<int>& moves, int move) {
        for (size_t i = 0; i < moves.size(); i++)
            if (moves[i] == move) return static_cast<int>(i);
        return -1;
    }

    board_t board;
    history_t history;
};

// Pawn takes an undefended-or-not rook (good), queen takes the same rook
// defended by a pawn (bad); plenty of quiet moves.
constexpr const char* Middle = "4k3/8/2p5/3r4/4P3/8/8/3QK1N1 w - - 0 1";

TEST_F(EngineSort, StagesComeInOrderAndEveryLegalMoveOnce) {
    set(Middle);
    const int trans = mv("g1f3");
    const int killer_1 = mv("g1h3");
    const int killer_2 = mv("e1f2");
    good_move(&history, killer_2, &board, 1, 3);
    good_move(&history, killer_1, &board, 1, 3);
    ASSERT_EQ(sort_killer(3, 0), killer_1);
    ASSERT_EQ(sort_killer(3, 1), killer_2);

    std::vector<int> values;
    const std::vector<int> moves = order(3, trans, &values);
    expect_all_legal_once(moves);
    ASSERT_GE(moves.size(), 6u);
    EXPECT_EQ(str(moves[0]), "g1f3");
    EXPECT_EQ(str(moves[1]), "e4d5");
    EXPECT_EQ(str(moves[2]), "g1h3");
    EXPECT_EQ(str(moves[3]), "e1f2");
    // The queen's capture of a defended rook loses material: after every quiet move.
    EXPECT_EQ(str(moves.back()), "d1d5");

    // With fresh history (1 hit in 1 try) every quiet move has the full ratio too.
    for (size_t i = 0; i < moves.size(); i++) EXPECT_EQ(values[i], HistoryMax) << str(moves[i]);
}

TEST_F(EngineSort, StaleTableMoveAndCaptureKillerAreNotRepeated) {
    set(Middle);
    // A table move from another position (no piece on a2) is skipped silently.
    const std::vector<int> stale = order(0, move_make(A2, A4));
    expect_all_legal_once(stale);

    // A table move that is a capture is not handed out again among the captures,
    // and a killer that is a capture here is not tried in the killer stage.
    const int capture = mv("e4d5");
    good_move(&history, mv("d1d5"), &board, 2, 4); // tactical: no killer recorded
    EXPECT_EQ(sort_killer(4, 0), MoveNone);
    const std::vector<int> moves = order(4, capture);
    expect_all_legal_once(moves);
    EXPECT_EQ(moves[0], capture);
    EXPECT_EQ(str(moves.back()), "d1d5");
}

TEST_F(EngineSort, KillerFromAnotherPositionIsSkipped) {
    // A killer recorded in another position at the same height: b2-b4 from the start.
    set(StartFen);
    good_move(&history, mv("b2b4"), &board, 1, 6);
    set(Middle);
    const int quiet = mv("g1e2");
    good_move(&history, quiet, &board, 1, 6);
    ASSERT_EQ(sort_killer(6, 1), move_make(B2, B4));
    const std::vector<int> moves = order(6, MoveNone);
    expect_all_legal_once(moves);
    EXPECT_EQ(str(moves[0]), "e4d5");
    EXPECT_EQ(moves[1], quiet);
}

TEST_F(EngineSort, EvasionsAreAllLegalWithTableMoveFirst) {
    // White in check from the rook on e8: king steps, the block and the capture.
    set("4r1k1/8/8/8/8/8/3B4/R3K3 w - - 0 1");
    const int block = mv("d2e3");
    const std::vector<int> moves = order(2, block);
    expect_all_legal_once(moves);
    EXPECT_EQ(moves[0], block);
}

TEST_F(EngineSort, HistoryRatioAndHalving) {
    set(Middle);
    const int often = mv("g1e2");
    const int rare = mv("e1f2");
    // often: 3 cut-offs out of 4 tries -> 12288; rare never cut off -> 16384 * 1 / 3.
    history_good(&history, often, &board);
    history_good(&history, often, &board);
    history_bad(&history, often, &board);
    history_bad(&history, rare, &board);
    history_bad(&history, rare, &board);

    std::vector<int> values;
    const std::vector<int> moves = order(7, MoveNone, &values);
    EXPECT_EQ(values[index_of(moves, often)], 12288);
    EXPECT_EQ(values[index_of(moves, rare)], 16384 / 3);

    // History grows by depth squared; reaching 16384 halves every entry, rounding up.
    const int big = mv("d1c2");
    const int small = mv("d1b3");
    good_move(&history, big, &board, 127, 8);
    good_move(&history, small, &board, 1, 8);
    EXPECT_EQ(sort_history(&history, big, &board), 16129);
    EXPECT_EQ(sort_history(&history, small, &board), 1);
    good_move(&history, big, &board, 16, 8);
    EXPECT_EQ(sort_history(&history, big, &board), (16129 + 256 + 1) / 2);
    EXPECT_EQ(sort_history(&history, small, &board), 1);
    // Killers of a height shift: the newest first, the same move not twice.
    good_move(&history, big, &board, 1, 8);
    EXPECT_EQ(sort_killer(8, 0), big);
    EXPECT_EQ(sort_killer(8, 1), small);
}

TEST_F(EngineSort, CaptureClassification) {
    struct Case {
        const char* fen;
        const char* move;
        bool good;
    };
    const Case cases[] = {
        // pawn takes rook: good without exchange evaluation
        {"4k3/8/2p5/3r4/4P3/8/8/3QK3 w - - 0 1", "e4d5", true},
        // queen takes a pawn defended by a pawn: bad
        {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", false},
        // queen takes a lone pawn: exchange evaluation says it wins
        {"4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", true},
        // en passant is always good
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", true},
        // under-promotion is never good, promotion with capture always
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", false},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q", true},
        // a quiet queen promotion onto a guarded square loses the queen
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", false},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", true},
    };
    for (const Case& c : cases) {
        set(c.fen);
        EXPECT_EQ(capture_is_good(mv(c.move), &board), c.good) << c.fen << " " << c.move;
    }
}

TEST_F(EngineSort, RootNotesRankTableMoveCapturesKillersHistory) {
    set(Middle);
    const int trans = mv("g1f3");
    const int killer = mv("g1h3");
    const int hist = mv("g1e2");
    good_move(&history, killer, &board, 1, 0);
    good_move(&history, hist, &board, 4, 1); // history only at height 0
    list_t list[1];
    gen_legal_moves(list, &board);
    note_moves(list, &history, &board, 0, trans);
    for (int i = 0; i < list->size; i++) {
        const std::string text = str(list->move[i]);
        const int value = list->value[i];
        if (text == "g1f3")
            EXPECT_EQ(value, 32766);
        else if (text == "e4d5")
            EXPECT_EQ(value, 6 * 3 - 0 + 5 + 4000); // rook by pawn
        else if (text == "d1d5")
            EXPECT_EQ(value, 6 * 3 - 4 + 5 - 28000); // rook by queen, lost
        else if (text == "g1h3")
            EXPECT_EQ(value, 4);
        else if (text == "g1e2")
            EXPECT_EQ(value, 16 - 24000);
        else
            EXPECT_EQ(value, -24000) << text;
    }
}

TEST_F(EngineSort, QuiescenceListsCapturesChecksAndEvasions) {
    // Qxd5 loses the queen and is never searched here; exd5 is.
    set(Middle);
    std::vector<int> moves = order_qs(false);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(str(moves[0]), "e4d5");

    // The one quiet check Ra8+ comes after the capture Rxh7; no other quiet move.
    set("4k3/7r/8/8/8/8/8/R3K2R w - - 0 1");
    moves = order_qs(true);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(str(moves[0]), "h1h7");
    EXPECT_EQ(str(moves[1]), "a1a8");
    EXPECT_EQ(order_qs(false).size(), 1u);

    // The same check onto a square the bishop guards loses the rook: not searched.
    set("4k3/8/8/8/4b3/8/8/R3K3 w - - 0 1");
    EXPECT_TRUE(order_qs(true).empty());

    // In check: every legal evasion (pseudo evasions filtered by legality).
    set("4r1k1/8/8/8/8/8/3B4/R3K3 w - - 0 1");
    moves = order_qs(false);
    expect_all_legal_once(moves);
}

} // namespace
