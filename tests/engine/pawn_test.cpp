// SPDX-License-Identifier: GPL-3.0-or-later
// Pawn-structure records, the pawn bit tables and the rank interpolation.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/list.h"
#include "engine/move_gen.h"
#include "eval_setup.h"

using namespace engine;

TEST(EnginePawn, BitTablesStayInsideTheirSetsAtTheEdges) {
    eval_test::setup();
    // Rows off the board hold no bits, and the "ranks ahead" sets stop at rank 8.
    for (int x : {0, 12, 15}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(BitEQ[x], 0);
        EXPECT_EQ(BitLT[x], 0);
        EXPECT_EQ(BitRank1[x], 0);
        EXPECT_EQ(BitRank2[x], 0);
        EXPECT_EQ(BitRank3[x], 0);
    }
    EXPECT_EQ(BitRank1[3], 0x01); // the row below rank 1 still sees rank 1 ahead
    EXPECT_EQ(BitRank3[Rank5], 0xE0);
    EXPECT_EQ(BitRank3[Rank6], 0xC0);
    EXPECT_EQ(BitRank3[Rank7], 0x80);
    EXPECT_EQ(BitRank2[Rank7], 0x80);
    EXPECT_EQ(BitRank1[Rank8], 0);
    EXPECT_EQ(BitGT[Rank8], 0);
    EXPECT_EQ(BitGE[Rank1], 0xFF);
    EXPECT_EQ(BitLE[Rank3], 0x07);
    EXPECT_EQ(BitGT[Rank3], 0xF8);

    struct SetCase {
        int set, first, last, count, rev;
    };
    const SetCase sets[] = {
        {0x00, Rank8, Rank1, 0, 0x00}, {0x01, Rank1, Rank1, 1, 0x80}, {0x80, Rank8, Rank8, 1, 0x01},
        {0x12, Rank2, Rank5, 2, 0x48}, {0xFF, Rank1, Rank8, 8, 0xFF}, {0x60, Rank6, Rank7, 2, 0x06},
    };
    for (const SetCase& c : sets) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(BitFirst[c.set], c.first);
        EXPECT_EQ(BitLast[c.set], c.last);
        EXPECT_EQ(BitCount[c.set], c.count);
        EXPECT_EQ(BitRev[c.set], c.rev);
    }
}

TEST(EnginePawn, QuadRisesFromTheThirdToTheSeventhRank) {
    eval_test::setup();
    EXPECT_EQ(quad(10, 70, Rank7), 70);
    EXPECT_EQ(quad(10, 70, Rank5), 28);
    EXPECT_EQ(quad(10, 70, Rank3), 10);
    EXPECT_EQ(quad(10, 70, Rank2), 10);
    // Candidate bonuses by rank, opening and endgame.
    const int rows[] = {Rank2, Rank3, Rank4, Rank5, Rank6, Rank7};
    const int opening[] = {5, 5, 10, 20, 35, 55};
    const int endgame[] = {10, 10, 20, 40, 70, 110};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(quad(5, 55, rows[i]), opening[i]) << rows[i];
        EXPECT_EQ(quad(10, 110, rows[i]), endgame[i]) << rows[i];
    }
}

namespace {

struct PawnCase {
    const char* fen;
    const char* what;
    int opening, endgame;
    int flags_white, flags_black;
    int passed_white, passed_black;
    int single_white, single_black;
};

const PawnCase PawnCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "initial position", 0, 0, 1, 1, 0,
     0, 0, 0},
    // a3 doubled, both isolated, a3 open (isolated -20/-20) and passed.
    {"4k3/8/8/8/8/P7/P7/4K3 w - - 0 1", "doubled and isolated", -40, -60, 1, 0, 0x01, 0,
     (Rank3 << 4) | FileA, 0},
    // Black's lone pawn counted from Black's side: its fourth rank.
    {"4k3/8/8/4p3/8/8/8/4K3 w - - 0 1", "black passer", 20, 20, 0, 0, 0, 0x10, 0,
     (Rank4 << 4) | FileE},
    // d4 can step up beside c5: not backward; both passed.
    {"4k3/8/8/2P5/3P4/8/8/4K3 w - - 0 1", "not backward", 0, 0, 0, 0, 0x0C, 0, 0, 0},
    // A black pawn on e6 guards d5: d4 backward and open (-16/-10); e6 isolated open.
    {"4k3/8/4p3/2P5/3P4/8/8/4K3 w - - 0 1", "backward", 4, 10, 0, 0, 0x04, 0, 0, 0},
    // c4 open, one supporter against one enemy pawn: candidate on rank 4 (+10/+20);
    // d6 isolated but not open.
    {"4k3/8/3p4/8/2PP4/8/8/4K3 w - - 0 1", "candidate", 20, 40, 0, 0, 0, 0, 0, 0},
    // On its second rank with a neighbour two ranks ahead: the double step catches up.
    {"4k3/8/8/8/3P4/8/2P5/4K3 w - - 0 1", "second-rank catch-up", 0, 0, 1, 0, 0x0C, 0, 0, 0},
    // The same with an enemy pawn that guards the way: backward and open (-16/-10); b5
    // isolated, open, and not passed because c2 can still take it.
    {"4k3/8/8/1p6/3P4/8/2P5/4K3 w - - 0 1", "second-rank backward", 4, 10, 1, 0, 0x08, 0, 0, 0},
    // All pawns on one file, but an enemy pawn beside them ahead of the rear one.
    {"4k3/8/8/8/1p6/8/P7/4K3 w - - 0 1", "single file guarded", 0, 0, 1, 0, 0, 0, 0, 0},
    // The enemy pawn b3 stands ahead of the rear pawn a2 only: still guarded.
    {"4k3/8/8/8/P7/1p6/P7/4K3 w - - 0 1", "single file guarded behind", -20, -40, 1, 0, 0x01, 0, 0,
     0},
};

} // namespace

