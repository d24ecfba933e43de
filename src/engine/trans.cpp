// SPDX-License-Identifier: GPL-3.0-or-later
// Transposition table.
#include "trans.h"

#include <cstdlib>

#include "option.h"
#include "protocol.h"
#include "util.h"

namespace engine {

// Remembers search results in one table that all search threads share. The low half of a position
// key picks the first of four neighbouring slots and the high half is the lock that identifies the
// position within them. Stores, lookups and clearing all pass through slot_read and slot_write,
// which turn an entry into two atomic words and back. The current date, advanced by
// trans_inc_date, marks entries as fresh, and trans_store gives up stale ones first. The table
// pointer, mask and date are plain fields, so resizing, freeing, clearing or changing the date
// must not overlap with stores or lookups.
std::atomic<int> UseTrans{1};
trans Trans;

static constexpr int DepthNone = -128;
static constexpr int ValueNoLower = -30000;
static constexpr int ValueNoUpper = +30000;
static constexpr int ClusterSize = 4;
static constexpr int64_t DefaultMegabytes = 16;

// Relaxed order is enough: the lock check, not the order of the words, tells a
// whole entry from a torn one.
static constexpr std::memory_order Relaxed = std::memory_order_relaxed;

// Going through uint8_t keeps a negative depth from sign-extending over the fields above it: -128
// becomes 0x80 in its own byte.
static uint64_t byte8(int value, int shift) {
    return uint64_t(uint8_t(value)) << shift;
}

static uint64_t pack_data(const entry_t& e) {
    return uint64_t(e.move) | byte8(e.depth, 16) | byte8(e.date, 24) | byte8(e.move_depth, 32) |
           byte8(e.min_depth, 40) | byte8(e.max_depth, 48);
}

static uint32_t values_of(const entry_t& e) {
    return uint32_t(uint16_t(e.min_value)) | (uint32_t(uint16_t(e.max_value)) << 16);
}

// Both halves of data enter the result, so pairing a check word with another write's data changes
// the lock that slot_read recovers, unless the two folds happen to agree.
static uint32_t fold(uint64_t data, uint32_t values) {
    return uint32_t(data) ^ uint32_t(data >> 32) ^ values;
}

static void slot_write(trans_slot_t* slot, const entry_t& e) {
    const uint64_t data = pack_data(e);
    const uint32_t values = values_of(e);
    const uint32_t check = e.lock ^ fold(data, values);
    slot->data.store(data, Relaxed);
    slot->check.store((uint64_t(check) << 32) | values, Relaxed);
}

// The entry as stored; its lock is what the check gives back, so a torn entry
// shows a lock no position asks for.
static entry_t slot_read(const trans_slot_t* slot) {
    const uint64_t check = slot->check.load(Relaxed);
    const uint64_t data = slot->data.load(Relaxed);
    const uint32_t values = uint32_t(check);
    entry_t e;
    e.lock = uint32_t(check >> 32) ^ fold(data, values);
    e.move = uint16_t(data);
    e.depth = int8_t(uint8_t(data >> 16));
    e.date = uint8_t(data >> 24);
    e.move_depth = int8_t(uint8_t(data >> 32));
    e.min_depth = int8_t(uint8_t(data >> 40));
    e.max_depth = int8_t(uint8_t(data >> 48));
    e.min_value = int16_t(uint16_t(values));
    e.max_value = int16_t(uint16_t(values >> 16));
    return e;
}

// Ages wrap with the dates: at date 2, an entry dated 1 has age 1 and one dated 15 has age 3.
// Tabulated here so that trans_store needs no wrap test.
static void trans_set_date(trans* tt, int date) {
    tt->date = date;
    for (int d = 0; d < 16; d++) {
        int age = date - d;
        if (age < 0) age += 16;
        tt->age[d] = age;
    }
}

// An entry that holds nothing. Its values mean "no bound" and its depths are the lowest an int8_t
// can hold, so a key whose upper half is 0 matches it yet learns nothing.
static entry_t cleared_entry(int date) {
    entry_t e;
    e.lock = 0;
    e.move = 0;
    e.depth = DepthNone;
    e.date = static_cast<uint8_t>(date);
    e.move_depth = DepthNone;
    e.min_depth = DepthNone;
    e.max_depth = DepthNone;
    e.min_value = ValueNoLower;
    e.max_value = ValueNoUpper;
    return e;
}

// The null pointer matters: trans_take frees whatever the record holds. Until trans_alloc has run
// there is no slot to store to or read from.
void trans_init(trans* tt) {
    tt->table = nullptr;
    tt->size = 0;
    tt->mask = 0;
    trans_set_date(tt, 0);
    trans_clear(tt);
}

// Rounds down to a power of two, which the index mask depends on: 100 megabytes give 64.
uint64_t trans_byte_size(int64_t megabytes) {
    // Values beyond the advertised range are held to it; 0..3 fall back to the default.
    if (megabytes < 4) megabytes = DefaultMegabytes;
    // The largest size makes 2^32 positions of 16 bytes, exactly what the 32-bit index in
    // cluster_of can reach.
    if (megabytes > TransMaxMegabytes) megabytes = TransMaxMegabytes;
    const uint64_t bytes = static_cast<uint64_t>(megabytes) << 20;
    uint64_t power = 1;
    while (power * 2 <= bytes) power *= 2;
    return power;
}

// A table of this many bytes of cluster starts in place of the old one; false,
// the old one kept, when the memory cannot be had.
static bool trans_take(trans* tt, uint64_t bytes) {
    const uint64_t positions = bytes / sizeof(trans_slot_t);
    // For 16 megabytes: 1048576 positions, mask 1048575 and 1048579 slots, so the last cluster
    // covers slots 1048575 to 1048578.
    const uint64_t size = positions + (ClusterSize - 1);
    // Allocated before the old table is freed, so a failure loses nothing, but both tables exist
    // for a moment.
    void* table = std::malloc(static_cast<size_t>(size) * sizeof(trans_slot_t));
    if (table == nullptr) return false;
    my_free(tt->table);
    tt->table = static_cast<trans_slot_t*>(table);
    tt->size = size;
    tt->mask = positions - 1;
    trans_clear(tt);
    return true;
}

// Text with no leading number converts to 0 and so also gives the default size.
static uint64_t hash_option_bytes() {
    // The text as set, not the value held to the advertised range: 0 to 3 mean the default size.
    return trans_byte_size(my_atoll(option_get_string("Hash")));
}

void trans_alloc(trans* tt) {
    if (trans_take(tt, hash_option_bytes())) return;
    if (!trans_take(tt, trans_byte_size(DefaultMegabytes)))
        my_fatal("trans_alloc(): malloc(): out of memory\n");
}

bool trans_resize(trans* tt) {
    return trans_take(tt, hash_option_bytes());
}

void trans_free(trans* tt) {
    my_free(tt->table);
    tt->table = nullptr;
    tt->size = 0;
    tt->mask = 0;
}

// Filling with zero bytes would not do: depths and bounds would then read as real zeros.
void trans_clear(trans* tt) {
    trans_set_date(tt, 0);
    const entry_t cleared = cleared_entry(tt->date);
    for (uint64_t i = 0; i < tt->size; i++) slot_write(&tt->table[i], cleared);
}

void trans_inc_date(trans* tt) {
    trans_set_date(tt, (tt->date + 1) % 16);
}

// Clusters may start at any position, so neighbouring ones overlap. The index uses only the low 32
// key bits and shares none with the lock.
static trans_slot_t* cluster_of(const trans* tt, uint64_t key) {
    return tt->table + (static_cast<uint32_t>(key) & tt->mask);
}

bool trans_store(trans* tt, uint64_t key, int move, int depth, int min_value, int max_value) {
    const uint32_t lock = static_cast<uint32_t>(key >> 32);
    trans_slot_t* cluster = cluster_of(tt, key);
    bool claimed = false;

    entry_t entries[ClusterSize];
    for (int i = 0; i < ClusterSize; i++) {
        entry_t& entry = entries[i];
        entry = slot_read(&cluster[i]);
        if (entry.lock != lock) continue;
        if (entry.date != tt->date) {
            claimed = true;
            entry.date = static_cast<uint8_t>(tt->date);
        }
        // The move and each bound carry their own depth, so one entry can combine several
        // searches. With min_depth 8 and no upper bound, a store at depth 5 leaves the lower bound
        // alone but can still add an upper one. At equal depth the newer result wins.
        if (depth > entry.depth) entry.depth = static_cast<int8_t>(depth);
        if (move != 0 && depth >= entry.move_depth) {
            entry.move_depth = static_cast<int8_t>(depth);
            entry.move = static_cast<uint16_t>(move);
        }
        if (min_value > ValueNoLower && depth >= entry.min_depth) {
            entry.min_depth = static_cast<int8_t>(depth);
            entry.min_value = static_cast<int16_t>(min_value);
        }
        if (max_value < ValueNoUpper && depth >= entry.max_depth) {
            entry.max_depth = static_cast<int8_t>(depth);
            entry.max_value = static_cast<int16_t>(max_value);
        }
        slot_write(&cluster[i], entry);
        return claimed;
    }

    // Older searches go first, then the shallowest entry of the same age.
    int victim = 0;
    int best_score = -(1 << 30);
    for (int i = 0; i < ClusterSize; i++) {
        // Depths span less than 256, so age decides first: age 1 at depth 127 scores 129, above
        // age 0 at depth -128 with 128.
        const int score = tt->age[entries[i].date & 15] * 256 - entries[i].depth;
        if (score > best_score) {
            best_score = score;
            victim = i;
        }
    }

    // Replacing an entry of the current date leaves the number of current entries unchanged, so it
    // is not a claim.
    claimed = entries[victim].date != tt->date;
    entry_t e;
    e.lock = lock;
    e.date = static_cast<uint8_t>(tt->date);
    e.depth = static_cast<int8_t>(depth);
    // Without a move the depth stays at DepthNone, so a later move of any depth is accepted.
    e.move_depth = static_cast<int8_t>(move != 0 ? depth : DepthNone);
    e.move = static_cast<uint16_t>(move);
    e.min_depth = static_cast<int8_t>(min_value > ValueNoLower ? depth : DepthNone);
    e.max_depth = static_cast<int8_t>(max_value < ValueNoUpper ? depth : DepthNone);
    e.min_value = static_cast<int16_t>(min_value);
    e.max_value = static_cast<int16_t>(max_value);
    slot_write(&cluster[victim], e);
    return claimed;
}

// On a miss the outputs are left untouched. On a hit a bound may still be absent, shown by its
// depth of -128.
bool trans_retrieve(trans* tt, uint64_t key, int* move, int* min_depth, int* max_depth,
                    int* min_value, int* max_value) {
    const uint32_t lock = static_cast<uint32_t>(key >> 32);
    trans_slot_t* cluster = cluster_of(tt, key);

    for (int i = 0; i < ClusterSize; i++) {
        entry_t entry = slot_read(&cluster[i]);
        if (entry.lock != lock) continue;
        // Touching an old entry makes it current, so it is not replaced as stale.
        if (entry.date != tt->date) {
            entry.date = static_cast<uint8_t>(tt->date);
            slot_write(&cluster[i], entry);
        }
        *move = entry.move;
        *min_depth = entry.min_depth;
        *max_depth = entry.max_depth;
        *min_value = entry.min_value;
        *max_value = entry.max_value;
        return true;
    }
    return false;
}

// The index must be below tt->size; it is not checked.
entry_t trans_entry(const trans* tt, uint64_t index) {
    return slot_read(&tt->table[index]);
}

// The figure is in thousandths: 524288 claimed entries of a 16-megabyte table give 500.
void trans_stats(const trans* tt, int64_t used) {
    double full = tt->size == 0 ? 0.0 : double(used) / double(tt->size) * 1000.0;
    // Two threads claiming one entry at once both count it.
    if (full > 1000.0) full = 1000.0;
    send("info hashfull %.0f", full);
}

} // namespace engine
