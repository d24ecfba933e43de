// SPDX-License-Identifier: GPL-3.0-or-later
// Material cache keyed by the material key: balance, game phase, per-side
// scale factors, draw and king-safety flags and the small endgame, if any.
#pragma once

#include <cstdint>

#include "board.h"

namespace engine {

// Small endgames with a recogniser, written from White's side (K, White's men, K, Black's men).
enum : int {
    MatNone,
    MatKK,
    MatKBK,
    MatKKB,
    MatKNK,
    MatKKN,
    MatKPK,
    MatKKP,
    MatKQKQ,
    MatKQKP,
    MatKPKQ,
    MatKRKR,
    MatKRKP,
    MatKPKR,
    MatKBKB,
    MatKBKP,
    MatKPKB,
    MatKBPK,
    MatKKBP,
    MatKNKN,
    MatKNKP,
    MatKPKN,
    MatKNPK,
    MatKKNP,
    MatKRPKR,
    MatKRKRP,
    MatKBPKB,
    MatKBKBP,
};

// material_info_t::flags
constexpr int MatFlagDraw = 1 << 0;          // trivially drawn material
constexpr int MatFlagSingleBishops = 1 << 1; // one bishop each, pawns otherwise, pawns within 2

// material_info_t::colour_flags, for one side "me"
constexpr int MatColourPawnsBishops = 1 << 0; // no knight, rook or queen; at least one pawn
constexpr int MatColourOneBishop = 1 << 1;    // as above with at most one bishop; opp has a piece
constexpr int MatColourKnightPawn = 1 << 2;   // exactly a knight and a pawn; opp has a piece
constexpr int MatColourKingDanger = 1 << 3;   // opp has a queen and another piece

// One cached material configuration; 16 bytes, copied whole.
struct material_info_t {
    uint32_t lock; // upper half of the material key
    uint8_t kind;  // Mat* endgame code, MatNone for the rest
    uint8_t flags;
    uint8_t colour_flags[ColourNb];
    uint8_t scale[ColourNb]; // sixteenths of that side's advantage it may keep
    int16_t phase;           // 0 opening .. 256 endgame
    int16_t opening;         // White's view, weighted, saturated
    int16_t endgame;
};
static_assert(sizeof(material_info_t) == 16, "material records are copied as 16 bytes");

// Number of cached records (a power of two).
constexpr int MaterialTableSize = 256;

// A cache of material records; each search thread has its own.
struct material_table_t {
    material_info_t* entry; // MaterialTableSize records, or null: nothing is cached
};

// Reads the "Material" weight; records cached under another weight must be emptied.
void material_init();
// Allocates the zero-filled records once; a second call only empties them.
void material_table_alloc(material_table_t* table);
void material_table_free(material_table_t* table);
// The record of the board's material, from the cache or computed and stored; with no
// table it is computed.
void material_get_info(material_info_t* info, const board_t* board,
                       material_table_t* table = nullptr);

} // namespace engine
