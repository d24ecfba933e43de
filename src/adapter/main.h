// SPDX-License-Identifier: GPL-3.0-or-later
// Entry of the protocol adapter: start-up, configuration, then the command loop.
#pragma once

#include <pthread.h>

namespace adapter {

// The start handshake with the program's main thread.
extern pthread_mutex_t adapter_init_mutex;
extern pthread_cond_t adapter_init_cond;
// True once the start-up is done (set under the mutex before the signal), so the
// waiting thread can tell the signal from a spurious wake-up.
extern bool adapter_init_done;

// The hash size last given to the engine, in megabytes.
extern int HashSize;
// The number of search threads last given to the engine.
extern int CoreCount;

// The adapter thread's whole life; does not return.
int main_adapter(int argc, char* argv[]);

// Fills the adapter's fixed tables and its options' defaults: what main_adapter does
// first, and all the annotator needs of the adapter's board and notation code.
void adapter_tables_init();

} // namespace adapter
