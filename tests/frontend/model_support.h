// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the front end's model tests: set up a position, list
// moves, walk a move tree, capture printed text.
#pragma once

#include "frontend/common.h"
#include "frontend/epd.h"
#include "frontend/genmove.h"
#include "frontend/init.h"
#include "frontend/move.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace model_test {

inline void InitOnce() {
    static const bool done = (Initialize(), true);
    (void)done;
}

// Sets up fen as the current position with an empty game record.
inline void SetPosition(const char* fen) {
    InitOnce();
    ASSERT_EQ(ParseEPD(fen), 0) << fen;
    NewPosition();
}

inline std::string Coord(int move) {
    std::string s = std::string(algbr[FromSq(move)]) + algbr[ToSq(move)];
    if (const int promo = PromotePiece(move)) s += "?pnbrqk"[promo];
    return s;
}

// The list of ply in coordinates, in list order.
inline std::vector<std::string> ListOf(int ply) {
    std::vector<std::string> out;
    for (const MoveEntry* p = TreePtr[ply]; p < TreePtr[ply + 1]; ++p)
        out.push_back(Coord(p->move));
    return out;
}

// Generates with gen into the list of ply 1 and returns it.
inline std::vector<std::string> Generate(void (*gen)(int), bool filter = false) {
    TreePtr[2] = TreePtr[1];
    gen(1);
    if (filter) FilterIllegalMoves(1);
    return ListOf(1);
}

// Calls visit at every node of the legal move tree down to depth (root
// included), using the lists of ply 1 .. depth.
inline void Walk(int depth, const std::function<void(int ply)>& visit, int ply = 1) {
    visit(ply);
    if (depth == 0) return;
    TreePtr[ply + 1] = TreePtr[ply];
    GenMoves(ply);
    FilterIllegalMoves(ply);
    const int side = board.side;
    for (MoveEntry* p = TreePtr[ply]; p < TreePtr[ply + 1]; ++p) {
        MakeMove(side, &p->move);
        Walk(depth - 1, visit, ply + 1);
        UnmakeMove(1 ^ side, &p->move);
    }
}

// Text printed to standard output by f.
inline std::string Printed(const std::function<void()>& f) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    f();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Positions of the perft suite, used for whole-tree checks.
inline std::vector<std::string> SuiteFens() {
    std::vector<std::string> fens;
    FILE* f = std::fopen(ZZ_TEST_DATA_DIR "/perft.epd", "r");
    if (!f) return fens;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        std::string s(line);
        s = s.substr(0, s.find(';'));
        while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.pop_back();
        if (!s.empty()) fens.push_back(s);
    }
    std::fclose(f);
    return fens;
}

// A random placement of both kings and up to 17 other pieces (no pawn on a
// back rank), as FEN text; sometimes with an en-passant square behind a pawn
// that could just have stepped two squares.
inline std::string RandomFen(std::mt19937& rng) {
    char sq[64] = {};
    const char* const others = "QqRRrrBBbbNNnnPPPPpppp";
    const int wk = static_cast<int>(rng() % 64);
    int bk;
    do bk = static_cast<int>(rng() % 64);
    while (bk == wk);
    sq[wk] = 'K';
    sq[bk] = 'k';
    for (int i = 4 + static_cast<int>(rng() % 14); i > 0; --i) {
        const int s = static_cast<int>(rng() % 64);
        const char p = others[rng() % 22];
        if (!sq[s] && !((p == 'P' || p == 'p') && (s < 8 || s >= 56))) sq[s] = p;
    }
    const bool white_to_move = rng() % 2;
    std::string ep = "-";
    if (rng() % 2)
        for (int f = 0; f < 8 && ep == "-"; ++f) {
            if (white_to_move && sq[A5 + f] == 'p' && !sq[A6 + f] && !sq[A7 + f])
                ep = std::string(1, static_cast<char>('a' + f)) + "6";
            if (!white_to_move && sq[A4 + f] == 'P' && !sq[A3 + f] && !sq[A2 + f])
                ep = std::string(1, static_cast<char>('a' + f)) + "3";
        }
    std::string fen;
    for (int r = 7; r >= 0; --r) {
        int run = 0;
        for (int f = 0; f < 8; ++f) {
            const char c = sq[8 * r + f];
            if (!c) {
                ++run;
                continue;
            }
            if (run) fen += static_cast<char>('0' + run);
            run = 0;
            fen += c;
        }
        if (run) fen += static_cast<char>('0' + run);
        if (r) fen += '/';
    }
    return fen + (white_to_move ? " w - " : " b - ") + ep;
}

} // namespace model_test
