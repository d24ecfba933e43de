// SPDX-License-Identifier: GPL-3.0-or-later
// Readiness test on the engine's input.
#include "posix.h"

#include "protocol.h"
#include "util.h"

#include <cerrno>
#include <cstring>
#include <sys/select.h>

namespace engine {

bool input_available() {
    return input_wait(0.0);
}

bool input_wait(double seconds) {
    int fd = fileno(pipefd_a2e_0_stream);
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    if (seconds < 0.0) seconds = 0.0;
    const long micro = static_cast<long>(seconds * 1e6);
    struct timeval timeout = {micro / 1000000, micro % 1000000};
    int ready = select(fd + 1, &set, nullptr, nullptr, &timeout);
    if (ready == -1) {
        // A signal during the poll just means nothing has been seen yet.
        if (errno == EINTR) return false;
        my_fatal("input_available(): select(): %s\n", std::strerror(errno));
    }
    return ready > 0 && FD_ISSET(fd, &set);
}

} // namespace engine
