// SPDX-License-Identifier: GPL-3.0-or-later
// Engine options offered to xboard GUIs: the "feature option" lines derived from what the
// engine declared, and "option NAME=VALUE" checked against the declaration and passed on.
#include "protocol_fixture.h"

#include "adapter/main.h"
#include "book_fixture.h"

namespace {

using adapter::Uci;
using protocol_test::ProtocolTest;
using Lines = std::vector<std::string>;

// One option of every type and a few awkward declarations.
const char* const OptionEngine =
    "id name Option Bench\n"
    "option name Hash type spin default 32 min 4 max 1024\n"
    "option name Threads type spin default 1 min 1 max 64\n"
    "option name Ponder type check default false\n"
    "option name UCI_LimitStrength type check default false\n"
    "option name UCI_Elo type spin default 1800 min 1000 max 2800\n"
    "option name Style type combo default Normal var Solid var Normal var Risky\n"
    "option name SyzygyPath type string default <empty>\n"
    "option name Book Path type string default /books/a b.bin\n"
    "option name Clear Hash type button\n"
    "option name Broken type spin default 5\n"
    "option name UCI_Chess960 type check default false\n"
    "option name UCI_AnalyseMode type check default false\n"
    "option name UCI_Opponent type string default <empty>\n"
    "uciok\n";

// Runs the adapter between a scripted engine and an xboard GUI. xb hands in a GUI line and eng an
// engine line; engine_lines and xboard_lines return what the adapter wrote to each side since they
// were last asked. Most tests therefore send one line and check both directions, and they clear
// unrelated output first. The engine is the one described by OptionEngine, so expected texts and
// ranges must change together with it.
class AdapterXboardOption : public ProtocolTest {
  protected:
    void SetUp() override {
        open(OptionEngine);
        // Asks and answers once so that the engine counts as ready. The call to engine_lines then
        // throws away the start-up traffic, which would otherwise show up in a test's first
        // comparison.
        adapter::uci_send_isready(&Uci);
        eng("readyok");
        engine_lines();
    }
    // The text of each "feature option" line of the handshake.
    Lines offered() {
        xb("protover 2");
        Lines options;
        const std::string head = "feature option=\"";
        for (const std::string& line : xboard_lines()) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            if (line.rfind(head, 0) != 0) continue;
            EXPECT_EQ(line.back(), '"') << line;
            // The head already contains the opening quote, so one more character comes off for the
            // closing one.
            options.push_back(line.substr(head.size(), line.size() - head.size() - 1));
        }
        return options;
    }
};

TEST_F(AdapterXboardOption, EveryDeclaredOptionIsOfferedInItsForm) {
    const Lines expected = {
        "Hash -spin 32 4 1024",
        "Threads -spin 1 1 64",
        "UCI_LimitStrength -check 0",
        "UCI_Elo -spin 1800 1000 2800",
        "Style -combo Solid /// *Normal /// Risky",
        "SyzygyPath -string ",
        "Book Path -string /books/a b.bin",
        "Clear Hash -button",
        // Broken (a spin without a range) cannot be shown; Ponder and the other UCI_ options
        // the adapter sets itself before each search.
        "Adapter Book -check 0",
        "Adapter Book File -string book.bin",
    };
    // Spins are written as value, minimum, maximum; checks as 0 or 1. A combo marks the current
    // choice with a star, and "<empty>" becomes no text at all. The adapter's own two options
    // follow the engine's.
    EXPECT_EQ(offered(), expected);
    EXPECT_TRUE(
        protocol_test::contains(log_lines(), "KORBIDEX option \"Broken\" not offered to xboard"));

    // The values shown follow the changes: the current value is the one offered.
    xb("option Hash=64");
    xb("option Style=Risky");
    xb("option UCI_LimitStrength=1");
    // "memory" sets the same engine option as "option Hash", so 128 replaces the 64 set just
    // before.
    xb("memory 128");
    engine_lines();
    const Lines after = offered();
    // Stops here if the list is too short, because the checks below index up to element 4.
    ASSERT_GE(after.size(), 5u);
    EXPECT_EQ(after[0], "Hash -spin 128 4 1024");
    EXPECT_EQ(after[2], "UCI_LimitStrength -check 1");
    EXPECT_EQ(after[4], "Style -combo Solid /// Normal /// *Risky");
    EXPECT_EQ(after.size(), expected.size()) << "the engine's second declarations are not repeated";
}

