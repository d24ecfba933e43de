// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's toolbox: the log, fatal errors, timers, text lines and strings.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "adapter/posix.h"
#include "adapter/util.h"

using namespace adapter;

namespace {

// Reads the file by its path, apart from the stream that writes it. Tests call this while the log
// is still open, so each log call must have reached the file by the time it returns; text left in
// a buffer would be missed. The death tests depend on the same thing, because there a child
// process writes the log and the parent reads it.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A log file of its own for one test; logging is off again afterwards.
struct LogFixture : ::testing::Test {
    std::string path;
    void SetUp() override {
        // mkstemp writes the final name into this array, so it has to be a modifiable copy and not
        // a pointer to a literal.
        char name[] = "/tmp/zz_adapter_log_XXXXXX";
        int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        // Only the name is needed, since my_log_open opens the file itself.
        close(fd);
        path = name;
        util_init();
        my_log_open(path.c_str());
        ASSERT_NE(LogFile, nullptr);
    }
    void TearDown() override {
        // TearDown also runs when SetUp gave up early or a test left the log closed, and fclose
        // must not be given a null pointer.
        if (LogFile != nullptr) std::fclose(LogFile);
        LogFile = nullptr;
        std::remove(path.c_str());
    }
};

} // namespace

using AdapterUtilLog = LogFixture;

TEST_F(AdapterUtilLog, LinesAreAppendedAndFinishedTextIsNotReformatted) {
    my_log("KORBIDEX *** START ***\n");
    my_log("KORBIDEX INI file \"%s\"\n", "zeruzariz.ini");
    // my_log_text takes finished text. Were it used as a format, "%s" and "%n" would read
    // arguments that don't exist.
    my_log_text("KORBIDEX 100% %n%s as it stands\n");
    EXPECT_EQ(read_file(path), "KORBIDEX *** START ***\n"
                               "KORBIDEX INI file \"zeruzariz.ini\"\n"
                               "KORBIDEX 100% %n%s as it stands\n");
    // Opening again appends.
    std::fclose(LogFile);
    my_log_open(path.c_str());
    my_log("KORBIDEX again\n");
    // The compared line has 15 characters including its line end.
    EXPECT_EQ(read_file(path).substr(read_file(path).size() - 15), "KORBIDEX again\n");
}

TEST(AdapterUtil, LogOffWhenTheFileCannotBeOpened) {
    util_init();
    // The directory is missing, so opening fails. That leaves LogFile null and logging off, and is
    // no fatal error.
    my_log_open("/nonexistent-dir/adapter.log");
    EXPECT_EQ(LogFile, nullptr);
    my_log("KORBIDEX nothing happens\n"); // must not crash
}

using AdapterUtilDeathTest = LogFixture;

// EXPECT_EXIT runs the call in a child process and matches its exit status and error output. The
// log is then read here, since the child wrote to the same file.
TEST_F(AdapterUtilDeathTest, FatalErrorsEndWithStatusOneAndReachTheLog) {
    // The message's own text is data, never a format.
    EXPECT_EXIT(my_fatal("book_open(): can't open file \"%s\": %s\n", "%n%s.bin", "No such file"),
                ::testing::ExitedWithCode(1),
                "book_open\\(\\): can't open file \"%n%s.bin\": No such file");
    std::string log = read_file(path);
    EXPECT_NE(log.find("book_open(): can't open file \"%n%s.bin\": No such file\n"),
              std::string::npos);
    EXPECT_NE(log.find("KORBIDEX *** QUIT ***\n"), std::string::npos);
    // An ordinary fatal error goes through quit once, so the mark for a nested error must be
    // absent.
    EXPECT_EQ(log.find("RECURSIVE"), std::string::npos);
}

TEST_F(AdapterUtilDeathTest, AFatalErrorWhileQuittingIsReportedOnce) {
    // The engine part of quit fails in its turn: no second shutdown is tried.
    EXPECT_EXIT(
        {
            quit_set_engine_quit([] { my_fatal("engine_get(): lost\n"); });
            Init = true;
            my_fatal("first(): broken\n");
        },
        ::testing::ExitedWithCode(1), "first\\(\\): broken\nengine_get\\(\\): lost");
    // The order shows the path: the first error is logged, quit starts, its engine part fails, and
    // the nested error ends the process with status 1 instead of calling quit again.
    EXPECT_NE(read_file(path).find("first(): broken\nKORBIDEX *** QUIT ***\n"
                                   "engine_get(): lost\nKORBIDEX *** RECURSIVE ERROR ***\n"),
              std::string::npos)
        << read_file(path);
}

TEST_F(AdapterUtilDeathTest, QuitBeforeTheEngineLinkEndsWithStatusZero) {
    // Init false stands for a program that has no engine link yet, so quit has no engine to shut
    // down and ends normally.
    Init = false;
    EXPECT_EXIT(quit(), ::testing::ExitedWithCode(0), "");
    EXPECT_NE(read_file(path).find("KORBIDEX *** QUIT ***\n"), std::string::npos);
}