TEST(EnginePawn, RecordsOfPawnStructures) {
    for (const PawnCase& c : PawnCases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.fen);
        const board_t b = eval_test::board(c.fen);
        pawn_info_t info;
        pawn_get_info(&info, &b);
        EXPECT_EQ(info.opening, c.opening);
        EXPECT_EQ(info.endgame, c.endgame);
        EXPECT_EQ(info.flags[White], c.flags_white);
        EXPECT_EQ(info.flags[Black], c.flags_black);
        EXPECT_EQ(info.passed_bits[White], c.passed_white);
        EXPECT_EQ(info.passed_bits[Black], c.passed_black);
        EXPECT_EQ(info.single_file[White], c.single_white);
        EXPECT_EQ(info.single_file[Black], c.single_black);
        EXPECT_EQ(info.lock, static_cast<uint32_t>(b.pawn_key >> 32));
    }
}

TEST(EnginePawn, WeightIsReadAtInitialisationAndEmptiesTheCache) {
    const char* fen = "4k3/8/8/8/8/P7/P7/4K3 w - - 0 1";
    {
        eval_test::OptionScope half("Pawn Structure", "50", pawn_init);
        const board_t b = eval_test::board(fen);
        pawn_info_t info;
        pawn_get_info(&info, &b);
        // Weight (50 * 256 + 50) / 100 = 128.
        EXPECT_EQ(info.opening, -20);
        EXPECT_EQ(info.endgame, -30);
    }
    const board_t b = eval_test::board(fen);
    pawn_info_t info;
    pawn_get_info(&info, &b);
    EXPECT_EQ(info.opening, -40);
    EXPECT_EQ(info.endgame, -60);
}

TEST(EnginePawn, CachedRecordsSurviveOtherStructures) {
    pawn_info_t first[sizeof PawnCases / sizeof PawnCases[0]];
    int i = 0;
    for (const PawnCase& c : PawnCases) {
        const board_t b = eval_test::board(c.fen);
        pawn_get_info(&first[i++], &b);
    }
    i = 0;
    for (const PawnCase& c : PawnCases) {
        SCOPED_TRACE(c.fen);
        const board_t b = eval_test::board(c.fen);
        pawn_info_t again;
        pawn_get_info(&again, &b);
        EXPECT_EQ(std::memcmp(&again, &first[i++], sizeof again), 0);
    }
}

