// SPDX-License-Identifier: GPL-3.0-or-later
// Transposition table: the search's memory of bounds and best moves, in
// clusters of four 16-byte entries indexed by the low bits of the position key.
#pragma once

#include <cstdint>

namespace engine {

// One remembered position; 16 bytes so four fill a cache line.
struct entry_t {
    uint32_t lock; // upper 32 bits of the key
    uint16_t move;
    int8_t depth; // greatest depth ever stored here
    uint8_t date;
    int8_t move_depth;
    uint8_t reserved;
    int8_t min_depth;
    int8_t max_depth;
    int16_t min_value;
    int16_t max_value;
};

static_assert(sizeof(entry_t) == 16, "transposition entries must stay 16 bytes");

// The table record; the engine has one, Trans.
struct trans {
    entry_t* table;
    uint32_t size; // power of two plus 3, so the last cluster needs no bounds test
    uint32_t mask;
    int date;
    int age[16];
    int used; // entries claimed under the current date, for the hash-full figure
};

// Whether the search reads and fills the table ("hashon"/"hashoff").
extern int UseTrans;

extern trans Trans;

// No memory yet; date 0.
void trans_init(trans* tt);
// Allocates the table from option "Hash" (megabytes) and clears it.
void trans_alloc(trans* tt);
// Releases the array.
void trans_free(trans* tt);
// Date 0 and every entry cleared.
void trans_clear(trans* tt);
// Next search date, modulo 16.
void trans_inc_date(trans* tt);
// Stores what a search found; min -30000 / max +30000 mean no such bound.
void trans_store(trans* tt, uint64_t key, int move, int depth, int min_value, int max_value);
// True and the outputs filled when the key is present.
bool trans_retrieve(trans* tt, uint64_t key, int* move, int* min_depth, int* max_depth,
                    int* min_value, int* max_value);
// Sends "info hashfull".
void trans_stats(const trans* tt);

// Number of bytes trans_alloc takes for a "Hash" value in megabytes.
uint64_t trans_byte_size(int64_t megabytes);

} // namespace engine
