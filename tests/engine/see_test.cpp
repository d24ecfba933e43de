// SPDX-License-Identifier: GPL-3.0-or-later
// Exchange balance of single moves: captures, recaptures through x-rays,
// promotions, en passant and king captures.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/list.h"
#include "engine/move.h"
#include "engine/move_do.h"
#include "engine/move_gen.h"
#include "engine/see.h"
#include "eval_setup.h"

using namespace engine;

namespace {

struct SeeCase {
    const char* fen;
    const char* move;
    int expected;
    const char* what;
};

const SeeCase SeeCases[] = {
    {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "g1f3", 0, "quiet move, nothing attacks"},
    {"4k3/8/8/8/4p3/8/8/4K1N1 w - - 0 1", "g1f3", -325, "knight into a pawn's attack"},
    {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 325, "pawn takes a loose knight"},
    {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -900, "queen takes a guarded pawn"},
    {"3rk3/8/8/3r4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 500, "rear rook recaptures through x-ray"},
    {"3rk3/8/8/3r4/8/8/3R4/4K3 w - - 0 1", "d2d5", 0, "rook for rook"},
    {"3rk3/2P5/8/8/8/8/8/4K3 w - - 0 1", "c7d8q", 400, "capture-promotion taken by the king"},
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 900, "free promotion"},
    {"4R3/3P3k/8/8/8/8/4r3/K7 b - - 0 1", "e2e8", -900, "recapture by a pawn that promotes"},
    {"8/Pk6/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", -100, "promotion the king takes"},
    {"4k3/8/8/8/8/4p3/3p4/4K3 w - - 0 1", "e1d2", -9900, "king takes a guarded pawn"},
    {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1d2", 100, "king takes a loose pawn"},
    // Once the king is taken nothing else counts, not even the rook's recapture.
    {"4k3/8/8/8/8/4p3/3p4/3RK3 w - - 0 1", "e1d2", -9900, "king taken, rook could recapture"},
    {"4k3/8/8/3pP3/8/8/3r4/4K3 w - d6 0 1", "e5d6", 0, "en passant, rook behind the taken pawn"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100, "en passant, nothing behind"},
    {"3rk3/8/8/8/3P4/3R4/8/4K3 w - - 0 1", "d4d5", 0, "push backed by a rook behind it"},
    {"3rk3/8/8/8/3P4/8/8/4K3 w - - 0 1", "d4d5", -100, "push into a rook's file"},
    {"4k3/5n2/8/4p3/3P4/2B5/8/4K3 w - - 0 1", "d4e5", 100, "bishop behind the pawn guards"},
    {"4k3/5n2/8/4p3/3P4/8/8/4K3 w - - 0 1", "d4e5", 0, "pawn for pawn"},
    // The pawn recaptures before the queen: 100 - 325.
    {"3qk3/8/4p3/3p4/8/2N5/8/3RK3 w - - 0 1", "c3d5", -225, "cheapest defender first"},
    // Sixteen men, fifteen of them guarding one square.
    {"7k/8/3N1N2/2NpRBN1/3QNQ2/2NKRQN1/3N1N2/8 b - - 0 1", "d5e4", 225, "fifteen defenders"},
    // All sixteen white men in one list: the rook behind the mover and fifteen more.
    {"7k/8/3N1N2/2NBQpN1/2RRnR2/2NPKBN1/3N1N2/8 w - - 0 1", "d4e4", -75, "sixteen attackers"},
};

} // namespace

TEST(EngineSee, BalanceOfMoves) {
    for (const SeeCase& c : SeeCases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.fen + " " + c.move);
        const board_t b = eval_test::board(c.fen);
        const int move = move_from_string(c.move, &b);
        ASSERT_NE(move, MoveNone);
        EXPECT_EQ(see_move(move, &b), c.expected);
    }
}

TEST(EngineSee, EqualPiecesGoInTheSameOrderWhateverTheListOrder) {
    // Two white queens guard a8; the one on b7 shields the black bishop d5. Reached
    // by Qh3-c8 the queens stand in the opposite list order to the same position
    // set up from its FEN; both boards must give the same balance. Among equal
    // pieces the lower file goes first: Qb7 recaptures, the bishop joins, 900 - 1000.
    board_t played = eval_test::board("8/PQn5/8/3b2k1/8/7Q/8/4K3 w - - 0 1");
    undo_t undo[2];
    move_do(&played, move_from_string("h3c8", &played), &undo[0]);
    move_do(&played, move_from_string("g5g6", &played), &undo[1]);
    const board_t fresh = eval_test::board("2Q5/PQn5/6k1/3b4/8/8/8/4K3 w - - 2 2");
    ASSERT_EQ(played.key, fresh.key);
    ASSERT_NE(played.piece_list[White][1], fresh.piece_list[White][1]);
    EXPECT_EQ(see_move(move_from_string("a7a8q", &played), &played), -100);
    EXPECT_EQ(see_move(move_from_string("a7a8q", &fresh), &fresh), -100);
}

