// SPDX-License-Identifier: GPL-3.0-or-later
// Transposition table.
#include "trans.h"

#include "option.h"
#include "protocol.h"
#include "util.h"

namespace engine {

int UseTrans = 1;
trans Trans;

static constexpr int DepthNone = -128;
static constexpr int ValueNoLower = -30000;
static constexpr int ValueNoUpper = +30000;
static constexpr int ClusterSize = 4;

static void trans_set_date(trans* tt, int date) {
    tt->date = date;
    for (int d = 0; d < 16; d++) {
        int age = date - d;
        if (age < 0) age += 16;
        tt->age[d] = age;
    }
    tt->used = 0;
}

static void clear_entry(entry_t* entry, int date) {
    entry->lock = 0;
    entry->move = 0;
    entry->depth = DepthNone;
    entry->date = static_cast<uint8_t>(date);
    entry->move_depth = DepthNone;
    entry->reserved = 0;
    entry->min_depth = DepthNone;
    entry->max_depth = DepthNone;
    entry->min_value = ValueNoLower;
    entry->max_value = ValueNoUpper;
}

void trans_init(trans* tt) {
    tt->table = nullptr;
    tt->size = 0;
    tt->mask = 0;
    trans_set_date(tt, 0);
    trans_clear(tt);
}

uint64_t trans_byte_size(int64_t megabytes) {
    // Values beyond the advertised range are held to it; 0..3 fall back to the default.
    if (megabytes < 4) megabytes = 16;
    if (megabytes > 1024) megabytes = 1024;
    const uint64_t bytes = static_cast<uint64_t>(megabytes) << 20;
    uint64_t power = 1;
    while (power * 2 <= bytes) power *= 2;
    return power;
}

void trans_alloc(trans* tt) {
    // The text as set, not the value held to the advertised range: 0 to 3 mean the default size.
    const uint64_t positions =
        trans_byte_size(my_atoll(option_get_string("Hash"))) / sizeof(entry_t);
    tt->size = static_cast<uint32_t>(positions + (ClusterSize - 1));
    tt->mask = static_cast<uint32_t>(positions - 1);
    tt->table = static_cast<entry_t*>(my_malloc(static_cast<size_t>(tt->size) * sizeof(entry_t)));
    trans_clear(tt);
}

void trans_free(trans* tt) {
    my_free(tt->table);
    tt->table = nullptr;
    tt->size = 0;
    tt->mask = 0;
}

void trans_clear(trans* tt) {
    trans_set_date(tt, 0);
    entry_t cleared;
    clear_entry(&cleared, tt->date);
    for (uint32_t i = 0; i < tt->size; i++) tt->table[i] = cleared;
}

void trans_inc_date(trans* tt) {
    trans_set_date(tt, (tt->date + 1) % 16);
}

void trans_store(trans* tt, uint64_t key, int move, int depth, int min_value, int max_value) {
    const uint32_t lock = static_cast<uint32_t>(key >> 32);
    entry_t* cluster = tt->table + (static_cast<uint32_t>(key) & tt->mask);

    for (int i = 0; i < ClusterSize; i++) {
        entry_t* entry = &cluster[i];
        if (entry->lock != lock) continue;
        if (entry->date != tt->date) {
            tt->used++;
            entry->date = static_cast<uint8_t>(tt->date);
        }
        if (depth > entry->depth) entry->depth = static_cast<int8_t>(depth);
        if (move != 0 && depth >= entry->move_depth) {
            entry->move_depth = static_cast<int8_t>(depth);
            entry->move = static_cast<uint16_t>(move);
        }
        if (min_value > ValueNoLower && depth >= entry->min_depth) {
            entry->min_depth = static_cast<int8_t>(depth);
            entry->min_value = static_cast<int16_t>(min_value);
        }
        if (max_value < ValueNoUpper && depth >= entry->max_depth) {
            entry->max_depth = static_cast<int8_t>(depth);
            entry->max_value = static_cast<int16_t>(max_value);
        }
        return;
    }

    // Older searches go first, then the shallowest entry of the same age.
    entry_t* victim = &cluster[0];
    int best_score = -(1 << 30);
    for (int i = 0; i < ClusterSize; i++) {
        entry_t* entry = &cluster[i];
        const int score = tt->age[entry->date] * 256 - entry->depth;
        if (score > best_score) {
            best_score = score;
            victim = entry;
        }
    }

    if (victim->date != tt->date) tt->used++;
    victim->lock = lock;
    victim->date = static_cast<uint8_t>(tt->date);
    victim->depth = static_cast<int8_t>(depth);
    victim->move_depth = static_cast<int8_t>(move != 0 ? depth : DepthNone);
    victim->move = static_cast<uint16_t>(move);
    victim->reserved = 0;
    victim->min_depth = static_cast<int8_t>(min_value > ValueNoLower ? depth : DepthNone);
    victim->max_depth = static_cast<int8_t>(max_value < ValueNoUpper ? depth : DepthNone);
    victim->min_value = static_cast<int16_t>(min_value);
    victim->max_value = static_cast<int16_t>(max_value);
}

bool trans_retrieve(trans* tt, uint64_t key, int* move, int* min_depth, int* max_depth,
                    int* min_value, int* max_value) {
    const uint32_t lock = static_cast<uint32_t>(key >> 32);
    entry_t* cluster = tt->table + (static_cast<uint32_t>(key) & tt->mask);

    for (int i = 0; i < ClusterSize; i++) {
        entry_t* entry = &cluster[i];
        if (entry->lock != lock) continue;
        // Touching an old entry makes it current, so it is not replaced as stale.
        if (entry->date != tt->date) entry->date = static_cast<uint8_t>(tt->date);
        *move = entry->move;
        *min_depth = entry->min_depth;
        *max_depth = entry->max_depth;
        *min_value = entry->min_value;
        *max_value = entry->max_value;
        return true;
    }
    return false;
}

void trans_stats(const trans* tt) {
    const double full = tt->size == 0 ? 0.0 : double(tt->used) / double(tt->size) * 1000.0;
    send("info hashfull %.0f", full);
}

} // namespace engine
