// SPDX-License-Identifier: GPL-3.0-or-later
// The tablebase module's own checks: which file names are tables, and which files
// are refused before the library may read them.
#include "engine/syzygy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace engine;

namespace {

TEST(EngineSyzygy, TableNames) {
    const struct {
        const char* name;
        bool table;
    } cases[] = {
        {"KBNvK.rtbw", true},    {"KBNvK.rtbz", true},      {"KvK.rtbw", false}, // no such table
        {"KQRBvKRN.rtbw", true}, {"KQRBNvKRN.rtbw", false},                      // 8 men
        {"kbnvk.rtbw", false},   {"KBNvK.rtbw.bak", false}, {"KBNvK.rtbx", false},
        {"KBNK.rtbw", false},    {"KBvNK.rtbw", false},     {"KBvKvK.rtbw", false},
        {"KXvK.rtbw", false},    {".rtbw", false},          {"", false},
        {"../KQvK.rtbw", false},
    };
    for (const auto& c : cases) EXPECT_EQ(syzygy_is_table_name(c.name), c.table) << c.name;
}

std::string scratch_file(const std::string& bytes) {
    char path[] = "/tmp/zz-syzygy-unit-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "";
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) path[0] = 0;
    close(fd);
    return path;
}

// Without the published files at hand, the checks that need none: the length the format
// allows and the magic bytes of each kind.
TEST(EngineSyzygy, FilesOfNoTableAreRefused) {
    const std::string wdl_magic("\x71\xe8\x23\x5d", 4), dtz_magic("\xd7\x66\x0c\xa5", 4);
    const struct {
        std::string bytes;
        const char* name;
        const char* fault; // null: accepted
    } cases[] = {
        {"", "KRPvKP.rtbw", "has a length no table has (cut short?)"},
        {wdl_magic + std::string(76, '\0'), "KRPvKP.rtbw", nullptr},
        {wdl_magic + std::string(75, '\0'), "KRPvKP.rtbw",
         "has a length no table has (cut short?)"},
        {wdl_magic + std::string(140, '\0'), "KRPvKP.rtbw", nullptr},
        {dtz_magic + std::string(76, '\0'), "KRPvKP.rtbw", "does not start as a table of its kind"},
        {dtz_magic + std::string(76, '\0'), "KRPvKP.rtbz", nullptr},
        // A known table: its published length and content.
        {wdl_magic + std::string(76, '\0'), "KQvK.rtbw",
         "has not the length of the published table"},
        {wdl_magic + std::string(268, '\0'), "KQvK.rtbw",
         "differs from the published table (damaged)"},
    };
    for (const auto& c : cases) {
        const std::string path = scratch_file(c.bytes);
        ASSERT_FALSE(path.empty());
        const char* fault = syzygy_file_fault(path.c_str(), c.name);
        EXPECT_EQ(fault == nullptr ? "" : fault, std::string(c.fault == nullptr ? "" : c.fault))
            << c.name << ", " << c.bytes.size() << " bytes";
        unlink(path.c_str());
    }
    EXPECT_STREQ(syzygy_file_fault("/no/such/file.rtbw", "KQvK.rtbw"), "cannot be read");
    EXPECT_STREQ(syzygy_file_fault("/tmp", "KQvK.rtbw"), "is no regular file");
}

} // namespace
