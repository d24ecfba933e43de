// SPDX-License-Identifier: GPL-3.0-or-later
// The search threads.
#include "pool.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "material.h"
#include "pawn.h"

namespace engine {

namespace {

// Runs one work function on a set of parked helper threads, each with its own search record.
// pool_start() publishes the work, the busy count and a new generation under the mutex and wakes
// the helpers; they search unlocked and count themselves out, and pool_stop() raises the stop flag
// and waits until none is busy. The main record has no thread here, as its search runs on the
// caller's side. The helper list is changed without the lock, so resizing, starting and stopping
// belong to one controlling thread.
struct helper_t {
    search_thread_t* record;
    std::thread thread;
    bool quit;     // under the pool's lock: leave the loop
    uint64_t seen; // under the pool's lock: the last search it was woken for
};

// Made once and never destroyed: a "quit" ends the process while helpers may
// still be searching or parked on the condition.
struct pool_t {
    search_thread_t* main = nullptr;
    helper_t* helper[ThreadMax] = {};
    int helper_count = 0;

    std::mutex mutex;
    std::condition_variable wake; // a new search, or a helper told to quit
    std::condition_variable idle; // a helper finished its search
    uint64_t generation = 0;      // searches started so far
    int busy = 0;                 // helpers inside the current search
    void (*work)(search_thread_t*) = nullptr;
    std::atomic<bool> stopping{false};
};

pool_t* Pool = nullptr;

// Creation is not locked, so the first call must come before a second thread can make one.
pool_t* pool() {
    if (Pool == nullptr) Pool = new pool_t;
    return Pool;
}

search_thread_t* record_new(int id) {
    auto* t = new search_thread_t;
    t->id = id;
    t->current.node_count.store(0, std::memory_order_relaxed);
    t->current.trans_used.store(0, std::memory_order_relaxed);
    t->current.total_nodes = 0;
    t->current.max_ply = 0;
    t->current.time = t->current.speed = t->current.cpu = 0.0;
    my_timer_reset(&t->current.timer);
    t->check_countdown = t->check_interval = 1;
    t->depth_done = 0;
    sort_clear(&t->history);
    // The alloc functions must find null pointers here, as pawn_table_alloc() allocates only when
    // entry is null.
    t->eval.pawn.entry = nullptr;
    t->eval.material.entry = nullptr;
    pawn_table_alloc(&t->eval.pawn);
    material_table_alloc(&t->eval.material);
    return t;
}

void helper_loop(pool_t* p, helper_t* h) {
    std::unique_lock<std::mutex> lock(p->mutex);
    for (;;) {
        // Comparing generations means a start signalled before this wait is still noticed, and a
        // spurious wake-up goes back to sleep.
        p->wake.wait(lock, [&] { return h->quit || p->generation != h->seen; });
        if (h->quit) return;
        h->seen = p->generation;
        void (*work)(search_thread_t*) = p->work;
        // The search runs without the mutex, so helpers work in parallel and pool_stop() can take
        // the lock to wait.
        lock.unlock();
        work(h->record);
        lock.lock();
        // The last helper to finish releases pool_stop().
        if (--p->busy == 0) p->idle.notify_all();
    }
}

} // namespace

search_thread_t* search_main() {
    pool_t* p = pool();
    if (p->main == nullptr) p->main = record_new(0);
    return p->main;
}

int pool_size() {
    return 1 + pool()->helper_count;
}

// The index must be below pool_size(); helper i is stored at i - 1.
search_thread_t* pool_thread(int index) {
    if (index == 0) return search_main();
    return pool()->helper[index - 1]->record;
}

// Call this between searches: a helper that sees quit leaves without lowering busy, and join()
// would wait for a running search to end.
bool pool_resize(int count) {
    pool_t* p = pool();
    search_main();
    count = std::clamp(count, 1, ThreadMax);
    const int helpers = count - 1;

    // Removing from the end keeps each remaining id equal to its index in pool_thread().
    while (p->helper_count > helpers) {
        helper_t* h = p->helper[p->helper_count - 1];
        {
            // Setting quit under the lock keeps it from slipping in between a helper's test and
            // its sleep, where the wake-up would be lost.
            std::lock_guard<std::mutex> lock(p->mutex);
            h->quit = true;
        }
        p->wake.notify_all();
        // The thread must have ended before the record it works on is freed.
        h->thread.join();
        pawn_table_free(&h->record->eval.pawn);
        material_table_free(&h->record->eval.material);
        delete h->record;
        delete h;
        p->helper[--p->helper_count] = nullptr;
    }

    while (p->helper_count < helpers) {
        auto* h = new helper_t;
        h->record = record_new(p->helper_count + 1);
        h->quit = false;
        // Counted from now, not from when the thread first runs: a search started
        // before that must still wake it.
        h->seen = p->generation;
        try {
            h->thread = std::thread(helper_loop, p, h);
        } catch (const std::system_error&) {
            // If the system refuses a thread, only this helper is undone. Those already added stay
            // usable, so the pool may end up smaller than asked for.
            pawn_table_free(&h->record->eval.pawn);
            material_table_free(&h->record->eval.material);
            delete h->record;
            delete h;
            return false;
        }
        p->helper[p->helper_count++] = h;
    }
    return true;
}

void pool_start(void (*work)(search_thread_t* thread)) {
    pool_t* p = pool();
    if (p->helper_count == 0) return;
    {
        std::lock_guard<std::mutex> lock(p->mutex);
        // Cleared before the helpers wake, or they would take the previous stop as meant for the
        // new search.
        p->stopping.store(false, std::memory_order_relaxed);
        p->work = work;
        // All helpers count as busy from the start, so a pool_stop() right after this also waits
        // for those that have not woken yet.
        p->busy = p->helper_count;
        p->generation++;
    }
    p->wake.notify_all();
}

void pool_stop() {
    pool_t* p = pool();
    if (p->helper_count == 0) return;
    // Only a request: the work function has to poll pool_stopping() to end early, otherwise the
    // wait below lasts until it returns by itself.
    p->stopping.store(true, std::memory_order_relaxed);
    std::unique_lock<std::mutex> lock(p->mutex);
    p->idle.wait(lock, [&] { return p->busy == 0; });
}

bool pool_stopping() {
    return pool()->stopping.load(std::memory_order_relaxed);
}

// While helpers are searching the sum is a snapshot, since each counter is read at a slightly
// different moment.
int64_t pool_node_count() {
    pool_t* p = pool();
    int64_t nodes = search_main()->current.node_count.load(std::memory_order_relaxed);
    for (int i = 0; i < p->helper_count; i++)
        nodes += p->helper[i]->record->current.node_count.load(std::memory_order_relaxed);
    return nodes;
}

int64_t pool_trans_used() {
    pool_t* p = pool();
    int64_t used = search_main()->current.trans_used.load(std::memory_order_relaxed);
    for (int i = 0; i < p->helper_count; i++)
        used += p->helper[i]->record->current.trans_used.load(std::memory_order_relaxed);
    return used;
}

void pool_trans_used_reset() {
    for (int i = 0; i < pool_size(); i++)
        pool_thread(i)->current.trans_used.store(0, std::memory_order_relaxed);
}

// The tables exist already, so the alloc calls only empty them. They have no lock, so no search
// may be running.
void pool_clear_caches() {
    for (int i = 0; i < pool_size(); i++) {
        search_thread_t* t = pool_thread(i);
        pawn_table_alloc(&t->eval.pawn);
        material_table_alloc(&t->eval.material);
    }
}

} // namespace engine
