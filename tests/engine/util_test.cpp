// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's toolbox: line input, strings, conversions, random numbers and timers.
#include "engine/util.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

FILE* stream_of(const std::string& text) {
    FILE* f = std::tmpfile();
    if (f == nullptr) return nullptr;
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    return f;
}

std::vector<std::string> read_lines(const std::string& text, int size) {
    FILE* f = stream_of(text);
    EXPECT_NE(f, nullptr);
    std::vector<std::string> lines;
    std::vector<char> buffer(static_cast<size_t>(size));
    while (engine::my_file_read_line(f, buffer.data(), size)) {
        EXPECT_LT(std::strlen(buffer.data()), static_cast<size_t>(size));
        lines.emplace_back(buffer.data());
    }
    std::fclose(f);
    return lines;
}

} // namespace

TEST(EngineUtil, ReadLineCutsAtNewlineAndDropsOverlongTails) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(read_lines("uci\nisready\n", 64), (Lines{"uci", "isready"}));
    EXPECT_EQ(read_lines("\n\nquit", 64), (Lines{"", "", "quit"}));
    EXPECT_EQ(read_lines("", 64), Lines{});
    // At most size-1 characters; the rest of that line is not a line of its own.
    EXPECT_EQ(read_lines("abcdefghij\nquit\n", 5), (Lines{"abcd", "quit"}));
    EXPECT_EQ(read_lines("abcd\nquit\n", 5), (Lines{"abcd", "quit"}));
    EXPECT_EQ(read_lines("abcdefgh", 5), (Lines{"abcd"}));
    EXPECT_EQ(read_lines("abc\nquit\n", 5), (Lines{"abc", "quit"}));
    // A zero byte inside a line ends its text but does not make the next line
    // look like the tail of an overlong one.
    EXPECT_EQ(read_lines(std::string("a\0b\nisready\n", 12), 64), (Lines{"a", "isready"}));
    EXPECT_EQ(read_lines(std::string("\0\nquit\n", 7), 5), (Lines{"", "quit"}));
    // CR LF endings count as line ends; a carriage return elsewhere stays.
    EXPECT_EQ(read_lines("uci\r\nisready\r\n\r\n", 64), (Lines{"uci", "isready", ""}));
    EXPECT_EQ(read_lines("a\rb\n", 64), (Lines{"a\rb"}));
}

TEST(EngineUtil, StringHelpers) {
    EXPECT_TRUE(engine::my_string_equal("Hash", "hASH"));
    EXPECT_TRUE(engine::my_string_equal("", ""));
    EXPECT_FALSE(engine::my_string_equal("Hash", "Has"));
    EXPECT_FALSE(engine::my_string_equal("Has", "Hash"));
    EXPECT_FALSE(engine::my_string_equal("Hash ", "Hash"));

    const char* slot = nullptr;
    engine::my_string_set(&slot, "first");
    EXPECT_STREQ(slot, "first");
    engine::my_string_set(&slot, slot); // replacing a text by itself
    EXPECT_STREQ(slot, "first");
    std::string text = "second";
    engine::my_string_set(&slot, text.c_str());
    EXPECT_NE(slot, text.c_str());
    EXPECT_STREQ(slot, "second");
    engine::my_free(const_cast<char*>(slot));

    char* copy = engine::my_strdup("abc");
    EXPECT_STREQ(copy, "abc");
    engine::my_free(copy);

    EXPECT_EQ(engine::my_atoll("123456789012"), 123456789012LL);
    EXPECT_EQ(engine::my_atoll("-42x"), -42);
    EXPECT_EQ(engine::my_atoll("x"), 0);
}

TEST(EngineUtil, FatalWritesMessageAndExitsWithOne) {
    EXPECT_EXIT(engine::my_fatal("book_open(): can't open file \"%s\": %s\n", "a.bin", "gone"),
                ::testing::ExitedWithCode(1),
                "^book_open\\(\\): can't open file \"a.bin\": gone\n$");
}

