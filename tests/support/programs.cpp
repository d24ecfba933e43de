// SPDX-License-Identifier: GPL-3.0-or-later
// Installed programs for tests.
#include "programs.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace zz_test {

// Tries each folder of the search path in order, with two fixed folders added at the end, and
// returns the first match.
std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    dirs += ":/usr/games:/usr/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        // Empty path elements are skipped, as when PATH is unset.
        if (end > start) {
            const std::string candidate = dirs.substr(start, end - start) + "/" + name;
            struct stat st;
            // Folders can be executable too, hence the test for a regular file.
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return "";
}

} // namespace zz_test
