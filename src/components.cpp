// The pipes and threads that join the program's three components.
#include "components.h"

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
