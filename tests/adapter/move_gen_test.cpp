// SPDX-License-Identifier: GPL-3.0-or-later
// Moves, coordinate notation, making moves, generation and legality on the adapter's board.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "adapter/attack.h"
#include "adapter/list.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/move_gen.h"
#include "adapter/move_legal.h"
#include "model_init.h"

using namespace adapter;

namespace {

// Leaf count; checks at every node that the record stays consistent and the
// key kept by move_do equals a fresh computation.
uint64_t checked_perft(const board_t* board, int depth) {
    // Depth 0 counts the position itself as one leaf, so depth 1 yields the number of legal moves.
    // The root board is not checked here, only the boards reached by a move.
    if (depth == 0) return 1;
    list_t list;
    gen_legal_moves(&list, board);
    uint64_t nodes = 0;
    for (int i = 0; i < list_size(&list); ++i) {
        board_t next;
        // Each move is made on a fresh copy, since move_do changes its board in place and nothing
        // here takes a move back. The parent board stays valid for the next move in the list.
        board_copy(&next, board);
        move_do(&next, list_move(&list, i));
        if (!board_is_ok(&next) || next.key != hash_key(&next)) {
            // This message has no FEN or depth. Returning 0 drops the whole node from the total,
            // so the comparison in run_suite should fail as well and name both.
            ADD_FAILURE() << "inconsistent board after move " << list_move(&list, i);
            return 0;
        }
        nodes += checked_perft(&next, depth - 1);
    }
    return nodes;
}

// Runs every depth of the suite whose count is at most max_nodes.
void run_suite(const char* file, uint64_t max_nodes) {
    std::ifstream in(std::string(ZZ_TEST_DATA_DIR) + "/" + file);
    // A failed ASSERT leaves run_suite only; the calling test goes on with its next suite.
    ASSERT_TRUE(in) << file;
    std::string line;
    int positions = 0;
    while (std::getline(in, line)) {
        size_t semi = line.find(';');
        // A line without a semicolon, such as a blank one, holds no counts. It is skipped and not
        // counted as a position.
        if (semi == std::string::npos) continue;
        std::string fen = line.substr(0, semi);
        while (!fen.empty() && fen.back() == ' ') fen.pop_back();
        board_t board = board_of(fen.c_str());
        // The rest of the line is read as pairs of tag and count. From ";D1 20 ;D2 400" the stream
        // gives ";D1" and 20, and substr(2) below cuts the tag to "1", the depth.
        std::istringstream fields(line.substr(semi));
        std::string tag;
        uint64_t expected = 0;
        int checked = 0;
        while (fields >> tag >> expected) {
            // Stopping here relies on counts that grow with depth. With counts 20, 400, 8902 and
            // 197281 and a limit of 100000, depths 1 to 3 are run and depth 4 ends the line.
            if (expected > max_nodes) break;
            int depth = std::stoi(tag.substr(2));
            EXPECT_EQ(checked_perft(&board, depth), expected) << fen << " depth " << depth;
            ++checked;
        }
        // Without this minimum, a line whose fields could not be read would pass with nothing
        // tested. The count of positions below guards the whole file in the same way.
        EXPECT_GE(checked, 2) << fen;
        ++positions;
    }
    EXPECT_GT(positions, 5);
}

std::string can(int move, const board_t& board) {
    char text[8];
    // On failure the buffer is not read; the marker text makes the comparison in the test fail
    // with something legible.
    if (!move_to_can(move, &board, text, sizeof(text))) return "<none>";
    return text;
}

} // namespace

TEST(AdapterMoveGen, PerftSuites) {
    run_suite("perft.epd", 100000);
    run_suite("perft960.epd", 100000);
}

