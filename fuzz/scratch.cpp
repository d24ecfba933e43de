// SPDX-License-Identifier: GPL-3.0-or-later
// Scratch files of the fuzz targets.
#include "scratch.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzz {

std::string scratch_path(const char* name) {
    static std::string folder;
    if (folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        folder =
            std::string(tmp != nullptr ? tmp : "/tmp") + "/zz_fuzz_" + std::to_string(getpid());
        mkdir(folder.c_str(), 0700);
    }
    return folder + "/" + name;
}

void write_file(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
}

void silence_stdout() {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

} // namespace fuzz
