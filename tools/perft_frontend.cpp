// SPDX-License-Identifier: GPL-3.0-or-later
// The front end's chess model for the perft tool: generation, the legality
// filter, make and unmake, exactly as move input uses them.
#include "perft_model.h"

#include "frontend/common.h"
#include "frontend/epd.h"
#include "frontend/genmove.h"
#include "frontend/init.h"
#include "frontend/move.h"

namespace {

// Each ply keeps one list on the move stack. A list can hold up to 321
// pseudo-legal moves (nine queens and the other pieces all free), so deeper
// trees could overrun the stack.
constexpr int MaxDepth = MAXTREE / 321;

bool set_fen(const std::string& fen) {
    static const bool ready = (Initialize(), true);
    (void)ready;
    if (ParseEPD(fen.c_str()) != 0) return false;
    NewPosition();
    return true;
}

uint64_t count(int depth, int ply) {
    TreePtr[ply + 1] = TreePtr[ply];
    GenMoves(ply);
    FilterIllegalMoves(ply);
    if (depth == 1) return static_cast<uint64_t>(TreePtr[ply + 1] - TreePtr[ply]);
    uint64_t nodes = 0;
    const int side = board.side;
    for (MoveEntry* p = TreePtr[ply]; p < TreePtr[ply + 1]; ++p) {
        MakeMove(side, &p->move);
        nodes += count(depth - 1, ply + 1);
        UnmakeMove(1 ^ side, &p->move);
    }
    return nodes;
}

bool depth_ok(int depth) {
    if (depth <= MaxDepth && depth < MAXPLY - 2) return true;
    std::fprintf(stderr, "perft: the front end's model counts at most depth %d\n", MaxDepth);
    return false;
}

uint64_t perft(int depth) {
    if (depth <= 0) return 1;
    if (!depth_ok(depth)) return 0;
    return count(depth, 1);
}

std::vector<std::pair<std::string, uint64_t>> divide(int depth) {
    std::vector<std::pair<std::string, uint64_t>> result;
    if (depth < 1 || !depth_ok(depth)) return result;
    TreePtr[2] = TreePtr[1];
    GenMoves(1);
    FilterIllegalMoves(1);
    const int side = board.side;
    for (MoveEntry* p = TreePtr[1]; p < TreePtr[2]; ++p) {
        std::string text = std::string(algbr[FromSq(p->move)]) + algbr[ToSq(p->move)];
        if (const int promo = PromotePiece(p->move)) text += "nbrq"[promo - knight];
        uint64_t nodes = 1;
        if (depth > 1) {
            MakeMove(side, &p->move);
            nodes = count(depth - 1, 2);
            UnmakeMove(1 ^ side, &p->move);
        }
        result.emplace_back(text, nodes);
    }
    return result;
}

const bool registered = perft_register({"frontend", set_fen, perft, divide});

} // namespace
