// SPDX-License-Identifier: GPL-3.0-or-later
// Pawn-structure cache keyed by the pawn key, the per-file bit tables that all
// pawn code works with, and the rank interpolation used for pawn bonuses.
#pragma once

#include <cstdint>

#include "board.h"

namespace engine {

// One cached pawn configuration; 16 bytes, copied whole.
struct pawn_info_t {
    uint32_t lock;   // upper half of the pawn key
    int16_t opening; // structure score, White's view, weighted
    int16_t endgame;
    uint8_t flags[ColourNb];       // PawnFlagSecondRank
    uint8_t passed_bits[ColourNb]; // bit (file - FileA) for each file holding a passed pawn
    uint8_t single_file[ColourNb]; // (relative row << 4) | file of the most advanced pawn, or 0
    uint16_t reserved;
};
static_assert(sizeof(pawn_info_t) == 16, "pawn records are copied as 16 bytes");

// pawn_info_t::flags: the colour still has a pawn on its own second rank.
constexpr int PawnFlagSecondRank = 1 << 0;

// Number of cached records (a power of two).
constexpr int PawnTableSize = 16384;

// Rank-set tables indexed by a row or column 0..15 (only 4..11 are on the board);
// each entry is a set of relative ranks, bit 0 = rank 1.
extern int BitEQ[16];
extern int BitLT[16];
extern int BitLE[16];
extern int BitGT[16];
extern int BitGE[16];
extern int BitRank1[16]; // the next rank ahead
extern int BitRank2[16]; // the next two ranks
extern int BitRank3[16]; // the next three ranks

// Tables indexed by an 8-bit set.
extern int BitFirst[256]; // row of the lowest bit (FileA + index), Rank8 for the empty set
extern int BitLast[256];  // row of the highest bit, Rank1 for the empty set
extern int BitCount[256];
extern int BitRev[256]; // bits in reverse order: the opponent's ranks seen from this side

// Builds the bit tables; once when the engine thread starts.
void pawn_init_bit();
// A cache of pawn records; each search thread has its own.
struct pawn_table_t {
    pawn_info_t* entry; // PawnTableSize records, or null: nothing is cached
};

// Reads the "Pawn Structure" weight; records cached under another weight must be emptied.
void pawn_init();
// Allocates the zero-filled records once; a second call only empties them.
void pawn_table_alloc(pawn_table_t* table);
void pawn_table_free(pawn_table_t* table);
// The structure record of the board's pawns, from the cache or computed and stored;
// with no table it is computed.
void pawn_get_info(pawn_info_t* info, const board_t* board, pawn_table_t* table = nullptr);

// y_min up to the third relative rank, rising to y_max on the seventh (row is a relative row).
int quad(int y_min, int y_max, int row);

} // namespace engine
