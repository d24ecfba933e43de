// SPDX-License-Identifier: GPL-3.0-or-later
// The pipes and threads that join the program's three components.
#pragma once

#include <pthread.h>

// Each pipe: element 0 the read end, element 1 the write end.
extern int pipefd_f2a[2]; // front end -> adapter (xboard lines)
extern int pipefd_a2f[2]; // adapter -> front end (xboard lines)
extern int pipefd_a2e[2]; // adapter, or the main thread in UCI mode -> engine (UCI lines)
extern int pipefd_e2a[2]; // engine -> adapter, or the main thread in UCI mode (UCI lines)

extern pthread_t engine_thread;
extern pthread_t adapter_thread;

// Creates the engine's two pipes and starts the engine thread; does not wait.
void InitEngine();

// The engine thread's body; never returns.
void* engine_func(void* arg);

// Creates the front end's two pipes, starts the adapter thread and returns once
// the adapter has finished its start-up (configuration, UCI handshake, book).
void InitAdapter();

// The adapter thread's body: starts the engine, then runs the adapter; never returns.
void* adapter_func(void* arg);