namespace {

// Pawn of `colour` on `file` and on `rank` (1..8) counted from the side of `me`.
bool pawn_on(const board_t& b, int colour, int me, int file, int rank) {
    if (file < FileA || file > FileH || rank < 1 || rank > 8) return false;
    const int row = (Rank1 + rank - 1) ^ RankMask[me];
    return b.square[square_make(file, row)] == PawnMake[colour];
}

// Pawns of `colour` on `file` between ranks lo and hi of me's side.
int pawns_on(const board_t& b, int colour, int me, int file, int lo, int hi) {
    int n = 0;
    for (int rank = lo; rank <= hi; rank++) n += pawn_on(b, colour, me, file, rank) ? 1 : 0;
    return n;
}

int beside(const board_t& b, int colour, int me, int file, int lo, int hi) {
    return pawns_on(b, colour, me, file - 1, lo, hi) + pawns_on(b, colour, me, file + 1, lo, hi);
}

// The record worked out square by square from what each feature means.
pawn_info_t pawn_record_from_squares(const board_t& b) {
    pawn_info_t info{};
    int op[ColourNb] = {0, 0}, eg[ColourNb] = {0, 0};
    for (int me = White; me <= Black; me++) {
        const int opp = colour_opp(me);
        int files = 0, only_file = 0;
        for (int file = FileA; file <= FileH; file++) {
            if (pawns_on(b, me, me, file, 1, 8) == 0) continue;
            files++;
            only_file = file;
            for (int r = 2; r <= 7; r++) {
                if (!pawn_on(b, me, me, file, r)) continue;
                if (r == 2) info.flags[me] = PawnFlagSecondRank;
                const bool doubled = pawns_on(b, me, me, file, 1, r - 1) > 0;
                const bool isolated = beside(b, me, me, file, 1, 8) == 0;
                const auto ahead_clear = [&](int steps) {
                    return pawns_on(b, me, me, file, r + 1, r + steps) == 0 &&
                           pawns_on(b, opp, me, file, r + 1, r + steps) == 0 &&
                           beside(b, opp, me, file, r + 1, r + steps + 1) == 0;
                };
                bool backward = false;
                if (!isolated && beside(b, me, me, file, 1, r) == 0) {
                    if (beside(b, me, me, file, r + 1, r + 1) > 0)
                        backward = !ahead_clear(1);
                    else if (r == 2 && beside(b, me, me, file, r + 2, r + 2) > 0)
                        backward = !ahead_clear(2);
                    else
                        backward = true;
                }
                const bool open = pawns_on(b, me, me, file, r + 1, 8) == 0 &&
                                  pawns_on(b, opp, me, file, r + 1, 8) == 0;
                const bool passed = open && beside(b, opp, me, file, r + 1, 8) == 0;
                const bool candidate =
                    open && !passed &&
                    beside(b, me, me, file, 1, r) - beside(b, opp, me, file, r + 1, 8) >= 0 &&
                    beside(b, me, me, file, r - 1, r - 1) -
                            beside(b, opp, me, file, r + 1, r + 1) >=
                        0;
                if (passed) info.passed_bits[me] |= 1 << (file - FileA);
                const int row = Rank1 + r - 1;
                op[me] += (doubled ? -10 : 0) + (isolated ? (open ? -20 : -10) : 0) +
                          (backward ? (open ? -16 : -8) : 0) + (candidate ? quad(5, 55, row) : 0);
                eg[me] += (doubled ? -20 : 0) + (isolated ? -20 : 0) + (backward ? -10 : 0) +
                          (candidate ? quad(10, 110, row) : 0);
            }
        }
        if (files == 1) {
            int rear = 8, front = 1;
            for (int r = 1; r <= 8; r++) {
                if (!pawn_on(b, me, me, only_file, r)) continue;
                rear = std::min(rear, r);
                front = std::max(front, r);
            }
            if (beside(b, opp, me, only_file, rear + 1, 8) == 0)
                info.single_file[me] = static_cast<uint8_t>(((Rank1 + front - 1) << 4) | only_file);
        }
    }
    info.opening = static_cast<int16_t>(op[White] - op[Black]);
    info.endgame = static_cast<int16_t>(eg[White] - eg[Black]);
    return info;
}

} // namespace

TEST(EnginePawn, RecordsAgreeWithTheFeaturesFoundSquareBySquare) {
    // Pawn structures from seeded random play out of the perft positions.
    std::vector<std::string> starts;
    std::ifstream epd(ZZ_TEST_DATA_DIR "/perft.epd");
    for (std::string line; std::getline(epd, line);)
        if (!line.empty()) starts.push_back(line.substr(0, line.find(" ;")));
    ASSERT_FALSE(starts.empty());

    uint32_t seed = 77;
    const auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>(seed >> 16);
    };
    int checked = 0, with_features = 0;
    for (int game = 0; game < 60; game++) {
        board_t b = eval_test::board(starts[game % starts.size()]);
        for (int ply = 0; ply < 120; ply++) {
            char fen[256];
            ASSERT_TRUE(board_to_fen(&b, fen, sizeof fen));
            SCOPED_TRACE(fen);
            pawn_info_t info;
            pawn_get_info(&info, &b);
            const pawn_info_t want = pawn_record_from_squares(b);
            ASSERT_EQ(info.opening, want.opening);
            ASSERT_EQ(info.endgame, want.endgame);
            for (int colour = White; colour <= Black; colour++) {
                ASSERT_EQ(info.flags[colour], want.flags[colour]) << colour;
                ASSERT_EQ(info.passed_bits[colour], want.passed_bits[colour]) << colour;
                ASSERT_EQ(info.single_file[colour], want.single_file[colour]) << colour;
            }
            checked++;
            if (want.passed_bits[White] != 0 && want.passed_bits[Black] != 0) with_features++;

            list_t list;
            gen_legal_moves(&list, &b);
            if (list.size == 0) break;
            undo_t undo;
            move_do(&b, list.move[next() % list.size], &undo);
        }
    }
    EXPECT_GT(checked, 3000);
    EXPECT_GT(with_features, 300) << "too few positions with passers on both sides";
}
