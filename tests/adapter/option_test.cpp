// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's option table and the reading of its configuration file.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "adapter/option.h"
#include "adapter/util.h"

using namespace adapter;

namespace {

// A temporary file holding the text, rewound for reading.
FILE* file_with(const std::string& text) {
    FILE* file = std::tmpfile();
    std::fputs(text.c_str(), file);
    // The stream was just written to, so it must be repositioned before it can be read, and
    // reading has to begin at the first line. The caller closes the file.
    std::rewind(file);
    return file;
}

// The callback receives only a name and a value, so it leaves the pairs here. Tests clear the list
// before each reading, as it lasts for the whole program.
std::vector<std::pair<std::string, std::string>> EngineSettings;

void collect(const char* name, const char* value) {
    EngineSettings.emplace_back(name, value);
}

// The option table is global. Refilling it before and after each test gives known defaults at the
// start and keeps changed values from reaching later tests.
struct AdapterOptionTable : ::testing::Test {
    void SetUp() override { option_init(); }
    void TearDown() override { option_init(); }
};

} // namespace

TEST(AdapterOption, ParsesSettingLines) {
    struct Case {
        const char* line;
        const char* name; // null: no setting
        const char* value;
    };
    // The first "=" separates name and value, so "Name = a=b" gives "a=b". The text ends at the
    // first ";" or "#", whichever comes earlier, and quotes stay part of the value. An empty value
    // is no setting, so a file cannot set an option to nothing.
    const Case cases[] = {
        {"Log=true", "Log", "true"},
        {"  Log  =  true  ", "Log", "true"},
        {"BookFile = my book.bin ; the book", "BookFile", "my book.bin"},
        {"BookFile = book.bin # comment", "BookFile", "book.bin"},
        {"A = b # c ; d", "A", "b"},
        {"A = b ; c # d", "A", "b"},
        {"KibitzCommand = \"tellall\"", "KibitzCommand", "\"tellall\""},
        {"Name = a=b", "Name", "a=b"},
        {"\tTabbed =\tx\t", "\tTabbed", "\tx\t"}, // only spaces count as blanks
        {"Log =", nullptr, nullptr},
        {"Log =   ; nothing", nullptr, nullptr},
        {" = true", nullptr, nullptr},
        {"no setting here", nullptr, nullptr},
        {"[adapter]", nullptr, nullptr},
        {"; Log = true", nullptr, nullptr},
        {"# Log = true", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        char name[256], value[256];
        bool found = option_parse_line(c.line, name, sizeof(name), value, sizeof(value));
        ASSERT_EQ(found, c.name != nullptr) << c.line;
        if (!found) continue;
        EXPECT_STREQ(name, c.name) << c.line;
        EXPECT_STREQ(value, c.value) << c.line;
    }
    // Small buffers cut the text cleanly.
    char name[4], value[4];
    ASSERT_TRUE(
        option_parse_line("LongName = LongValue", name, sizeof(name), value, sizeof(value)));
    // Four bytes hold three characters and the terminator. The call still returns true, so the
    // result does not tell a caller that text was cut.
    EXPECT_STREQ(name, "Lon");
    EXPECT_STREQ(value, "Lon");
}

TEST(AdapterOption, EngineSectionLine) {
    for (const char* line : {"[engine]", "[Engine]", "[ENGINE]", "[eNgInE]"}) {
        EXPECT_TRUE(option_is_engine_section(line)) << line;
    }
    // The whole line must match apart from letter case. Even one trailing blank makes it something
    // else, which is what leads to the fatal error for a missing section further down.
    for (const char* line : {"[engine] ", " [engine]", "[engine];x", "[engines]", "engine", ""}) {
        EXPECT_FALSE(option_is_engine_section(line)) << line;
    }
}

TEST_F(AdapterOptionTable, TableDefaultsAndTypedReads) {
    EXPECT_STREQ(option_get_string("EngineName"), "VESK Chess");
    EXPECT_STREQ(option_get_string("LogFile"), "adapter.log");
    EXPECT_EQ(option_get_int("ResignScore"), 600);
    EXPECT_EQ(option_get_int("MateScore"), 10000);
    EXPECT_DOUBLE_EQ(option_get_double("KibitzDelay"), 5.0);
    EXPECT_TRUE(option_get_bool("BookRandom"));
    EXPECT_FALSE(option_get_bool("Log"));
    EXPECT_STREQ(option_get_string("KibitzCommand"), "tellall");
    EXPECT_EQ(option_get_int("UCIVersion"), 2);

    EXPECT_TRUE(option_set("kibitzdelay", "2.5s")); // names match in any letter case
    EXPECT_DOUBLE_EQ(option_get_double("KibitzDelay"), 2.5);
    // option_set stores any text for a known name; the type matters only when the value is read. A
    // number is taken from the start of the text, so "abc" reads as 0 and "-250 cp" as -250.
    EXPECT_TRUE(option_set("ResignScore", "abc"));
    EXPECT_EQ(option_get_int("ResignScore"), 0);
    EXPECT_TRUE(option_set("ResignScore", "-250 cp"));
    EXPECT_EQ(option_get_int("ResignScore"), -250);
    // Out-of-range numbers are clamped, symmetrically, so that negating stays defined.
    EXPECT_TRUE(option_set("ResignScore", "99999999999"));
    EXPECT_EQ(option_get_int("ResignScore"), INT_MAX);
    EXPECT_TRUE(option_set("ResignScore", "-99999999999"));
    EXPECT_EQ(option_get_int("ResignScore"), -INT_MAX);
    EXPECT_TRUE(option_set("KibitzDelay", "x"));
    EXPECT_DOUBLE_EQ(option_get_double("KibitzDelay"), 0.0);
    // An unknown name is only reported by the result here, while reading one ends the program.
    EXPECT_FALSE(option_set("NoSuchOption", "1"));
    // Setting a value from itself keeps it.
    EXPECT_TRUE(option_set("BookFile", option_get_string("BookFile")));
    // This has to hold even if the pointer passed leads into the option's own storage, where
    // dropping the old text before copying the new would lose it.
    EXPECT_STREQ(option_get_string("BookFile"), "book.bin");
}

TEST_F(AdapterOptionTable, BooleanValues) {
    for (const char* value : {"true", "TRUE", "True", "yes", "YES", "yEs", "1"}) {
        option_set("Resign", value);
        EXPECT_TRUE(option_get_bool("Resign")) << value;
    }
    // Whatever is not one of the accepted words counts as false, with no error. The whole value is
    // compared, so "11" and " true" do not pass for "1" and "true".
    for (const char* value : {"false", "no", "0", "2", "", "11", "truth", " true", "on"}) {
        option_set("Resign", value);
        EXPECT_FALSE(option_get_bool("Resign")) << value;
    }
}

TEST(AdapterOption, LeadingIntegers) {
    int number = 7;
    EXPECT_TRUE(option_parse_int("64", &number));
    EXPECT_EQ(number, 64);
    EXPECT_TRUE(option_parse_int("128MB", &number));
    EXPECT_EQ(number, 128);
    number = 7;
    // Unlike option_get_int, this function reports text without a leading number and does not
    // clamp one that is too large. The caller's variable keeps its old value, which the 7 makes
    // visible.
    for (const char* value : {"", "MB", "-", " 64", "99999999999999999999"}) {
        EXPECT_FALSE(option_parse_int(value, &number)) << value;
        EXPECT_EQ(number, 7);
    }
}

TEST_F(AdapterOptionTable, ReadsTheAdapterPartUpToTheEngineSection) {
    FILE* file = file_with("[Adapter]\n"
                           "; a comment line\n"
                           "\n"
                           "Log = true ; keep a log\n"
                           "LogFile = my log.txt\r\n"
                           "Unknown = 3\n"
                           "BookFile\n"
                           "[Engine]\n"
                           "Hash = 64\n"
                           "Book = true\n");
    // Reading stops after the section line and leaves the stream there, so the engine part below
    // continues with "Hash = 64". The two calls must come in this order on the same stream.
    option_read_adapter_part(file);
    EXPECT_TRUE(option_get_bool("Log"));
    // The line ended in a carriage return and a newline; neither may stay in the file name.
    EXPECT_STREQ(option_get_string("LogFile"), "my log.txt");
    // A name without "=" is no setting and leaves the default in place, and the unknown option
    // before it did not stop the reading.
    EXPECT_STREQ(option_get_string("BookFile"), "book.bin");
    EXPECT_FALSE(option_get_bool("Book")); // it is in the engine part

    EngineSettings.clear();
    option_read_engine_part(file, collect);
    std::fclose(file);
    // The callback gets the pairs in file order and without a check against the adapter's table:
    // "Book" is an adapter option too, but here it belongs to the engine.
    const std::vector<std::pair<std::string, std::string>> expected = {{"Hash", "64"},
                                                                       {"Book", "true"}};
    EXPECT_EQ(EngineSettings, expected);
}

TEST_F(AdapterOptionTable, OverlongLinesAreNoSettings) {
    // The tail of a long comment must not turn into a setting, nor a cut value into a path.
    const std::string comment = "; " + std::string(300, 'x') + " Log = true";
    const std::string path = "BookFile = " + std::string(300, 'p') + ".bin";
    // In both parts an ordinary line follows an overlong one, which shows that the rest of a long
    // line is skipped up to its end and reading resumes with the next.
    FILE* file = file_with(comment + "\n" + path + "\nResign = true\n[engine]\n" + comment +
                           "\nHash = 8\n" + "Threads = " + std::string(300, '1') + "\n");
    option_read_adapter_part(file);
    EXPECT_FALSE(option_get_bool("Log"));
    EXPECT_STREQ(option_get_string("BookFile"), "book.bin");
    EXPECT_TRUE(option_get_bool("Resign"));
    EngineSettings.clear();
    option_read_engine_part(file, collect);
    std::fclose(file);
    const std::vector<std::pair<std::string, std::string>> expected = {{"Hash", "8"}};
    EXPECT_EQ(EngineSettings, expected);
}

using AdapterOptionDeathTest = AdapterOptionTable;

// GoogleTest runs suites whose names end in DeathTest before the others, which is the purpose of
// the alias.
TEST_F(AdapterOptionDeathTest, MissingOrUnknownSectionsAreFatal) {
    FILE* no_section = file_with("Log = true\n[engine] \n; the line above has a trailing blank\n");
    EXPECT_EXIT(option_read_adapter_part(no_section), ::testing::ExitedWithCode(1),
                "parse_option\\(\\): missing \\[Engine\\] section");
    std::fclose(no_section);

    FILE* other = file_with("[engine]\nHash = 16\n[uci]\nThreads = 2\n");
    // The parent reads this part, so the child process of the next check starts behind "[engine]".
    // What collect gathers there stays in the child.
    option_read_adapter_part(other);
    EXPECT_EXIT(option_read_engine_part(other, collect), ::testing::ExitedWithCode(1),
                "parse_option\\(\\): unknown section \\[uci\\]");
    std::fclose(other);

    EXPECT_EXIT(option_get_string("Nothing"), ::testing::ExitedWithCode(1),
                "option_get\\(\\): unknown option \"Nothing\"");
    EXPECT_EXIT(option_get_bool("Nothing"), ::testing::ExitedWithCode(1), "unknown option");
}

TEST_F(AdapterOptionTable, ConfigurationFileInTheCurrentOrPackageDirectory) {
    // The current directory belongs to the whole process, so it is saved here and restored at the
    // end for the tests that follow.
    char old_dir[4096];
    ASSERT_NE(getcwd(old_dir, sizeof(old_dir)), nullptr);
    char dir_template[] = "/tmp/zz_option_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    ASSERT_EQ(chdir(dir_template), 0);

    setenv("ZERUZARIZ_PKGDATADIR", "/opt/zz data", 1);
    // The variable's value is returned as it is, blank included. The file path is worked out in
    // option_init, so each change of variable or directory below needs another call before
    // OptionFile is read.
    EXPECT_STREQ(compute_pkgdatadir(), "/opt/zz data");
    option_init();
    EXPECT_STREQ(option_get_string("OptionFile"), "/opt/zz data/zeruzariz.ini");

    // A directory name too long for MaxFileNameSize is not composed into a path.
    setenv("ZERUZARIZ_PKGDATADIR", std::string(MaxFileNameSize, 'd').c_str(), 1);
    option_init();
    EXPECT_STREQ(option_get_string("OptionFile"), "zeruzariz.ini");

    unsetenv("ZERUZARIZ_PKGDATADIR");
    // The test program runs from the build folder: it finds the data built beside it.
    char built[PATH_MAX];
    // The expected path is resolved because compute_pkgdatadir returns a resolved one.
    // ZZ_BUILD_DIR has to be absolute, since the current directory is the temporary one by now.
    ASSERT_NE(realpath(ZZ_BUILD_DIR "/share/zeruzariz", built), nullptr);
    const std::string built_ini = std::string(built) + "/zeruzariz.ini";
    EXPECT_STREQ(compute_pkgdatadir(), built);
    option_init();
    EXPECT_EQ(option_get_string("OptionFile"), built_ini);

    // A folder of that name is no configuration file.
    ASSERT_EQ(mkdir("zeruzariz.ini", 0700), 0);
    option_init();
    EXPECT_EQ(option_get_string("OptionFile"), built_ini);
    // On Linux, fopen can open a directory for reading and only the read fails, so the opener has
    // to detect this case itself and set errno.
    EXPECT_EQ(option_file_open("zeruzariz.ini"), nullptr);
    EXPECT_EQ(errno, EISDIR);
    // The folder must go before a file of the same name can be created.
    rmdir("zeruzariz.ini");

    FILE* local = std::fopen("zeruzariz.ini", "w");
    ASSERT_NE(local, nullptr);
    // An empty file is enough: its presence in the current directory puts it ahead of the package
    // directory.
    std::fclose(local);
    option_init();
    EXPECT_STREQ(option_get_string("OptionFile"), "zeruzariz.ini");
    // rmdir removes only empty directories, so the file has to go first.
    std::remove("zeruzariz.ini");

    ASSERT_EQ(chdir(old_dir), 0);
    rmdir(dir_template);
}