TEST(AdapterMoveGen, MoveFields) {
    adapter_model_init();
    int move = move_make(sq("e7"), sq("e8"), PromoteQueen);
    EXPECT_EQ(move_from(move), sq("e7"));
    EXPECT_EQ(move_to(move), sq("e8"));
    EXPECT_TRUE(move_is_promote(move));
    EXPECT_EQ(move_promote_hack(move), QueenFlags);
    // The target square is in bits 0 to 5, the origin in bits 6 to 11 and the promotion piece from
    // bit 12 up. Squares are numbered by rank from a1 in these fields: e7 is 6 * 8 + 4 = 52 and e8
    // is 60. From a1 (0) to h8 (63) without promotion is therefore just 63.
    EXPECT_EQ(move, (4 << 12) | (52 << 6) | 60);
    EXPECT_EQ(move_make(sq("a1"), sq("h8")), 63);
}

TEST(AdapterMoveGen, CoordinateTextRead) {
    adapter_model_init();
    board_t castle = board_of("r3k2r/4P3/8/8/8/8/8/R3K2R w KQkq - 0 1");
    board_t no_rights = board_of("r3k2r/4P3/8/8/8/8/8/R3K2R w - - 0 1");
    struct Case {
        const board_t* board;
        const char* text;
        int move;
    };
    // Castling is stored as the king moving onto its own rook, so e1g1 and e1h1 give the same move
    // while the right exists. Without the right, e1g1 is no move at all, but the single step e1f1
    // still is. The promotion letter may be in either case, an unknown fifth letter is refused,
    // and text after the fifth character is ignored.
    const Case cases[] = {
        {&castle, "e1g1", move_make(sq("e1"), sq("h1"))},
        {&castle, "e1c1", move_make(sq("e1"), sq("a1"))},
        {&castle, "e1h1", move_make(sq("e1"), sq("h1"))},
        {&castle, "e1f1", move_make(sq("e1"), sq("f1"))},
        {&no_rights, "e1g1", MoveNone},
        {&no_rights, "e1f1", move_make(sq("e1"), sq("f1"))},
        {&castle, "e7e8q", move_make(sq("e7"), sq("e8"), PromoteQueen)},
        {&castle, "e7e8N", move_make(sq("e7"), sq("e8"), PromoteKnight)},
        {&castle, "e7e8", move_make(sq("e7"), sq("e8"))}, // refused later: not in the list
        {&castle, "e7e8x", MoveNone},
        {&castle, "e7e8qxyz", move_make(sq("e7"), sq("e8"), PromoteQueen)},
        {&castle, "e7", MoveNone},
        {&castle, "", MoveNone},
        {&castle, "i7e8", MoveNone},
    };
    for (const Case& c : cases) EXPECT_EQ(move_from_can(c.text, c.board), c.move) << c.text;
    // Reading only decodes the text. The black king stands on e8, so the pawn could not go there
    // anyway, and it takes move_is_legal to find that out.
    EXPECT_FALSE(move_is_legal(move_from_can("e7e8", &castle), &castle));

    // With this option a pawn reaching the last rank without a letter is read as a queen
    // promotion. The option table is shared and board_of fills it only once, so the value has to
    // be put back or later tests would read such moves differently.
    option_set("PromoteWorkAround", "true");
    EXPECT_EQ(move_from_can("e7e8", &castle), move_make(sq("e7"), sq("e8"), PromoteQueen));
    option_set("PromoteWorkAround", "false");
}

