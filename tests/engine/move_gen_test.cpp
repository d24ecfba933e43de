// SPDX-License-Identifier: GPL-3.0-or-later
// Move generation order and partitions, the pseudo-legality tests, move lists,
// and perft of the suite at depths that keep the test short.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/list.h"
#include "engine/move_gen.h"
#include "engine/move_legal.h"
#include "model_support.h"

using namespace engine;

namespace engine_test {
namespace {

class EngineMoveGen : public ModelTest {
  protected:
    static std::vector<std::string> texts(const list_t& list) {
        std::vector<std::string> result;
        for (int i = 0; i < list.size; ++i) result.push_back(move_text(list.move[i]));
        return result;
    }

    static std::set<std::string> names(const list_t& list) {
        const std::vector<std::string> moves = texts(list);
        return std::set<std::string>(moves.begin(), moves.end());
    }

    static uint64_t perft(board_t* board, int depth) {
        if (depth == 0) return 1;
        list_t list;
        gen_legal_moves(&list, board);
        uint64_t nodes = 0;
        for (int i = 0; i < list.size; ++i) {
            undo_t undo;
            move_do(board, list.move[i], &undo);
            nodes += perft(board, depth - 1);
            move_undo(board, list.move[i], &undo);
        }
        return nodes;
    }
};

using Moves = std::vector<std::string>;

TEST_F(EngineMoveGen, InitialPositionOrder) {
    board_t board;
    set(&board, StartFen);
    list_t list;
    gen_moves(&list, &board);
    EXPECT_EQ(texts(list), (Moves{"b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "a2a4", "b2b3",
                                  "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4",
                                  "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4"}));
    gen_quiet_moves(&list, &board);
    EXPECT_EQ(list.size, 20);
    gen_captures(&list, &board);
    EXPECT_EQ(list.size, 0);
}

TEST_F(EngineMoveGen, PieceOrderAndSteps) {
    board_t board;
    // King first, then queen, rook, bishop, knight, then pawns; captures in the walk.
    set(&board, "4k3/8/8/8/1p6/2p5/1PN5/QR1BK3 w - - 0 1");
    list_t list;
    gen_moves(&list, &board);
    EXPECT_EQ(texts(list), (Moves{"e1f1", "e1d2", "e1e2", "e1f2", "a1a2", "a1a3", "a1a4", "a1a5",
                                  "a1a6", "a1a7", "a1a8", "b1c1", "d1e2", "d1f3", "d1g4", "d1h5",
                                  "c2a3", "c2e3", "c2b4", "c2d4", "b2c3", "b2b3"}));
}

// Black's pawns too: the capture towards the a-file first, then the other, then the pushes.
TEST_F(EngineMoveGen, PawnCapturesBeforePushes) {
    board_t board;
    set(&board, "4k3/6p1/8/3p4/2P1P3/8/8/4K3 b - - 0 1");
    list_t list;
    gen_moves(&list, &board);
    EXPECT_EQ(texts(list), (Moves{"e8d7", "e8e7", "e8f7", "e8d8", "e8f8", "d5c4", "d5e4", "d5d4",
                                  "g7g6", "g7g5"}));
    gen_captures(&list, &board);
    EXPECT_EQ(texts(list), (Moves{"d5c4", "d5e4"}));
    set(&board, "4k3/8/8/2p1p3/3P4/8/8/4K3 w - - 0 1");
    gen_captures(&list, &board);
    EXPECT_EQ(texts(list), (Moves{"d4c5", "d4e5"}));
}

TEST_F(EngineMoveGen, PromotionsComeQueenKnightRookBishop) {
    board_t board;
    set(&board, "1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    list_t list;
    gen_captures(&list, &board);
    EXPECT_EQ(texts(list),
              (Moves{"a7b8q", "a7b8n", "a7b8r", "a7b8b", "a7a8q", "a7a8n", "a7a8r", "a7a8b"}));
    gen_quiet_moves(&list, &board);
    for (const std::string& move : texts(list)) EXPECT_NE(move.substr(0, 2), "a7") << move;

    set(&board, "4k3/8/8/8/8/8/p7/1N2K3 b - - 0 1");
    gen_captures(&list, &board);
    EXPECT_EQ(texts(list),
              (Moves{"a2b1q", "a2b1n", "a2b1r", "a2b1b", "a2a1q", "a2a1n", "a2a1r", "a2a1b"}));
}

TEST_F(EngineMoveGen, EnPassantAndCastling) {
    board_t board;
    set(&board, "r3k2r/8/8/2PpP3/8/8/8/R3K2R w KQkq d6 0 1");
    list_t list;
    gen_captures(&list, &board);
    // The pawn on the higher file first.
    EXPECT_EQ(texts(list), (Moves{"a1a8", "h1h8", "e5d6", "c5d6"}));
    gen_quiet_moves(&list, &board);
    const Moves quiet = texts(list);
    ASSERT_GE(quiet.size(), 2u);
    EXPECT_EQ(quiet[quiet.size() - 2], "e1g1");
    EXPECT_EQ(quiet.back(), "e1c1");

    // A passed cell under attack stops castling on that side only; b1 may be attacked.
    set(&board, "r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1");
    gen_moves(&list, &board);
    std::set<std::string> all = names(list);
    EXPECT_EQ(all.count("e1g1"), 0u);
    EXPECT_EQ(all.count("e1c1"), 1u);
    set(&board, "r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq - 0 1");
    gen_moves(&list, &board);
    all = names(list);
    EXPECT_EQ(all.count("e1c1"), 1u);
    set(&board, "r3k2r/8/8/8/8/8/8/RN2K1NR w KQkq - 0 1");
    gen_moves(&list, &board);
    all = names(list);
    EXPECT_EQ(all.count("e1g1"), 0u);
    EXPECT_EQ(all.count("e1c1"), 0u);
    // Black the same, on the eighth rank.
    set(&board, "rn2k1nr/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    gen_moves(&list, &board);
    all = names(list);
    EXPECT_EQ(all.count("e8g8"), 0u);
    EXPECT_EQ(all.count("e8c8"), 0u);
    set(&board, "r3k2r/8/8/8/8/8/5R2/R3K3 b kq - 0 1");
    gen_moves(&list, &board);
    all = names(list);
    EXPECT_EQ(all.count("e8g8"), 0u);
    EXPECT_EQ(all.count("e8c8"), 1u);
    set(&board, "r3k2r/8/8/8/8/8/3R4/4K3 b kq - 0 1");
    gen_moves(&list, &board);
    all = names(list);
    EXPECT_EQ(all.count("e8g8"), 1u);
    EXPECT_EQ(all.count("e8c8"), 0u);

    // In check the pseudo-legal list still offers castling; the legal list never does.
    set(&board, "4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1");
    gen_moves(&list, &board);
    all = names(list);
    EXPECT_EQ(all.count("e1g1"), 1u);
    EXPECT_EQ(all.count("e1c1"), 1u);
    gen_legal_moves(&list, &board);
    all = names(list);
    EXPECT_EQ(all.count("e1g1"), 0u);
    EXPECT_EQ(all.count("e1c1"), 0u);
    EXPECT_EQ(all.count("e1e2"), 1u);
}

// The partitions and the pseudo-legality tests agree with the full generator.
TEST_F(EngineMoveGen, PartitionsAndPseudoTestsAgree) {
    for (const std::string& fen : walk_fens(12)) {
        board_t board;
        set(&board, fen);
        list_t all, captures, quiet;
        gen_moves(&all, &board);
        gen_captures(&captures, &board);
        gen_quiet_moves(&quiet, &board);
        EXPECT_EQ(all.size, captures.size + quiet.size) << fen;
        for (int i = 0; i < captures.size; ++i) {
            EXPECT_TRUE(list_contain(&all, captures.move[i])) << fen;
            EXPECT_TRUE(move_is_tactical(captures.move[i], &board)) << fen;
        }
        for (int i = 0; i < quiet.size; ++i) {
            EXPECT_TRUE(list_contain(&all, quiet.move[i])) << fen;
            EXPECT_FALSE(move_is_tactical(quiet.move[i], &board)) << fen;
        }
        // Every normal move code; the special kinds are answered from the full
        // list, which is slow, so those only on the from-to pairs of listed moves.
        std::vector<bool> pair_listed(0x1000, false);
        for (int i = 0; i < all.size; ++i) pair_listed[all.move[i] & 0xFFF] = true;
        for (int move = 0; move < 0x10000; ++move) {
            if ((move & MoveFlags) != MoveNormal && !pair_listed[move & 0xFFF]) continue;
            ASSERT_EQ(move_is_pseudo(move, &board), list_contain(&all, move))
                << fen << " " << std::hex << move;
            ASSERT_EQ(quiet_is_pseudo(move, &board), list_contain(&quiet, move))
                << fen << " " << std::hex << move;
        }
    }
}

TEST_F(EngineMoveGen, ListOperations) {
    list_t list;
    list_clear(&list);
    const int values[] = {5, 7, 5, 9};
    for (int i = 0; i < 4; ++i) list_add_value(&list, 100 + i, values[i]);
    list_sort(&list);
    const int moves[] = {103, 101, 100, 102}; // the two 5s keep their order
    const int sorted[] = {9, 7, 5, 5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list.move[i], moves[i]);
        EXPECT_EQ(list.value[i], sorted[i]);
    }

    list_t copy;
    list_copy(&copy, &list);
    EXPECT_EQ(copy.size, 4);
    EXPECT_TRUE(list_contain(&copy, 102));
    EXPECT_FALSE(list_contain(&copy, 104));

    board_t board;
    set(&board, "4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1");
    gen_moves(&list, &board);
    list_t illegal;
    list_copy(&illegal, &list);
    list_filter(&list, &board, &pseudo_is_legal, true);
    list_filter(&illegal, &board, &pseudo_is_legal, false);
    EXPECT_EQ(list.size, 4 + 6); // the king's and the rook's along the pin
    EXPECT_EQ(illegal.size, 7);  // the rook leaving the e-file
    for (int i = 0; i < illegal.size; ++i) {
        EXPECT_EQ(move_from(illegal.move[i]), E2);
        EXPECT_NE(square_file(move_to(illegal.move[i])), FileE);
    }

    // Noted lists sort by origin, destination and promotion piece.
    set(&board, StartFen);
    gen_moves(&list, &board);
    list_note(&list);
    list_sort(&list);
    for (int i = 1; i < list.size; ++i)
        EXPECT_LT(move_order(list.move[i - 1]), move_order(list.move[i]));
    list_clear(&list);
    list_sort(&list); // an empty list is fine
    EXPECT_EQ(list.size, 0);

    // A full list keeps the sort's sentinel slot; further moves are dropped.
    for (int i = 0; i < 300; ++i) list_add_value(&list, i + 1, i % 7);
    EXPECT_EQ(list.size, ListMoves);
    list_add(&list, 999);
    EXPECT_EQ(list.size, ListMoves);
    EXPECT_FALSE(list_contain(&list, 999));
    list_sort(&list);
    for (int i = 1; i < list.size; ++i) EXPECT_GE(list.value[i - 1], list.value[i]);
}

// A side with fifteen queens spread out: the most crowded lists a set-up allows.
TEST_F(EngineMoveGen, CrowdedPositionsFitTheList) {
    board_t board;
    set(&board, "2QQ1Qnk/Q4Qpp/2Q4Q/4Q3/1Q4Q1/3Q4/Q4Q2/K1Q4Q w - - 0 1");
    list_t list;
    gen_moves(&list, &board);
    EXPECT_EQ(list.size, 241);
    gen_legal_moves(&list, &board);
    EXPECT_EQ(list.size, 241);
}

// The suite's counts at the depths under a few million nodes; the deeper
// counts are for the perft tool.
TEST_F(EngineMoveGen, PerftSuite) {
    std::ifstream in(ZZ_TEST_DATA_DIR "/perft.epd");
    ASSERT_TRUE(in);
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        const std::string fen = line.substr(0, line.find(" ;"));
        board_t board;
        set(&board, fen);
        std::istringstream fields(line.substr(fen.size()));
        std::string tag;
        uint64_t expected;
        while (fields >> tag >> expected) {
            const int depth = std::stoi(tag.substr(2));
            if (expected > 2500000) break;
            EXPECT_EQ(perft(&board, depth), expected) << fen << " depth " << depth;
            ++checked;
        }
    }
    EXPECT_GE(checked, 30);
}

} // namespace
} // namespace engine_test
