// SPDX-License-Identifier: GPL-3.0-or-later
// The console's settings, information and help commands through the real
// program: what each prints and what it passes on to the adapter.
#include "console_session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace console_test;

namespace {

// Types console commands into the real program and checks two things for each one: the lines it
// prints and the lines that reach the adapter. The cases are tables that run_cases plays in order
// through one Console, so a setting made by one case is the starting state of the next, and moving
// a case can change what later ones must expect. Long answers that are fixed texts stand as shared
// constants or are built by small helpers. Each test opens its own Console; the book test and the
// last check of the settings test talk to it directly because they need more than a plain table.
struct CommandCase {
    // Typed exactly as written, case and blanks included: "New" and a line of three blanks are
    // cases of their own.
    std::string command;
    // An empty list asserts that nothing is printed; a blank line in the output has to be listed
    // as "".
    Lines output; // what the program prints, prompts and clock lines left out
    // This can differ from what was typed: "depth 4" arrives as "sd 4", and "memory 32" arrives as
    // two lines, the setting and then the query "memory". An empty list asserts that the front end
    // kept the command to itself.
    Lines sent;   // what the adapter receives
};

// Runs the cases in order in one session (later cases see earlier settings).
void run_cases(Console& c, const std::vector<CommandCase>& cases) {
    // Output from before the first case, such as a start-up text or the rest of an xboard
    // handshake, is taken and dropped here so that it is not counted as the first command's
    // answer.
    c.sync();
    // received() hands over the lines gathered since its previous call, so this call clears away
    // the traffic of the start.
    c.received();
    for (const CommandCase& k : cases) {
        // Names the command in the message of a failure below; the quotes make a command of blanks
        // visible.
        SCOPED_TRACE("command '" + k.command + "'");
        // EXPECT rather than ASSERT lets the remaining cases run after a mismatch. As they share
        // one session, a setting that went wrong here may also fail later cases, so look at the
        // first failure first.
        EXPECT_EQ(c.run(k.command), k.output);
        // Must follow run, since the command causes this traffic. The lists are compared whole, so
        // an extra, missing or reordered line fails, and reading them here leaves nothing over for
        // the next case.
        EXPECT_EQ(c.received(), k.sent);
    }
}

// Expected both for a bare "help" and after the notice for an unknown topic. Each line of names
// ends in two blanks, which count in the comparison.
const Lines CommandList = {
    "List of commands: (help COMMAND to get more help)",
    "quit  exit  help  book  version  pgnsave  pgnload  force  manual  ",
    "white  black  go  post  nopost  name  result  activate  rating  ",
    "new  time  hash  memory  cores  null  xboard  depth  strength  ",
    "level  load  epdload  save  epdsave  switch  solve  solveepd  ",
    "remove  undo  usage  show  test  bk  egtpath  ",
};

// The first list is taken by value, so the caller's list stays as it was and passing the same list
// twice would also work. With the heading "force" and the three lines of its text, the result has
// four lines.
Lines concat(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Only the "Usage:" line depends on the program's path; the caller passes the full path in the
// build directory. The empty strings, one at the start and two at the end, are printed lines and
// belong to the expected text.
Lines usage_text(const std::string& program) {
    return {"",
            "Usage: " + program + " [OPTION]...",
            "",
            "Play the game of chess",
            "",
            "Options:",
            " -h, --help         display this help and exit",
            " -v, --version      display version information and exit",
            " -q, --quiet        make the program silent on startup",
            "     --silent       same as -q",
            "",
            " -x, --xboard       start in engine mode",
            " -p, --post         start up showing thinking",
            " -e, --easy         disable thinking in opponents time",
            " -m, --manual       enable manual mode",
            " -u, --uci          enable UCI protocol (externally behave as UCI engine)",
            " -M size, --memory=size   specify memory usage in MB for hashtable",
            "",
            " --annotate IN.pgn [-o OUT.pgn] [--time SECONDS | --depth N | --nodes N]",
            "            [--jobs N] [--svg DIR]",
            "                    annotate every game of IN.pgn: evaluations, mistakes,",
            "                    better lines, a summary per side, evaluation graphs",
            "",
            " Options xboard and post are accepted without leading dashes",
            " for backward compatibility.",
            "",
            " Moves are accepted either in standard algebraic notation (SAN) or",
            " in coordinate algebraic notation.",
            "",
            " zeruzariz.ini allows setting config options. See info for details.",
            " The file will be looked up in the current directory and, if not found",
            " there, in the directory pointed to by environment variable",
            " ZERUZARIZ_PKGDATADIR.",
            "",
            ""};
}

// The second line holds the side to move and the castling rights, then the ranks follow from 8
// down to 1. Each rank ends in a blank. The same text is expected at the console and in xboard
// mode.
const Lines OpeningBoard = {
    "",
    "white  KQkq",
    "r n b q k b n r ",
    "p p p p p p p p ",
    ". . . . . . . . ",
    ". . . . . . . . ",
    ". . . . . . . . ",
    ". . . . . . . . ",
    "P P P P P P P P ",
    "R N B Q K B N R ",
    "",
};

// Four rows of five moves, each entry closed by a tab: 4 knight moves and 16 pawn moves make the
// 20 in the last line. The order of the moves is part of the check. As the opening position has no
// captures, "show noncapture" must print this same list and "show capture" a count of 0.
const Lines OpeningMoves = {
    "  Na3   0\t  Nc3   0\t  Nf3   0\t  Nh3   0\t   a3   0\t",
    "   b3   0\t   c3   0\t   d3   0\t   e3   0\t   f3   0\t",
    "   g3   0\t   h3   0\t   a4   0\t   b4   0\t   c4   0\t",
    "   d4   0\t   e4   0\t   f4   0\t   g4   0\t   h4   0\t",
    "",
    "No. of moves generated = 20",
};

} // namespace

// Help is answered by the front end alone, so the adapter list is empty in every case. "help b"
// could mean "book" or "bk", which both have a text; "book" is the expected one. An unknown topic
// gives a notice, an empty line and then the whole command list.
TEST(ConsoleCommands, HelpTopicsAndTheCommandList) {
    Console c;
    // "force" and "manual" share this text and differ only in the heading put before it. The last
    // line is a single blank, not an empty string.
    const Lines force = {" Makes the program stop moving. You may now enter moves",
                         " to reach some position in the future.", " "};
    run_cases(
        c,
        {
            {"help", CommandList, {}},
            {"help epdload",
             {"epdload", " Loads a position in EPD format from disk into memory."},
             {}},
            {"help force", concat({"force"}, force), {}},
            {"help manual", concat({"manual"}, force), {}},
            // A prefix finds the first name that starts with it.
            {"help b",
             {"book", " add - compiles book.dat from book.pgn", " on - enables use of book",
              " off - disables use of book", " worst - play worst move from book",
              " best - play best move from book", " prefer - default, same as 'book on'",
              " random - play any move from book"},
             {}},
            {"help level MOVES",
             {"level MOVES MINUTES INCREMENT",
              " Sets time control to be MOVES in MINUTES with each move giving",
              " an INCREMENT (in seconds, i.e. Fischer-style clock)."},
             {}},
            {"help depth",
             {"depth N", " Sets the program to look N ply (half-moves) deep for every",
              " search it performs. If there is a checkmate or other condition",
              " that does not allow that depth, then it will not be "},
             {}},
            {"help bk", {"bk", " show moves from opening book."}, {}},
            {"help cores",
             {"cores N", " Sets the number of processor cores (search threads) the engine uses"},
             {}},
            {"help strength",
             {"strength N", " Plays like a player rated N (800 to 2400): the lower N, the less it",
              " looks ahead and the more it errs. 'strength off' plays at full strength;",
              " 'strength' alone tells the setting."},
             {}},
            {"help xyz", concat({"Help for command xyz not found", ""}, CommandList), {}},
        });
}

// The rating cases depend on their order: "show rating" repeats the 1500 and 1400 set just before
// it, and "rating x" then turns both into 0. Command names must match in full and in case, so
// "New" and "ne" are taken as moves and refused. Only "ping" and "random" reach the adapter here.
TEST(ConsoleCommands, InformationCommands) {
    Console c;
    run_cases(c, {
                     {"version", {Version}, {}},
                     {"usage", usage_text(ZZ_BUILD_DIR "/zeruzariz"), {}},
                     {"show board", OpeningBoard, {}},
                     {"show moves", OpeningMoves, {}},
                     {"show noncapture", OpeningMoves, {}},
                     {"show capture", {"", "No. of moves generated = 0"}, {}},
                     {"show escape", {"", "No. of moves generated = 0"}, {}},
                     {"show eval", {"'show eval/score' not currently supported"}, {}},
                     {"show score", {"'show eval/score' not currently supported"}, {}},
                     {"show pin", {"'show pin' not currently supported"}, {}},
                     {"show time", {}, {}},
                     {"show game", {}, {}},
                     {"show nothing", {}, {}},
                     {"show", {}, {}},
                     {"rating 1500 1400", {"my rating = 1500, opponent rating = 1400"}, {}},
                     {"show rating", {"My rating = 1500", "Opponent rating = 1400"}, {}},
                     {"rating x", {"my rating = 0, opponent rating = 0"}, {}},
                     {"list ?",
                      {"name    - list known players alphabetically",
                       "score   - list by VESK best result first ",
                       "reverse - list by VESK worst result first"},
                      {}},
                     // Only the adapter answers a ping, once every earlier line is done.
                     {"ping 5", {"pong 5"}, {"ping 5"}},
                     {"edit", {}, {}},
                     {"activate", {"'activate' not currently supported"}, {}},
                     {"random", {"'random' not currently supported"}, {"random"}},
                     {"New", {"Invalid move: New"}, {}},
                     {"ne", {"Invalid move: ne"}, {}},
                     {"   ", {"Invalid move: "}, {}},
                     // A GUI-only command outside xboard mode is no command.
                     {"sd 3", {"Invalid move: sd 3"}, {}},
                 });
}

// The clock cases build on each other. "level 40 5 0" turns 5 minutes into 300 seconds, and a move
// count of 0 is replaced by 35. "level 0 0 10" gives no minutes and leaves the 300 in place, which
// is why "time 500" later reports 300 as the old limit; 500 hundredths of a second make the new
// limit 5.
TEST(ConsoleCommands, SettingsCommands) {
    Console c;
    // Two ways of checking values meet here. A core count is passed on unchecked and followed by a
    // query, so "cores -1" shows the error and then the 2 still in force. A strength is checked
    // before it is sent: 800 and 2400 pass, 799 and 5000 send nothing, and "show strength" still
    // tells 2400 afterwards. The number of twenty nines is too large for a 64-bit integer and must
    // still be reported as out of range, not as malformed.
    run_cases(
        c,
        {
            {"level 40 5 0",
             {"Time Control: 40 moves in 300.00 secs", "Fischer increment of 0 seconds"},
             {"level 40 5 0"}},
            {"level 0 5 0",
             {"TCMove = 35", "Time Control: 35 moves in 300.00 secs",
              "Fischer increment of 0 seconds"},
             {"level 0 5 0"}},
            {"level 0 0 10", {"TCMove = 35", "Fischer increment of 10 seconds"}, {"level 0 0 10"}},
            {"st 30", {}, {"st 30"}},
            {"st x", {}, {"st 0"}},
            // White is to move: the clock of the side not to move is set.
            {"time 500", {"Old TimeLimit = 300", "New TimeLimit = 5"}, {"time 500"}},
            {"otim 700", {}, {"otim 700"}},
            {"depth 4", {"Search to a depth of 4"}, {"sd 4"}},
            {"depth", {"Search to a depth of 0"}, {"sd 0"}},
            {"memory", {"Current HashSize is 16 MB"}, {"memory"}},
            {"memory 32", {"Current HashSize is 32 MB"}, {"memory 32", "memory"}},
            {"memory lots", {}, {}},
            {"cores", {"Current number of cores is 1"}, {"cores"}},
            {"cores 2", {"Current number of cores is 2"}, {"cores 2", "cores"}},
            {"show cores", {"Current number of cores is 2"}, {"cores"}},
            {"cores -1",
             {"Error (bad number of cores): cores -1", "Current number of cores is 2"},
             {"cores -1", "cores"}},
            {"cores abc",
             {"Error (bad number of cores): cores abc", "Current number of cores is 2"},
             {"cores abc", "cores"}},
            {"cores 1", {"Current number of cores is 1"}, {"cores 1", "cores"}},
            {"egtpath syzygy /no/such/folder:/tmp", {}, {"egtpath syzygy /no/such/folder:/tmp"}},
            {"egtpath gaviota /tmp", {"Usage: egtpath syzygy FOLDER[:FOLDER...]"}, {}},
            {"egtpath syzygy", {"Usage: egtpath syzygy FOLDER[:FOLDER...]"}, {}},
            {"hash off", {"Hashing off"}, {"hashoff"}},
            {"hash", {"Hashing off"}, {}},
            {"hash on", {"Hashing on"}, {"hashon"}},
            {"null off", {"Null moves off"}, {"nulloff"}},
            {"null maybe", {"Null moves off"}, {}},
            {"null on", {"Null moves on"}, {"nullon"}},
            // The level is the engine's: the adapter answers what it holds.
            {"strength", {"Strength: off"}, {"strength"}},
            {"strength 1200", {"Strength 1200"}, {"strength 1200"}},
            {"show strength", {"Strength: 1200"}, {"strength"}},
            {"strength 800", {"Strength 800"}, {"strength 800"}},
            {"strength 2400", {"Strength 2400"}, {"strength 2400"}},
            {"strength abc", {"Invalid strength: abc (give 800 to 2400, or off)"}, {}},
            {"strength 1200 x", {"Invalid strength: 1200 x (give 800 to 2400, or off)"}, {}},
            {"strength 5000", {"Strength out of range: 5000 (give 800 to 2400, or off)"}, {}},
            {"strength 799", {"Strength out of range: 799 (give 800 to 2400, or off)"}, {}},
            {"strength -1", {"Strength out of range: -1 (give 800 to 2400, or off)"}, {}},
            {"strength 99999999999999999999",
             {"Strength out of range: 99999999999999999999 (give 800 to 2400, or off)"},
             {}},
            {"show strength", {"Strength: 2400"}, {"strength"}},
            {"strength off", {"Strength off: full strength"}, {"strength off"}},
            {"strength", {"Strength: off"}, {"strength"}},
            {"book best", {"book now best."}, {"book best"}},
            {"book worst", {"book now worst."}, {"book worst"}},
            {"book random", {"book now random."}, {"book random"}},
            {"book off", {"book now off."}, {"book off"}},
            {"book sideways", {"Incorrect book option"}, {}},
            {"book", {"Incorrect book option"}, {}},
            {"book add missing.pgn",
             {"The syntax to add a new book is:", "", "\tbook add file.pgn",
              "Error (unknown command): book "},
             {"book "}},
        });
    // The clocks shown before each line follow "time".
    c.send("version");
    // Passing true keeps the clock lines that the tables leave out. Index 0 still has the 300 from
    // "level", and index 1 has the 5 from "time 500"; "otim 700" changed neither. The parentheses
    // around the list are needed because EXPECT_EQ is a macro and would split its arguments at the
    // commas inside the braces.
    EXPECT_EQ(c.sync(true), (Lines{"TimeLimit[0] = 300", "TimeLimit[1] = 5", Version}));
}

// A book built from a small PGN file, switched on, asked for a hint and shown.
TEST(ConsoleCommands, BookBuiltThenPlayedFrom) {
    Console c;
    {
        // The enclosing block closes the stream, and so flushes the file, before the program is
        // told to read it. The file lies in the session's directory, where the command finds it by
        // its bare name.
        std::ofstream pgn(c.dir().file("small.pgn"));
        // Four identical games leave one known move in the opening position, hence the hint e4 and
        // its share of 100% below.
        for (int i = 0; i < 4; ++i)
            pgn << "[Event \"e\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n";
    }
    const Lines built = c.run("book add small.pgn");
    // back() on an empty list is undefined, so the test has to stop here if nothing was printed.
    ASSERT_FALSE(built.empty());
    EXPECT_EQ(built.back(), "all done!");
    // Reading the traffic now keeps the build command out of the list compared at the end of the
    // test.
    EXPECT_EQ(c.received(), Lines{"book add small.pgn"});
    EXPECT_EQ(c.run("book on"), Lines{"book now on."});
    EXPECT_EQ(c.run("hint"), Lines{"Hint: e4"});
    EXPECT_EQ(c.run("bk"), (Lines{" e4 (100%)", ""}));
    EXPECT_EQ(c.run("book prefer"), Lines{"book now on."});
    // The four commands since the build, in the order typed. "book prefer" is only another name
    // for "book on" and reaches the adapter in that form.
    EXPECT_EQ(c.received(), (Lines{"book on", "hint", "bk", "book on"}));
}

// "version" serves as the probe for the mode: it answers "Chess" in xboard mode and the full
// version text outside it. That shows "xboard off" and "xboard yes" taking effect, although the
// adapter receives the same plain "xboard" for both.
TEST(ConsoleCommands, XboardModeOutputs) {
    Console c({"--xboard"});
    c.send("xboard");
    c.send("protover 2");
    // This line closes the feature list that answers "protover 2"; waiting for it ensures the
    // handshake is over before the first case is typed.
    c.until("feature done=1");
    run_cases(c, {
                     {"version", {"Chess"}, {}},
                     {"edit", {"tellusererror command 'edit' not implemented"}, {}},
                     {"level 40 5 0", {}, {"level 40 5 0"}},
                     // After protover 2 the console's notes are left out.
                     {"level 0 5 0", {}, {"level 0 5 0"}},
                     {"ping 9", {"pong 9"}, {"ping 9"}},
                     {"show board", OpeningBoard, {}},
                     // Commands the adapter carries out go on as typed.
                     {"sd 3", {}, {"sd 3"}},
                     {"computer", {}, {"computer"}},
                     {"draw", {}, {"draw"}},
                     {"playother", {}, {"playother"}},
                     {"force", {}, {"force"}},
                     {".", {}, {"."}},
                     {"hashoff", {}, {"hashoff"}},
                     {"nullon", {}, {"nullon"}},
                     {"pause", {"Error (unknown command): pause"}, {"pause"}},
                     {"xboard off", {}, {"xboard"}},
                     {"version", {Version}, {}},
                     {"xboard yes", {}, {"xboard"}},
                     {"version", {"Chess"}, {}},
                 });
}
