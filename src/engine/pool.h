// SPDX-License-Identifier: GPL-3.0-or-later
// The search threads: the pool owns one record per thread, starts the helper
// threads once and parks them between searches, wakes them for a search and
// sums their counters.
#pragma once

#include <cstdint>

#include "search.h"

namespace engine {

// The largest "Threads".
constexpr int ThreadMax = 256;

// The main thread's record (thread 0, the engine thread itself); made on first use.
search_thread_t* search_main();

// Number of search threads, the main one included.
int pool_size();
search_thread_t* pool_thread(int index);
// Between searches: starts or ends helper threads so that count threads search
// (held to 1..ThreadMax). False, with fewer threads, when a thread cannot be started.
bool pool_resize(int count);

// Wakes every helper to run work on its own record; returns at once.
void pool_start(void (*work)(search_thread_t* thread));
// Tells the helpers to leave their search and waits until all are parked.
void pool_stop();
// True once pool_stop has been called for the running search.
bool pool_stopping();

// Sums over every thread.
int64_t pool_node_count();
int64_t pool_trans_used();
// A new table date (or a cleared table): no entry is claimed under it yet.
void pool_trans_used_reset();
// Empties every thread's evaluation caches (after a change of the evaluation weights).
void pool_clear_caches();

} // namespace engine