TEST(EngineUtil, RandomStaysInRange) {
    engine::my_random_init();
    for (int n : {1, 2, 3, 7, 100, 1 << 30}) {
        for (int i = 0; i < 2000; i++) {
            int r = engine::my_random(n);
            ASSERT_GE(r, 0);
            ASSERT_LT(r, n);
        }
    }
    // Small ranges reach every value.
    std::vector<int> seen(6, 0);
    for (int i = 0; i < 6000; i++) seen[static_cast<size_t>(engine::my_random(6))]++;
    for (int count : seen) EXPECT_GT(count, 0);
}

TEST(EngineUtil, TimersNeverGoBackwardsOrExceedFullLoad) {
    engine::my_timer_t t;
    engine::my_timer_reset(&t);
    EXPECT_EQ(engine::my_timer_elapsed_real(&t), 0.0);
    EXPECT_EQ(engine::my_timer_cpu_usage(&t), 0.0);

    engine::my_timer_start(&t);
    EXPECT_TRUE(t.running);
    double before = engine::my_timer_elapsed_real(&t);
    volatile double sink = 0;
    for (int i = 0; i < 3000000; i++) sink = sink + i * 0.5;
    double after = engine::my_timer_elapsed_real(&t);
    EXPECT_GE(before, 0.0);
    EXPECT_GE(after, before);
    double usage = engine::my_timer_cpu_usage(&t);
    EXPECT_GE(usage, 0.0);
    EXPECT_LE(usage, 1.0);

    engine::my_timer_stop(&t);
    EXPECT_FALSE(t.running);
    double stopped = engine::my_timer_elapsed_real(&t);
    EXPECT_GE(stopped, after);
    EXPECT_EQ(engine::my_timer_elapsed_real(&t), stopped); // a stopped timer stands still

    // A start time in the future (a clock step) never gives a negative span.
    engine::my_timer_reset(&t);
    t.running = true;
    t.start_real = engine::now_real() + 1000.0;
    t.start_cpu = engine::now_cpu() + 1000.0;
    EXPECT_EQ(engine::my_timer_elapsed_real(&t), 0.0);
    EXPECT_EQ(engine::my_timer_cpu_usage(&t), 0.0);

    // The load of a stopped timer: CPU over real time, held to 0..1.
    struct LoadCase {
        double real, cpu, usage;
    };
    for (const LoadCase& c :
         {LoadCase{2.0, 1.0, 0.5}, LoadCase{4.0, 3.0, 0.75}, LoadCase{1.0, 3.0, 1.0},
          LoadCase{0.0, 1.0, 0.0}, LoadCase{1.0, 0.0, 0.0}, LoadCase{-1.0, -2.0, 0.0}}) {
        SCOPED_TRACE(std::to_string(c.real) + " s real, " + std::to_string(c.cpu) + " s CPU");
        engine::my_timer_reset(&t);
        t.elapsed_real = c.real;
        t.elapsed_cpu = c.cpu;
        EXPECT_DOUBLE_EQ(engine::my_timer_cpu_usage(&t), c.usage);
        EXPECT_DOUBLE_EQ(engine::my_timer_elapsed_real(&t), c.real < 0 ? 0.0 : c.real);
    }

    EXPECT_GT(engine::now_real(), 1.0e9); // seconds since the epoch
    EXPECT_GE(engine::now_cpu(), 0.0);
}

TEST(EngineUtil, PackageDataDirectoryFromTheEnvironmentOrTheInstallPrefix) {
    setenv("ZERUZARIZ_PKGDATADIR", "/opt/zz books", 1);
    EXPECT_STREQ(engine::compute_pkgdatadir(), "/opt/zz books");
    unsetenv("ZERUZARIZ_PKGDATADIR");
    // The test program runs from the build folder: it finds the data built beside it.
    char built[PATH_MAX];
    ASSERT_NE(realpath(ZZ_BUILD_DIR "/share/zeruzariz", built), nullptr);
    EXPECT_STREQ(engine::compute_pkgdatadir(), built);
}