TEST_F(AdapterXboardOption, ValuesAreCheckedAgainstTheDeclarationAndPassedOn) {
    // The rows run in order against one adapter and each accepted value stays in force. A value
    // the engine holds already isn't sent, so an accepted row has to differ from the value before
    // it: Threads uses 64 because 1 is the default, and UCI_LimitStrength goes to 1 before 0.
    const struct {
        const char* line;
        Lines to_engine; // empty: refused
    } cases[] = {
        {"option Hash=64", {"setoption name Hash value 64"}},
        {"option hash=128", {"setoption name Hash value 128"}},
        {"option Threads=64", {"setoption name Threads value 64"}},
        {"option UCI_Elo=+2000", {"setoption name UCI_Elo value 2000"}},
        {"option UCI_LimitStrength=1", {"setoption name UCI_LimitStrength value true"}},
        {"option UCI_LimitStrength=0", {"setoption name UCI_LimitStrength value false"}},
        {"option Style=Solid", {"setoption name Style value Solid"}},
        {"option SyzygyPath=/tb/a:/tb b", {"setoption name SyzygyPath value /tb/a:/tb b"}},
        {"option Book Path=", {"setoption name Book Path value "}},
        {"option Clear Hash", {"setoption name Clear Hash"}},
        {"option NoSuch=1", {}},
        {"option Hash=abc", {}},
        {"option Hash=12x", {}},
        {"option Hash= 12", {}},
        {"option Hash=", {}},
        {"option Hash", {}},
        {"option Hash=3", {}},
        {"option Hash=1025", {}},
        {"option Hash=99999999999999999999", {}},
        {"option Threads=0", {}},
        {"option UCI_LimitStrength=2", {}},
        {"option UCI_LimitStrength", {}},
        {"option Style=risky", {}},
        {"option Style=Wild", {}},
        {"option Clear Hash=1", {}},
        {"option Broken=5", {}},
        {"option Ponder=1", {}},
        {"option UCI_Chess960=1", {}},
        {"option =1", {}},
    };
    // The table shows these rules. Names match in any case and go out as declared, while combo
    // values must match exactly. Numbers are read whole, so "12x" and " 12" fail, and "+2000" is
    // sent as 2000. Hash takes 4 to 1024, so 3 and 1025 lie just outside. A string may be empty,
    // but a button takes no value.
    for (const auto& c : cases) {
        xb(c.line);
        EXPECT_EQ(engine_lines(), c.to_engine) << c.line;
        // An accepted option is answered with silence. A refused one returns the GUI's whole line
        // in the error and sends the engine nothing.
        const Lines reply =
            c.to_engine.empty() ? Lines{std::string("Error (bad option): ") + c.line} : Lines{};
        EXPECT_EQ(xboard_lines(), reply) << c.line;
    }
    // The last accepted Hash row was 128. The refused rows after it must not have changed the
    // size.
    EXPECT_EQ(adapter::HashSize, 128) << "\"memory\" reports the size set";
    // A value the engine holds already is not sent again.
    xb("option Hash=128");
    EXPECT_TRUE(engine_lines().empty());
}

TEST_F(AdapterXboardOption, ChangesDuringASearchWaitForItsEnd) {
    xb("new");
    // The user's move makes the engine think as Black. Its start commands are then discarded so
    // that only option traffic is left to check.
    xb("e2e4");
    engine_lines();
    // Without a running search the options would go out at once and the rest would prove nothing.
    ASSERT_TRUE(adapter::uci_searching(&Uci));
    xb("option Hash=256");
    xb("option Clear Hash");
    // Checking isn't put off with the sending: a bad value is refused at once, even during a
    // search.
    xb("option Hash=nope");
    EXPECT_TRUE(engine_lines().empty()) << "the engine ignores options while it searches";
    EXPECT_EQ(xboard_lines(), Lines{"Error (bad option): option Hash=nope"});
    eng("bestmove e7e5");
    // Buttons wait in the same queue as values, and the order in which they were given is kept.
    EXPECT_EQ(engine_lines(),
              (Lines{"setoption name Hash value 256", "setoption name Clear Hash"}));
}

TEST_F(AdapterXboardOption, TheAdaptersBookOnAndOff) {
    book_test::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    // One entry: 1. e4 from the start position.
    const std::string book = dir.write(
        "mine.bin",
        book_test::book_bytes({{book_test::key_after(""), book_test::book_move_code("e2e4"), 10}}));
    xb("option Adapter Book File=" + dir.file("missing.bin"));
    EXPECT_TRUE(xboard_lines().empty()) << "the book is off: the file is only named";
    // Switching the book on is what opens the file. If that fails the user gets an error naming
    // the file, and the option stays off.
    xb("option Adapter Book=1");
    const Lines refused = xboard_lines();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].rfind("tellusererror ", 0), 0u) << refused[0];
    EXPECT_NE(refused[0].find("missing.bin"), std::string::npos) << refused[0];
    EXPECT_FALSE(adapter::option_get_bool("Book"));

    xb("option Adapter Book File=" + book);
    // The adapter's own options also match in any case, and "true" is taken as well as 1. "yes" is
    // refused below.
    xb("option adapter book=true");
    EXPECT_TRUE(xboard_lines().empty());
    EXPECT_TRUE(adapter::option_get_bool("Book"));
    xb("hint");
    // The hint is the single book entry for the current position, so it proves that the new file
    // was really read.
    EXPECT_EQ(xboard_lines(), Lines{"Hint: e4"});
    xb("option Adapter Book=yes");
    EXPECT_EQ(xboard_lines(), Lines{"Error (bad option): option Adapter Book=yes"});
    xb("option Adapter Book=0");
    EXPECT_FALSE(adapter::option_get_bool("Book"));
    // With the book off again the same request finds no move and gets no answer.
    xb("hint");
    EXPECT_TRUE(xboard_lines().empty());
}

} // namespace