TEST(AdapterUtil, TimersAddOnlyRunningTime) {
    my_timer_t timer;
    my_timer_reset(&timer);
    // Stopping a timer that never ran changes nothing.
    my_timer_stop(&timer);
    EXPECT_EQ(timer.elapsed_real, 0.0);
    EXPECT_EQ(timer.elapsed_cpu, 0.0);
    EXPECT_FALSE(timer.running);
    EXPECT_EQ(my_timer_elapsed_real(&timer), 0.0);

    my_timer_start(&timer);
    EXPECT_TRUE(timer.running);
    // Reading a running timer doesn't stop it. The result may be 0 if the clock hasn't advanced.
    EXPECT_GE(my_timer_elapsed_real(&timer), 0.0);
    my_timer_stop(&timer);
    EXPECT_FALSE(timer.running);
    // The start time is cleared on stop, so a second stop has no old start to count from.
    EXPECT_EQ(timer.start_real, 0.0);
    double real = timer.elapsed_real, cpu = timer.elapsed_cpu;
    EXPECT_GE(real, 0.0);
    EXPECT_GE(cpu, 0.0);
    EXPECT_LT(real, 3600.0); // a time span, not a clock reading
    my_timer_stop(&timer);   // again: unchanged
    EXPECT_EQ(timer.elapsed_real, real);
    EXPECT_EQ(timer.elapsed_cpu, cpu);
    // Exact comparison is right here: a stopped timer returns the stored sum without looking at
    // the clock.
    EXPECT_EQ(my_timer_elapsed_real(&timer), real);

    // Stopped time keeps adding up across runs.
    my_timer_start(&timer);
    my_timer_stop(&timer);
    // The second run may be too short to measure, so the sum need only not shrink.
    EXPECT_GE(timer.elapsed_real, real);
    my_timer_reset(&timer);
    EXPECT_EQ(timer.elapsed_real, 0.0);
    EXPECT_GT(now_real(), 1.0e9); // seconds since 1970
}

TEST(AdapterUtil, FileLinesWithoutLineEnds) {
    FILE* file = std::tmpfile();
    std::fputs("first\r\nsec\rond\n\nabcdefghijklmnop\nlast", file);
    std::rewind(file);
    // Eight characters and the terminator.
    char line[9];
    std::vector<std::string> lines;
    while (my_file_read_line(file, line, sizeof(line))) lines.push_back(line);
    std::fclose(file);
    // A line longer than the buffer comes in pieces of size - 1 characters.
    const std::vector<std::string> expected = {"first",    "second", "",    "abcdefgh",
                                               "ijklmnop", "",       "last"};
    // CR is dropped even inside a line. The sixteen letters fill two pieces exactly, and their
    // line end, still unread, then comes as an empty line of its own. The last line counts
    // although no line end follows it.
    EXPECT_EQ(lines, expected);
}

TEST(AdapterUtil, WholeFileLinesSkipTheRestOfALongLine) {
    FILE* file = std::tmpfile();
    // Eight characters fit; CR/LF do not count; the long line's rest is no line of its own.
    std::fputs("12345678\r\nab\rcdefghij\nabcdefgh\r\nlast", file);
    std::rewind(file);
    char line[9];
    // Starts as true, so the first read must clear it and not merely leave it alone.
    bool too_long = true;
    std::vector<std::pair<std::string, bool>> lines;
    while (my_file_read_whole_line(file, line, sizeof(line), &too_long)) {
        lines.emplace_back(line, too_long);
    }
    std::fclose(file);
    const std::vector<std::pair<std::string, bool>> expected = {
        {"12345678", false}, {"abcdefg", true}, {"abcdefgh", false}, {"last", false}};
    // The cut line keeps only seven letters because its CR took one of the eight places before it
    // was dropped. The rest, "hij", is skipped, so the next read starts at a real line.
    EXPECT_EQ(lines, expected);
}

TEST(AdapterUtil, Strings) {
    EXPECT_TRUE(my_string_empty(nullptr));
    EXPECT_TRUE(my_string_empty(""));
    EXPECT_FALSE(my_string_empty(" "));
    EXPECT_TRUE(my_string_equal("Hash", "Hash"));
    EXPECT_FALSE(my_string_equal("Hash", "hash"));
    EXPECT_TRUE(my_string_case_equal("Hash", "hASH"));
    EXPECT_FALSE(my_string_case_equal("Hash", "Hash "));
    EXPECT_FALSE(my_string_case_equal("Has", "Hash"));
    // The value doesn't fit in 32 bits.
    EXPECT_EQ(my_atoll("123456789012"), 123456789012LL);
    // Reading stops at the first character that isn't a digit. Text without leading digits, like a
    // null pointer, gives 0.
    EXPECT_EQ(my_atoll("-7x"), -7);
    EXPECT_EQ(my_atoll("x7"), 0);
    EXPECT_EQ(my_atoll(nullptr), 0);

    const char* text = nullptr;
    my_string_set(&text, "<empty>");
    EXPECT_STREQ(text, "<empty>");
    // The new copy has to be made before the old text is released, or the source would be gone.
    my_string_set(&text, text); // its own value
    EXPECT_STREQ(text, "<empty>");
    // Clearing also resets the pointer, so the released text can't be reached through it.
    my_string_clear(&text);
    EXPECT_EQ(text, nullptr);

    // The bound itself is excluded: 7 gives 0 to 6.
    for (int i = 0; i < 1000; ++i) {
        int r = my_random_int(7);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 7);
    }
}