TEST(AdapterMoveGen, CoordinateTextWritten) {
    board_t board = board_of("r3k2r/4P3/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(can(move_make(sq("e1"), sq("h1")), board), "e1g1");
    EXPECT_EQ(can(move_make(sq("e1"), sq("a1")), board), "e1c1");
    // Writing does not ask whether the move can be played: d8 is empty here, so the pawn has
    // nothing to capture.
    EXPECT_EQ(can(move_make(sq("e7"), sq("d8"), PromoteRook), board), "e7d8r");
    // In this mode castling is written as it is stored, king square then rook square. It is
    // switched off again below because the table outlives the test.
    option_set("Chess960", "true");
    EXPECT_EQ(can(move_make(sq("e1"), sq("h1")), board), "e1h1");
    option_set("Chess960", "false");
    board_t b960 = board_of("4k3/8/8/8/8/8/8/RK5R w HA - 0 1");
    // The option is off, yet the rook's square is still written: with the king on b1, "b1c1" would
    // look like an ordinary king step.
    EXPECT_EQ(can(move_make(sq("b1"), sq("a1")), b960), "b1a1");
    char small[5];
    // Five bytes would hold "e1f1" and its terminator, yet the call has to fail. Callers need a
    // larger buffer even for a move without a promotion letter.
    EXPECT_FALSE(move_to_can(move_make(sq("e1"), sq("f1")), &board, small, sizeof(small)));
}

TEST(AdapterMoveGen, Chess960CastlingThroughOwnSquares) {
    // King f1, king-side rook g1: the rook on the king's path and the king on the
    // rook's path do not block.
    board_t board = board_of("7k/8/8/8/8/8/8/5KR1 w G - 0 1");
    int castle = move_make(sq("f1"), sq("g1"));
    EXPECT_TRUE(move_is_legal(castle, &board));
    EXPECT_TRUE(move_is_castle(castle, &board));
    board_t after = board;
    move_do(&after, castle);
    // King and rook have changed places, which fails if one is put down before the other has been
    // lifted. The right is gone, and the half-move clock went from 0 to 1 because castling is
    // neither a capture nor a pawn move.
    EXPECT_EQ(fen_of(after), "7k/8/8/8/8/8/8/5RK1 b - - 1 1");
    EXPECT_EQ(after.key, hash_key(&after));
    EXPECT_TRUE(board_is_ok(&after));

    // g1 attacked by the rook on g8: no castling.
    board_t attacked = board_of("5kr1/8/8/8/8/8/8/5KR1 w G - 0 1");
    list_t list;
    // The pseudo-legal generator is asked on purpose: it must leave out castling onto an attacked
    // square itself, not rely on the later legality filter.
    gen_moves(&list, &attacked);
    EXPECT_FALSE(list_contain(&list, castle));

    // Queen side with the king on b1 and the rook on a1: king to c1, rook to d1.
    board_t queen_side = board_of("6k1/8/8/8/8/8/8/RK6 w A - 0 1");
    int long_castle = move_make(sq("b1"), sq("a1"));
    ASSERT_TRUE(move_is_legal(long_castle, &queen_side));
    move_do(&queen_side, long_castle);
    EXPECT_EQ(fen_of(queen_side), "6k1/8/8/8/8/8/8/2KR4 b - - 1 1");
    EXPECT_TRUE(board_is_ok(&queen_side));
}

TEST(AdapterMoveGen, CastlingRules) {
    struct Case {
        const char* fen;
        const char* castle; // king and rook squares
        bool generated;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8h8", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1h1", false},   // no right
        {"r3k2r/8/8/8/8/8/8/R3KB1R w KQkq - 0 1", "e1h1", false}, // f1 occupied
        {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", "e1a1", false}, // b1 occupied (rook's path)
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", true},
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQ - 0 1", "e1h1", false}, // f1 attacked
        {"r3k2r/8/8/8/8/8/1r6/R3K2R w KQ - 0 1", "e1a1", true},  // b1 attacked: rook's path only
        {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", "e1a1", false}, // in check
        {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", "e1h1", false},
    };
    // Squares on the king's path must be empty and not attacked, while those passed only by the
    // rook need just be empty. That is why b1 blocks e1a1 when a knight stands there but not when
    // a rook attacks it.
    for (const Case& c : cases) {
        board_t board = board_of(c.fen);
        list_t list;
        gen_moves(&list, &board);
        std::string text = c.castle;
        // The move is built from the two square names directly, so a fault in reading coordinate
        // text cannot hide one in the generator.
        int move = move_make(sq(text.substr(0, 2).c_str()), sq(text.substr(2, 2).c_str()));
        EXPECT_EQ(list_contain(&list, move), c.generated) << c.fen << " " << c.castle;
    }
}

TEST(AdapterMoveGen, EnPassantTargetOnlyWithAPawnBeside) {
    board_t alone = board_of("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    board_t after = alone;
    move_do(&after, move_make(sq("e2"), sq("e4")));
    // Zero means no target. No black pawn stands on d4 or f4, so nothing could capture on e3 and
    // the double step leaves no trace.
    EXPECT_EQ(after.ep_target, 0);
    board_t beside = board_of("4k3/8/8/8/5p2/8/4P3/4K3 w - - 0 1");
    board_t double_step = beside;
    move_do(&double_step, move_make(sq("e2"), sq("e4")));
    EXPECT_EQ(double_step.ep_target, sq("e3"));
    EXPECT_EQ(double_step.key, hash_key(&double_step));

    // The same position by two move orders has the same key.
    board_t a = board_of(StartFen), b = board_of(StartFen);
    // Both orders end with the same pieces and White to move. In a, the step d7d5 lands beside the
    // pawn on e5 and sets d6; in b, the pawn gets to d5 in two single steps, so there is no
    // target. Each text is read against the board as it stands at that point.
    for (const char* m : {"e2e4", "g8f6", "e4e5", "d7d5"}) move_do(&a, move_from_can(m, &a));
    for (const char* m : {"e2e3", "g8f6", "e3e4", "d7d6", "e4e5", "d6d5"}) {
        move_do(&b, move_from_can(m, &b));
    }
    EXPECT_EQ(a.ep_target, sq("d6"));
    EXPECT_EQ(b.ep_target, 0);
    EXPECT_NE(a.key, b.key); // the en-passant right differs
    board_t c = board_of(StartFen), d = board_of(StartFen);
    for (const char* m : {"e2e4", "e7e5", "g1f3"}) move_do(&c, move_from_can(m, &c));
    for (const char* m : {"g1f3", "e7e5", "e2e4"}) move_do(&d, move_from_can(m, &d));
    // Only d ends with the double step e2e4. Were a target set without a black pawn beside it, d
    // would carry e3 and the keys would differ. The half-move clocks are 1 and 0, so the key does
    // not include them.
    EXPECT_EQ(c.key, d.key);
    EXPECT_EQ(c.ep_target, 0);

    // The capture itself removes the pawn behind the target.
    board_t take = board_of("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    move_do(&take, move_make(sq("e5"), sq("d6")));
    EXPECT_EQ(fen_of(take), "4k3/8/3P4/8/8/8/8/4K3 b - - 0 1");
    EXPECT_TRUE(board_is_ok(&take));
}

TEST(AdapterMoveGen, MoveDoKeepsRightsAndCounters) {
    struct Case {
        const char* fen;
        const char* move;
        const char* after;
    };
    // Captures and pawn moves reset the clock, other moves take it from 5 to 6, and the move
    // number rises only after Black's move. The capture a1a8 costs both sides a right: White's
    // rook has left a1 and Black's is gone from a8, so "KQkq" becomes "Kk".
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 10", "e1g1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 6 10"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 5 10", "e8c8", "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 6 11"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 10", "a1a8", "R3k2r/8/8/8/8/8/8/4K2R b Kk - 0 10"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 10", "h1h2", "r3k2r/8/8/8/8/8/7R/R3K3 b Qkq - 6 10"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 10", "e1d1", "r3k2r/8/8/8/8/8/8/R2K3R b kq - 6 10"},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 5 10", "b7b8n", "1N2k3/8/8/8/8/8/8/4K3 b - - 0 10"},
        {"r3k3/1P6/8/8/8/8/8/4K3 w q - 5 10", "b7a8q", "Q3k3/8/8/8/8/8/8/4K3 b - - 0 10"},
    };
    for (const Case& c : cases) {
        board_t board = board_of(c.fen);
        int move = move_from_can(c.move, &board);
        ASSERT_TRUE(move_is_legal(move, &board)) << c.fen << " " << c.move;
        move_do(&board, move);
        EXPECT_EQ(fen_of(board), c.after) << c.move;
        EXPECT_TRUE(board_is_ok(&board));
        EXPECT_EQ(board.key, hash_key(&board));
        // The line above recomputes the key from the board just changed; this one takes it from a
        // board set up from the expected FEN, independently of move_do.
        EXPECT_EQ(board.key, board_of(c.after).key);
    }
}

TEST(AdapterMoveGen, LegalityAndMobility) {
    board_t start = board_of(StartFen);
    EXPECT_EQ(board_mobility(&start), 20);
    EXPECT_TRUE(board_can_play(&start));
    int legal = 0;
    // Each 16-bit value is tried, including codes that no generator would produce. Just the 16
    // pawn moves and 4 knight moves may pass, so no move has a second accepted encoding.
    for (int move = 0; move < 65536; ++move) legal += move_is_legal(move, &start);
    EXPECT_EQ(legal, 20);

    // The most legal moves known for a position fit the list.
    board_t crowded = board_of("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1");
    EXPECT_EQ(board_mobility(&crowded), 218);

    board_t mate = board_of("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    // Mate and stalemate both leave no legal move; being in check tells them apart.
    EXPECT_TRUE(board_is_mate(&mate));
    EXPECT_FALSE(board_can_play(&mate));
    EXPECT_EQ(board_mobility(&mate), 0);
    board_t stalemate = board_of("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_FALSE(board_is_mate(&stalemate));
    EXPECT_TRUE(board_is_stalemate(&stalemate));

    // A pinned piece's moves are pseudo-legal but not legal; the order is kept.
    board_t pinned = board_of("4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1");
    list_t pseudo, filtered;
    gen_moves(&pseudo, &pinned);
    gen_legal_moves(&filtered, &pinned);
    EXPECT_EQ(list_size(&filtered), 4); // king: d1, d2, f1, f2
    int last = -1;
    for (int i = 0; i < list_size(&filtered); ++i) {
        EXPECT_EQ(move_from(list_move(&filtered, i)), sq("e1"));
        int index = -1;
        for (int j = 0; j < list_size(&pseudo); ++j) {
            if (list_move(&pseudo, j) == list_move(&filtered, i)) index = j;
        }
        // Positions in the pseudo-legal list must rise strictly, which shows that filtering keeps
        // the order. A move absent from that list leaves index at -1 and fails here too.
        EXPECT_GT(index, last);
        last = index;
    }
    // The knight is pinned, so e2d4 is not legal, but the question can still be asked: from d4 it
    // does not attack g8.
    EXPECT_TRUE(move_is_check(move_from_can("e2d4", &pinned), &pinned) == false);
    board_t give = board_of("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    EXPECT_TRUE(move_is_check(move_from_can("a1a8", &give), &give));
    // The rook covers the eighth rank only, so the king can step to the seventh.
    EXPECT_FALSE(move_is_mate(move_from_can("a1a8", &give), &give));
}

TEST(AdapterMoveGen, ListContainer) {
    list_t list;
    list_clear(&list);
    EXPECT_EQ(list_size(&list), 0);
    list_add(&list, 100, 7);
    list_add(&list, 200);
    list_add(&list, 300);
    EXPECT_TRUE(list_contain(&list, 200));
    EXPECT_FALSE(list_contain(&list, 400));
    EXPECT_EQ(list_value(&list, 0), 7);
    list_remove(&list, 0);
    EXPECT_EQ(list_size(&list), 2);
    // Removal closes the gap and keeps the order. Filling the hole with the last entry would put
    // 300 first.
    EXPECT_EQ(list_move(&list, 0), 200);
    EXPECT_EQ(list_move(&list, 1), 300);
}
