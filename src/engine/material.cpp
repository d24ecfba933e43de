// SPDX-License-Identifier: GPL-3.0-or-later
// Material cache.
#include "material.h"

#include <cstring>
#include <limits>

#include "option.h"
#include "util.h"

namespace engine {

// Turns the count of each kind of man into a record of balance, phase, scale factors and flags,
// without looking at where the men stand. material_get_info() finds the record by material key and
// has material_comp_info() build it on a miss, using the helpers between them. The weight is baked
// into stored balances, so material_init() has to run before the table is filled.
static int MaterialWeight = 256;

void material_init() {
    // Turns a percentage into 256ths, rounded: 100 gives 256 and 150 gives 384.
    MaterialWeight = (option_get_int("Material") * 256 + 50) / 100;
}

// `entry` must be null before the first call, since any other value is taken as an existing
// allocation.
void material_table_alloc(material_table_t* table) {
    if (table->entry == nullptr)
        table->entry =
            static_cast<material_info_t*>(my_malloc(sizeof(material_info_t) * MaterialTableSize));
    std::memset(table->entry, 0, sizeof(material_info_t) * MaterialTableSize);
}

void material_table_free(material_table_t* table) {
    my_free(table->entry);
    // Lets a later call allocate again, and makes lookups in between compute the record directly.
    table->entry = nullptr;
}

// With "Material" at 400 a lopsided balance exceeds 16 bits: keep the sign, lose the excess.
static int16_t saturate16(int value) {
    // Nine extra queens at weight 400 come to 9000 * 1024 / 256 = 36000, above the limit of 32767.
    if (value > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
    if (value < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
    return static_cast<int16_t>(value);
}

// Men counts of one side.
struct count_t {
    int p, n, b, r, q;
    int total() const { return p + n + b + r + q; }
    int pieces() const { return n + b + r + q; }
};

static count_t side_count(const board_t* board, int colour) {
    const int* k = board->kind_count;
    // Relies on the two colours of a kind having adjacent indices, White first.
    return {k[WhitePawn12 + colour], k[WhiteKnight12 + colour], k[WhiteBishop12 + colour],
            k[WhiteRook12 + colour], k[WhiteQueen12 + colour]};
}

// Type of the single man of a side that has exactly one (0 pawn .. 4 queen).
static int single_type(const count_t& c) {
    if (c.p != 0) return PawnType;
    if (c.n != 0) return KnightType;
    if (c.b != 0) return BishopType;
    if (c.r != 0) return RookType;
    return QueenType;
}

// Totals leave out the kings. Each branch fixes the totals first, so finding the named men proves
// that there are no others; a balance without a code, such as a rook against a bare king, gives
// MatNone.
static int material_kind(const count_t& w, const count_t& b) {
    const int wt = w.total(), bt = b.total();
    if (wt == 0 && bt == 0) return MatKK;
    if (wt == 1 && bt == 0) {
        if (w.b == 1) return MatKBK;
        if (w.n == 1) return MatKNK;
        if (w.p == 1) return MatKPK;
        return MatNone;
    }
    if (wt == 0 && bt == 1) {
        if (b.b == 1) return MatKKB;
        if (b.n == 1) return MatKKN;
        if (b.p == 1) return MatKKP;
        return MatNone;
    }
    if (wt == 1 && bt == 1) {
        // By White's man (rows) and Black's man (columns): pawn, knight, bishop, rook, queen.
        static constexpr int Kind[5][5] = {
            {MatNone, MatKPKN, MatKPKB, MatKPKR, MatKPKQ},
            {MatKNKP, MatKNKN, MatNone, MatNone, MatNone},
            {MatKBKP, MatNone, MatKBKB, MatNone, MatNone},
            {MatKRKP, MatNone, MatNone, MatKRKR, MatNone},
            {MatKQKP, MatNone, MatNone, MatNone, MatKQKQ},
        };
        // A White rook against a Black pawn reads row 3, column 0: MatKRKP. The type constants
        // must therefore run from 0 to 4 in the table's order.
        return Kind[single_type(w)][single_type(b)];
    }
    if (wt == 2 && bt == 0) {
        if (w.b == 1 && w.p == 1) return MatKBPK;
        if (w.n == 1 && w.p == 1) return MatKNPK;
        return MatNone;
    }
    if (wt == 0 && bt == 2) {
        if (b.b == 1 && b.p == 1) return MatKKBP;
        if (b.n == 1 && b.p == 1) return MatKKNP;
        return MatNone;
    }
    if (wt == 2 && bt == 1) {
        if (w.r == 1 && w.p == 1 && b.r == 1) return MatKRPKR;
        if (w.b == 1 && w.p == 1 && b.b == 1) return MatKBPKB;
        return MatNone;
    }
    if (wt == 1 && bt == 2) {
        if (w.r == 1 && b.r == 1 && b.p == 1) return MatKRKRP;
        if (w.b == 1 && b.b == 1 && b.p == 1) return MatKBKBP;
        return MatNone;
    }
    return MatNone;
}

static int colour_flags(const count_t& me, const count_t& opp) {
    int flags = 0;
    if (me.n == 0 && me.r == 0 && me.q == 0 && me.p >= 1) {
        flags |= MatColourPawnsBishops;
        if (me.b <= 1 && opp.pieces() >= 1) flags |= MatColourOneBishop;
    }
    if (me.n == 1 && me.p == 1 && me.total() == 2 && opp.pieces() >= 1)
        flags |= MatColourKnightPawn;
    // The danger is to `me`: a queen with a knight, or two queens, sets it, but a lone queen does
    // not.
    if (opp.q >= 1 && opp.pieces() >= 2) flags |= MatColourKingDanger;
    return flags;
}

// How much of its advantage side "me" keeps, in sixteenths, from the men alone.
static int side_scale(const count_t& me, const count_t& opp) {
    // In the totals a minor piece counts 1, a rook 2 and a queen 4; in the `maj` counts a rook is
    // 1 and a queen 2.
    const int me_maj = me.r + 2 * me.q;
    const int me_tot = me.n + me.b + 2 * me_maj;
    const int opp_maj = opp.r + 2 * opp.q;
    const int opp_min = opp.n + opp.b;
    const int opp_tot = opp_min + 2 * opp_maj;

    if (me.p >= 2) return 16;
    if (me.p == 0) {
        // A single minor piece cannot force mate.
        if (me_tot == 1) return 0;
        // Two knights cannot force mate on a bare king, but an enemy pawn can spare the defender
        // from stalemate and so leave a slim chance.
        if (me_tot == 2 && me.n == 2) return (opp_tot == 0 && opp.p > 0) ? 1 : 0;
        if (me.b == 2 && me_tot == 2 && opp.n == 1 && opp_tot == 1) return 8;
        // Without pawns a lead of one minor piece is not enough: rook against bishop is 2 - 1 and
        // keeps 2, while queen against rook is 4 - 2 and keeps 16.
        return (me_tot - opp_tot > 1 || me_maj > 2) ? 16 : 2;
    }
    // One pawn that the opponent may give a piece for.
    int sacrifice = 0;
    if (opp_min > 0)
        sacrifice = 1;
    else if (opp.r > 0)
        sacrifice = 2;
    else
        return 16;
    // Once the pawn is gone, a lone minor piece or two knights are left, which cannot win by
    // force.
    if (me_tot == 1 || (me_tot == 2 && me.n == 2)) return 4;
    // Compares what remains after the exchange for the pawn. Rook and pawn against rook and bishop
    // gives 2 - (3 - 1) = 0, so half is kept.
    return (me_tot - (opp_tot - sacrifice) > 1 || me_maj > 2) ? 16 : 8;
}

static void material_comp_info(material_info_t* info, const board_t* board) {
    const count_t w = side_count(board, White);
    const count_t b = side_count(board, Black);

    const int kind = material_kind(w, b);

    int flags = 0;
    if (w.q + w.r + w.p + b.q + b.r + b.p == 0) {
        if (w.n + w.b + b.n + b.b <= 1 || kind == MatKBKB) flags |= MatFlagDraw;
    } else if (kind == MatKPK || kind == MatKKP || kind == MatKBPK || kind == MatKKBP) {
        flags |= MatFlagDraw;
    }
    // Counts cannot show which square colours the bishops run on, so a user of this flag has to
    // look at the board for that.
    if (w.b == 1 && b.b == 1 && w.n + w.r + w.q + b.n + b.r + b.q == 0 && w.p - b.p >= -2 &&
        w.p - b.p <= 2)
        flags |= MatFlagSingleBishops;

    int scale_white = side_scale(w, b);
    int scale_black = side_scale(b, w);
    // Overrides side_scale(), which would leave each side 2 sixteenths here.
    if (kind == MatKQKQ || kind == MatKRKR) scale_white = scale_black = 0;

    // The starting men add up to 24: eight minors, four rooks at 2, two queens at 4. With the
    // queens off, 8 remains and becomes (2048 + 12) / 24 = 85; extra promoted pieces can push it
    // below 0, hence the clamp.
    int phase = 24 - (w.n + w.b + b.n + b.b) - 2 * (w.r + b.r) - 4 * (w.q + b.q);
    phase = phase < 0 ? 0 : (256 * phase + 12) / 24;

    const int pieces = 325 * (w.n - b.n) + 325 * (w.b - b.b) + 500 * (w.r - b.r) +
                       1000 * (w.q - b.q) + (w.b >= 2 ? 50 : 0) - (b.b >= 2 ? 50 : 0);
    // Pawns are worth more in the endgame, while pieces and the bishop pair count the same in
    // both.
    const int opening = 80 * (w.p - b.p) + pieces;
    const int endgame = 90 * (w.p - b.p) + pieces;

    info->kind = static_cast<uint8_t>(kind);
    info->flags = static_cast<uint8_t>(flags);
    info->colour_flags[White] = static_cast<uint8_t>(colour_flags(w, b));
    info->colour_flags[Black] = static_cast<uint8_t>(colour_flags(b, w));
    info->scale[White] = static_cast<uint8_t>(scale_white);
    info->scale[Black] = static_cast<uint8_t>(scale_black);
    info->phase = static_cast<int16_t>(phase);
    // Division truncates toward zero, so swapping the colours only changes the sign of the result.
    info->opening = saturate16(opening * MaterialWeight / 256);
    info->endgame = saturate16(endgame * MaterialWeight / 256);
}

void material_get_info(material_info_t* info, const board_t* board, material_table_t* table) {
    const uint32_t lock = static_cast<uint32_t>(board->material_key >> 32);
    if (table == nullptr || table->entry == nullptr) {
        material_comp_info(info, board);
        info->lock = lock;
        return;
    }
    // The low bits choose the slot and the upper 32 bits verify it. Two balances that share a slot
    // replace each other, so the caller gets a copy that a later lookup cannot change.
    material_info_t* entry = &table->entry[board->material_key & (MaterialTableSize - 1)];
    if (entry->lock != lock) {
        material_info_t fresh;
        material_comp_info(&fresh, board);
        fresh.lock = lock;
        *entry = fresh;
    }
    *info = *entry;
}

} // namespace engine
