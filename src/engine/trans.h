// SPDX-License-Identifier: GPL-3.0-or-later
// Transposition table: the search's memory of bounds and best moves, in
// clusters of four 16-byte entries indexed by the low bits of the position key.
// Every search thread reads and writes it at once, without locks.
#pragma once

#include <atomic>
#include <cstdint>

namespace engine {

// One remembered position, as the search sees it.
struct entry_t {
    uint32_t lock; // upper 32 bits of the key
    uint16_t move;
    int8_t depth; // greatest depth ever stored here
    uint8_t date;
    int8_t move_depth;
    int8_t min_depth;
    int8_t max_depth;
    int16_t min_value;
    int16_t max_value;
};

// The stored form: 16 bytes, so four fill a cache line. Two atomic words, each
// written whole; the lock is kept combined with both words' data, so an entry
// whose words come from two different writes fails the lock check and reads as
// a miss.
struct trans_slot_t {
    std::atomic<uint64_t> check; // lock ^ fold(data) in the high half, the two values below
    std::atomic<uint64_t> data;  // move, depth, date, move_depth, min_depth, max_depth
};

static_assert(sizeof(trans_slot_t) == 16, "transposition entries must stay 16 bytes");

// The table record; the engine has one, Trans.
struct trans {
    trans_slot_t* table;
    uint64_t size; // power of two plus 3, so the last cluster needs no bounds test
    uint64_t mask;
    int date;
    int age[16];
};

// Whether the search reads and fills the table ("hashon"/"hashoff"); may change
// during a search.
extern std::atomic<int> UseTrans;

extern trans Trans;

// The largest "Hash", in megabytes.
constexpr int TransMaxMegabytes = 65536;

// No memory yet; date 0.
void trans_init(trans* tt);
// Allocates the table from option "Hash" (megabytes) and clears it; a size
// that cannot be had falls back to the default one.
void trans_alloc(trans* tt);
// A table of the size "Hash" asks, cleared; false when that memory cannot be
// had, the old table kept as it was.
bool trans_resize(trans* tt);
// Releases the array.
void trans_free(trans* tt);
// Date 0 and every entry cleared.
void trans_clear(trans* tt);
// Next search date, modulo 16.
void trans_inc_date(trans* tt);
// Stores what a search found; min -30000 / max +30000 mean no such bound.
// True when the store claimed an entry not yet counted for the current date
// (the basis of the fill figure, counted by each search thread for itself).
bool trans_store(trans* tt, uint64_t key, int move, int depth, int min_value, int max_value);
// True and the outputs filled when the key is present.
bool trans_retrieve(trans* tt, uint64_t key, int* move, int* min_depth, int* max_depth,
                    int* min_value, int* max_value);
// Sends "info hashfull" for this many entries claimed under the current date.
void trans_stats(const trans* tt, int64_t used);

// The entry at an index, as the search would read it (for tests).
entry_t trans_entry(const trans* tt, uint64_t index);
// Number of bytes trans_alloc takes for a "Hash" value in megabytes.
uint64_t trans_byte_size(int64_t megabytes);

} // namespace engine
