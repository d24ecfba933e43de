// SPDX-License-Identifier: GPL-3.0-or-later
// Scratch files of the fuzz targets.
#include "scratch.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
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
    // An empty name gives the folder with a slash at its end, such as "/tmp/zz_fuzz_123/";
    // clear_scratch relies on that slash when it appends the entry names.
    return folder + "/" + name;
}

void clear_scratch() {
    const std::string folder = scratch_path("");
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string path = folder + entry->d_name;
        struct stat info;
        // lstat looks at the entry itself, so a symbolic link is removed as a link and its target
        // is left alone. Directories stay, "." and ".." among them.
        if (lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) unlink(path.c_str());
    }
    closedir(dir);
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
