// SPDX-License-Identifier: GPL-3.0-or-later
// Scratch files of the fuzz targets whose inputs are files: one folder per
// process under the system's temporary folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// A path in this process's scratch folder (made on first use).
std::string scratch_path(const char* name);

// Removes the files in this process's scratch folder, so that each input
// starts from the same folder.
void clear_scratch();

// Writes the bytes to the file, replacing it.
void write_file(const std::string& path, const uint8_t* data, size_t size);

// Standard output goes to /dev/null: the code under test reports on it.
void silence_stdout();

} // namespace fuzz