namespace {

// A plain exchange played out on a copy of the cells: after every capture the
// attackers are looked up afresh, so x-rays need no special rule. Among men of
// one kind the lowest file (then the lowest rank from their side) goes first.
struct Cells {
    int square[SquareNb];
};

bool cell_attacks(const Cells& c, int from, int to) {
    const int piece = c.square[from];
    const int delta = to - from;
    if (piece_is_pawn(piece)) {
        const int fwd = PawnMoveInc[piece_colour(piece)];
        return delta == fwd + 1 || delta == fwd - 1;
    }
    const int* incs = PieceInc[piece];
    if (!piece_is_slider(piece)) {
        for (; *incs != 0; incs++)
            if (*incs == delta) return true;
        return false;
    }
    for (; *incs != 0; incs++) {
        for (int sq = from + *incs; c.square[sq] != Edge; sq += *incs) {
            if (sq == to) return true;
            if (c.square[sq] != Empty) break;
        }
    }
    return false;
}

int cheapest_attacker(const Cells& c, int to, int colour) {
    int best = SquareNone, best_rank = 0;
    for (int sq = 0; sq < SquareNb; sq++) {
        const int piece = c.square[sq];
        if (piece == Empty || piece == Edge || !colour_is(piece, colour)) continue;
        if (!cell_attacks(c, sq, to)) continue;
        // Piece code order, then file, then own rank.
        const int rank = (piece << 8) | (square_file(sq) << 4) | square_rank_for(sq, colour);
        if (best == SquareNone || rank < best_rank) {
            best = sq;
            best_rank = rank;
        }
    }
    return best;
}

int plain_swap(Cells& c, int to, int colour, int piece_value) {
    const int from = cheapest_attacker(c, to, colour);
    if (from == SquareNone) return 0;
    if (piece_value == ValueKing) return ValueKing;
    int gain = piece_value;
    int next = ValuePiece[c.square[from]];
    if (next == ValuePawn && SquareIsPromote[to]) {
        gain += ValueQueen - ValuePawn;
        next = ValueQueen;
    }
    c.square[to] = c.square[from];
    c.square[from] = Empty;
    return std::max(0, gain - plain_swap(c, to, colour_opp(colour), next));
}

int plain_see(int move, const board_t* board) {
    Cells c;
    std::copy(std::begin(board->square), std::end(board->square), std::begin(c.square));
    const int from = move_from(move), to = move_to(move);
    const int piece = c.square[from];
    const int colour = piece_colour(piece);
    int value = ValuePiece[c.square[to]];
    int on_to = piece;
    if (move_is_promote(move)) {
        on_to = move_promote(move);
        value += ValuePiece[on_to] - ValuePawn;
    }
    if (move_is_en_passant(move)) {
        value += ValuePawn;
        c.square[to ^ 16] = Empty;
    }
    c.square[from] = Empty;
    c.square[to] = on_to;
    return value - plain_swap(c, to, colour_opp(colour), ValuePiece[on_to]);
}

} // namespace

TEST(EngineSee, AgreesWithAnExchangePlayedOutOnTheCells) {
    std::vector<std::string> starts;
    std::ifstream epd(ZZ_TEST_DATA_DIR "/perft.epd");
    for (std::string line; std::getline(epd, line);)
        if (!line.empty()) starts.push_back(line.substr(0, line.find(" ;")));
    ASSERT_FALSE(starts.empty());

    uint32_t seed = 2024;
    const auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>(seed >> 16);
    };
    int checked = 0;
    for (int game = 0; game < 40; game++) {
        board_t b = eval_test::board(starts[game % starts.size()]);
        for (int ply = 0; ply < 80; ply++) {
            list_t list;
            gen_legal_moves(&list, &b);
            if (list.size == 0) break;
            // Every pseudo-legal move, king steps onto guarded squares included.
            list_t pseudo;
            gen_moves(&pseudo, &b);
            for (int i = 0; i < pseudo.size; i++) {
                const int move = pseudo.move[i];
                if (move_is_castle(move)) continue;
                char text[8];
                move_to_string(move, text, sizeof text);
                char fen[256];
                board_to_fen(&b, fen, sizeof fen);
                ASSERT_EQ(see_move(move, &b), plain_see(move, &b)) << fen << " " << text;
                checked++;
            }
            undo_t undo;
            move_do(&b, list.move[next() % list.size], &undo);
        }
    }
    EXPECT_GT(checked, 20000);
}
