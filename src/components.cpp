// SPDX-License-Identifier: GPL-3.0-or-later
// The pipes and threads that join the program's three components.
#include "components.h"

#include "adapter/main.h"
#include "engine/main.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int pipefd_f2a[2] = {-1, -1};
int pipefd_a2f[2] = {-1, -1};
int pipefd_a2e[2] = {-1, -1};
int pipefd_e2a[2] = {-1, -1};

pthread_t engine_thread;
pthread_t adapter_thread;

void InitEngine() {
    if (pipe(pipefd_a2e) == -1 || pipe(pipefd_e2a) == -1) {
        std::printf("Error while creating pipes.\n");
        std::exit(EXIT_FAILURE);
    }
    if (pthread_create(&engine_thread, nullptr, engine_func, nullptr) != 0) {
        std::printf("Error while starting the engine thread.\n");
        std::exit(EXIT_FAILURE);
    }
}

void* engine_func(void* arg) {
    (void)arg;
    engine::main_engine(0, nullptr);
}

void InitAdapter() {
    if (pipe(pipefd_f2a) == -1 || pipe(pipefd_a2f) == -1) {
        std::printf("Error while creating pipes.\n");
        std::exit(EXIT_FAILURE);
    }
    // The mutex and the condition are initialised statically by the adapter.
    // Held until the wait, so the adapter's signal cannot come before it.
    pthread_mutex_lock(&adapter::adapter_init_mutex);
    if (pthread_create(&adapter_thread, nullptr, adapter_func, nullptr) != 0) {
        std::printf("Error while starting the adapter thread.\n");
        std::exit(EXIT_FAILURE);
    }
    // The flag guards against a wake-up that is not the adapter's signal.
    while (!adapter::adapter_init_done) {
        pthread_cond_wait(&adapter::adapter_init_cond, &adapter::adapter_init_mutex);
    }
    pthread_mutex_unlock(&adapter::adapter_init_mutex);
}

void* adapter_func(void* arg) {
    (void)arg;
    InitEngine();
    adapter::main_adapter(0, nullptr);
    return nullptr;
}
