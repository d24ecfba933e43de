// SPDX-License-Identifier: GPL-3.0-or-later
// Pawn-structure cache and pawn bit tables.
#include "pawn.h"

#include <cstring>
#include <limits>

#include "option.h"
#include "util.h"

namespace engine {

// Scores pawn structure with one 8-bit set of ranks per file, so that questions such as "is a pawn
// ahead on this file" become a mask and a table lookup. pawn_init_bit() must build the tables and
// pawn_init() must load the weight and rank bonuses before records are computed. pawn_get_info()
// then looks for the position's record in the caller's cache and calls pawn_comp_info() only on a
// miss. Cached scores already include the weight, so after a weight change the caches must be
// emptied with pawn_table_alloc().
int BitEQ[16];
int BitLT[16];
int BitLE[16];
int BitGT[16];
int BitGE[16];
int BitRank1[16];
int BitRank2[16];
int BitRank3[16];

int BitFirst[256];
int BitLast[256];
int BitCount[256];
int BitRev[256];

// Rank bonus in 1/256 by relative row: ranks 4 to 7 only.
static int Bonus[16];

static int PawnStructureWeight = 256;

// Bit of a row, 0 for rows off the board; rows past the array (x + 3 from row 15) are off too.
static int bit_eq(int x) {
    return (x >= Rank1 && x <= Rank8) ? 1 << (x - Rank1) : 0;
}

void pawn_init_bit() {
    for (int x = 0; x < 16; x++) {
        BitEQ[x] = bit_eq(x);
        // For row 7 (rank 4) the sets are EQ 8, LT 7, LE 15 and GT 240. For a row off the board LT
        // and LE are 0, but GT and GE are 255.
        BitLT[x] = BitEQ[x] != 0 ? BitEQ[x] - 1 : 0;
        BitLE[x] = BitLT[x] | BitEQ[x];
        BitGT[x] = 255 & ~BitLE[x];
        BitGE[x] = BitGT[x] | BitEQ[x];
        BitRank1[x] = bit_eq(x + 1);
        BitRank2[x] = bit_eq(x + 1) | bit_eq(x + 2);
        BitRank3[x] = bit_eq(x + 1) | bit_eq(x + 2) | bit_eq(x + 3);
    }
    for (int s = 0; s < 256; s++) {
        int first = Rank8, last = Rank1, count = 0, rev = 0;
        // Counting down makes the final assignment to first the lowest bit; the second loop counts
        // up to get the highest. The set 6 (ranks 2 and 3) gives first Rank2, last Rank3, count 2
        // and rev 96 (ranks 6 and 7).
        for (int i = 7; i >= 0; i--) {
            if ((s & (1 << i)) != 0) {
                first = Rank1 + i;
                count++;
                rev |= 1 << (7 - i);
            }
        }
        for (int i = 0; i < 8; i++)
            if ((s & (1 << i)) != 0) last = Rank1 + i;
        BitFirst[s] = first;
        BitLast[s] = last;
        BitCount[s] = count;
        BitRev[s] = rev;
    }
}

void pawn_init() {
    // Turns percent into 1/256 units, rounded to nearest: 100 becomes 256 and 50 becomes 128.
    PawnStructureWeight = (option_get_int("Pawn Structure") * 256 + 50) / 100;
    for (int& b : Bonus) b = 0;
    Bonus[Rank4] = 26;
    Bonus[Rank5] = 77;
    Bonus[Rank6] = 154;
    Bonus[Rank7] = 256;
}

void pawn_table_alloc(pawn_table_t* table) {
    if (table->entry == nullptr)
        table->entry = static_cast<pawn_info_t*>(my_malloc(sizeof(pawn_info_t) * PawnTableSize));
    std::memset(table->entry, 0, sizeof(pawn_info_t) * PawnTableSize);
}

void pawn_table_free(pawn_table_t* table) {
    my_free(table->entry);
    // A null entry makes pawn_get_info() compute without a cache, and lets pawn_table_alloc()
    // allocate again.
    table->entry = nullptr;
}

int quad(int y_min, int y_max, int row) {
    // Adding 128 rounds to nearest. quad(5, 55, Rank5) is 5 + (50 * 77 + 128) / 256 = 20, and on
    // Rank7 the full 55 is reached.
    return y_min + ((y_max - y_min) * Bonus[row] + 128) / 256;
}

// Weighted White-minus-Black sums are small, but a 16-bit field must never wrap.
static int16_t clamp16(int value) {
    if (value > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
    if (value < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
    return static_cast<int16_t>(value);
}

static void pawn_comp_info(pawn_info_t* info, const board_t* board) {
    int opening[ColourNb] = {0, 0};
    int endgame[ColourNb] = {0, 0};
    int flags[ColourNb] = {0, 0};
    int passed_bits[ColourNb] = {0, 0};
    int file_bits[ColourNb] = {0, 0};

    for (int me = White; me <= Black; me++) {
        const int opp = colour_opp(me);
        const int* own = board->pawn_file_bits[me];
        const int* theirs = board->pawn_file_bits[opp];

        for (const int* p = board->pawn_list[me]; *p != SquareNone; p++) {
            const int f = square_file(*p);
            // Ranks are relative to the pawn's own side, so the same tests serve both colours.
            const int r = square_rank_for(*p, me);
            if (r == Rank2) flags[me] |= PawnFlagSecondRank;
            file_bits[me] |= BitEQ[f];

            // On the a and h files this reads the column beside the board, which must hold an
            // empty set.
            const int t1 = own[f - 1] | own[f + 1];
            // Each side's ranks are stored from its own view. BitRev turns the enemy's around: an
            // enemy pawn on its second rank (bit 1) appears as bit 6, our seventh.
            const int t2 = own[f] | BitRev[theirs[f]];
            const int enemy_left = BitRev[theirs[f - 1]];
            const int enemy_right = BitRev[theirs[f + 1]];
            const int enemy_side = enemy_left | enemy_right;

            // Only a pawn with a friend behind it counts as doubled, so two pawns on a file are
            // charged once.
            const bool doubled = (own[f] & BitLT[r]) != 0;
            const bool isolated = t1 == 0;
            bool backward = false;
            // There are neighbours, but none level or behind, so the pawn is backward unless one
            // of the two cases below lets it catch up.
            if (!isolated && (t1 & BitLE[r]) == 0) {
                backward = true;
                if ((t1 & BitRank1[r]) != 0) {
                    // A neighbour one rank ahead: the pawn catches up if its way is clear.
                    if ((t2 & BitRank1[r]) == 0 && (enemy_side & BitRank2[r]) == 0)
                        backward = false;
                } else if (r == Rank2 && (t1 & BitEQ[r + 2]) != 0) {
                    // From its second rank the double step can reach the neighbour.
                    if ((t2 & BitRank2[r]) == 0 && (enemy_side & BitRank3[r]) == 0)
                        backward = false;
                }
            }
            const bool open = (t2 & BitGT[r]) == 0;
            bool candidate = false;
            if (open) {
                if ((enemy_side & BitGT[r]) == 0) {
                    // Passed pawns get no score here, only their file's bit. A pawn with a friend
                    // ahead is not open, so a file has at most one per side.
                    passed_bits[me] |= BitEQ[f];
                } else {
                    // A candidate needs at least as many neighbours level or behind as there are
                    // enemy pawns ahead on the adjacent files.
                    const int n =
                        BitCount[own[f + 1] & BitLE[r]] + BitCount[own[f - 1] & BitLE[r]] -
                        BitCount[enemy_left & BitGT[r]] - BitCount[enemy_right & BitGT[r]];
                    if (n >= 0) {
                        // The pawn must also be defended at least as often as it is attacked now.
                        // With pawns on e4 and d3 against one on d5, n and m are both 0, so e4 is
                        // a candidate.
                        const int m = BitCount[own[f + 1] & BitEQ[r - 1]] +
                                      BitCount[own[f - 1] & BitEQ[r - 1]] -
                                      BitCount[enemy_left & BitEQ[r + 1]] -
                                      BitCount[enemy_right & BitEQ[r + 1]];
                        candidate = m >= 0;
                    }
                }
            }

            if (doubled) {
                opening[me] -= 10;
                endgame[me] -= 20;
            }
            if (isolated) {
                opening[me] -= open ? 20 : 10;
                endgame[me] -= 20;
            }
            if (backward) {
                opening[me] -= open ? 16 : 8;
                endgame[me] -= 10;
            }
            if (candidate) {
                opening[me] += quad(5, 55, r);
                endgame[me] += quad(10, 110, r);
            }
        }
    }

    // Division truncates toward zero, so swapping the colours only flips the sign.
    info->opening = clamp16((opening[White] - opening[Black]) * PawnStructureWeight / 256);
    info->endgame = clamp16((endgame[White] - endgame[Black]) * PawnStructureWeight / 256);

    for (int me = White; me <= Black; me++) {
        const int opp = colour_opp(me);
        const int* own = board->pawn_file_bits[me];
        const int* theirs = board->pawn_file_bits[opp];
        info->flags[me] = static_cast<uint8_t>(flags[me]);
        info->passed_bits[me] = static_cast<uint8_t>(passed_bits[me]);
        info->single_file[me] = 0;
        if (BitCount[file_bits[me]] == 1) {
            const int f = BitFirst[file_bits[me]]; // bit index + FileA is the file column
            const int rear = BitFirst[own[f]];
            // Adjacent files must be free of enemy pawns ahead of the rearmost pawn; the pawns'
            // own file is not tested. A front pawn on relative rank 5 of the e file packs as (8 <<
            // 4) | 8 = 136. Rows start at 4, so a real result is never 0.
            if (((BitRev[theirs[f - 1]] | BitRev[theirs[f + 1]]) & BitGT[rear]) == 0)
                info->single_file[me] = static_cast<uint8_t>((BitLast[own[f]] << 4) | f);
        }
    }
    info->reserved = 0;
}

void pawn_get_info(pawn_info_t* info, const board_t* board, pawn_table_t* table) {
    const uint32_t lock = static_cast<uint32_t>(board->pawn_key >> 32);
    if (table == nullptr || table->entry == nullptr) {
        pawn_comp_info(info, board);
        info->lock = lock;
        return;
    }
    // The low 14 key bits choose the record and the upper 32 confirm it. A different configuration
    // in the same slot is simply overwritten.
    pawn_info_t* entry = &table->entry[board->pawn_key & (PawnTableSize - 1)];
    if (entry->lock != lock) {
        pawn_info_t fresh;
        pawn_comp_info(&fresh, board);
        fresh.lock = lock;
        *entry = fresh;
    }
    *info = *entry;
}

} // namespace engine
