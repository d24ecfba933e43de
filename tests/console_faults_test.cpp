// SPDX-License-Identifier: GPL-3.0-or-later
// Faults of the console's first design, each shown through the real program:
// the front end and the adapter must never disagree about the game, no input
// may be lost, split or written past a buffer, and the program must end
// cleanly at quit and at the end of its input.
#include "console_session.h"

#include "adapter/book_make.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace console_test;

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Lines file_names(const std::string& dir) {
    Lines names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The last line that starts with prefix, or "".
std::string last_with(const Lines& lines, const std::string& prefix) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (starts_with(*it, prefix)) return *it;
    return "";
}

} // namespace

// The front end reads looser move forms than the adapter; the adapter gets
// every typed move in coordinates, and the echo keeps what was typed.
TEST(ConsoleFaults, TypedMovesReachTheAdapterInCoordinates) {
    struct Case {
        const char* fen; // null: the opening position
        Lines before;    // moves played first
        const char* typed;
        const char* sent;
    };
    const char* castle = "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 6 5";
    const char* queen_side = "r3kbnr/pppqpppp/2n5/3p1b2/3P1B2/2N5/PPPQPPPP/R3KBNR w KQkq - 6 5";
    const char* promote = "8/P7/8/8/8/8/8/k6K w - - 0 1";
    const std::vector<Case> cases = {
        {nullptr, {}, "nf3", "g1f3"},
        {nullptr, {}, "Nf3", "g1f3"},
        {nullptr, {}, "g1f3", "g1f3"},
        {nullptr, {}, "Pe4", "e2e4"},
        {nullptr, {}, "e4", "e2e4"},
        {nullptr, {"e2e4", "e7e5"}, "Qh5!", "d1h5"},
        {nullptr, {"e2e4", "d7d5"}, "exd5", "e4d5"},
        {nullptr, {"e2e4", "d7d5"}, "ed", "e4d5"},
        {castle, {}, "o-o", "e1g1"},
        {castle, {}, "0-0", "e1g1"},
        {castle, {}, "O-O", "e1g1"},
        {castle, {}, "e1g1", "e1g1"},
        {queen_side, {}, "O-O-O", "e1c1"},
        {queen_side, {}, "0-0-0", "e1c1"},
        {promote, {}, "a8=Q", "a7a8q"},
        {promote, {}, "a8N", "a7a8n"},
        {promote, {}, "a7a8r", "a7a8r"},
        {promote, {}, "usermove a8=B", "usermove a7a8b"},
        {nullptr, {}, "usermove nf3", "usermove g1f3"},
    };
    Console c;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("typed '") + k.typed + "'");
        c.run("new");
        c.run("force");
        if (k.fen) c.run(std::string("setboard ") + k.fen);
        for (const std::string& m : k.before) c.run(m);
        c.received();
        const Lines out = c.run(k.typed);
        EXPECT_EQ(c.received(), Lines{k.sent});
        // The echo shows the move as typed, the adapter accepted it.
        std::string typed = k.typed;
        if (starts_with(typed, "usermove ")) typed.erase(0, 9);
        const int number = 1 + static_cast<int>(k.before.size()) / 2;
        EXPECT_EQ(last_with(out, std::to_string(number) + ". "),
                  std::to_string(number) + ". " + typed);
        for (const std::string& l : out) {
            EXPECT_FALSE(starts_with(l, "Illegal move")) << l;
            EXPECT_FALSE(starts_with(l, "Error")) << l;
        }
    }
}

// setboard at the console and in xboard mode reaches the adapter once the
// front end has accepted the position, as the front end read it; a position
// it refuses is not sent.
TEST(ConsoleFaults, SetboardIsPassedOnOnlyWhenAccepted) {
    const std::string fen = "4k3/8/8/8/8/8/4P3/4K2R w K - 0 1";
    Console c;
    c.run("depth 2");
    c.received();
    EXPECT_EQ(c.run("setboard " + fen), Lines{});
    EXPECT_EQ(c.received(), Lines{"setboard " + fen});
    // The computer answers from the new position (the adapter waits after a
    // set-up; the front end gives it "go" after the user's move).
    Referee referee(fen.c_str());
    c.send("Rh8+");
    ASSERT_TRUE(referee.play("Rh8+"));
    const Lines lines = c.until("My move is : ");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(referee.play(lines.back().substr(13))) << lines.back();
    c.sync();
    c.received();

    // What goes on is the position as read, which the adapter's stricter
    // reader takes: the text's loose forms ended the program there.
    const struct {
        const char* typed;
        const char* sent;
    } loose[] = {
        {"4k2x/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"r3k3/8/8/8/8/8/8/4K3 b -q - 7 30", "r3k3/8/8/8/8/8/8/4K3 b q - 7 30"},
        {"4k3/8/8/8/8/8/4P3/4K2R w K -", "4k3/8/8/8/8/8/4P3/4K2R w K - 0 1"},
    };
    for (const auto& l : loose) {
        SCOPED_TRACE(l.typed);
        c.run(std::string("setboard ") + l.typed);
        EXPECT_EQ(c.received(), Lines{std::string("setboard ") + l.sent});
    }

    // The last four are positions no game reaches: passed on, they ended the
    // program in the adapter, which takes them for a bad FEN.
    for (const char* bad :
         {"8/8/8/8/8/8/8/8 w - - 0 1", "rnbqkbnr/pppppppp w KQkq - 0 1", "hello",
          "4k2R/8/8/8/8/8/8/4K3 w - - 0 1", "r3k2r/1P6/8/8/8/8/8/P3K2R w Kkq - 0 1",
          "4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/PPPPPPPP/QQQQKQQQ w - - 0 1",
          "4k3/8/8/8/8/5n2/4r3/4K2r w - - 0 1"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(c.run(std::string("setboard ") + bad),
                  Lines{std::string("Illegal position: ") + bad});
        EXPECT_EQ(c.received(), Lines{});
    }
}

// "exit" after analysis keeps xboard mode and the other settings; only the
// analysis ends (with the adapter in force mode, as after "force").
TEST(ConsoleFaults, ExitAfterAnalysisKeepsTheMode) {
    Console c({"--xboard"});
    c.send("xboard");
    c.send("protover 2");
    c.until("feature done=1");
    c.run("new");
    c.run("hash off");
    c.run("analyze");
    c.run("exit");
    EXPECT_EQ(c.run("version"), Lines{"Chess"});
    EXPECT_EQ(c.run("hash"), Lines{"Hashing off"});
    // Still xboard's announcement for the engine's move, no board.
    c.run("sd 2");
    c.send("usermove e2e4");
    c.send("go");
    const Lines lines = c.until("move ");
    ASSERT_FALSE(lines.empty());
    Referee referee;
    ASSERT_TRUE(referee.play("e2e4"));
    EXPECT_TRUE(referee.play(lines.back().substr(5))) << lines.back();
}

// Before "protover 2" the engine's move comes in the two older lines; after
// it, as "move MOVE" alone.
TEST(ConsoleFaults, XboardAnnouncementFollowsTheProtocolVersion) {
    Console c({"--xboard"});
    c.send("xboard");
    c.run("new");
    c.run("sd 2");
    c.send("usermove e2e4");
    Lines lines = c.until("My move is : ");
    ASSERT_GE(lines.size(), 2u);
    const std::string move = lines.back().substr(13);
    EXPECT_EQ(lines[lines.size() - 2], "1. ... " + move);
    Referee referee;
    ASSERT_TRUE(referee.play("e2e4"));
    ASSERT_TRUE(referee.play(move)) << move;

    c.send("protover 2");
    c.until("feature done=1");
    const std::string mine = referee.some_move(3, false);
    ASSERT_TRUE(referee.play(mine));
    c.send("usermove " + mine);
    lines = c.until("move ");
    ASSERT_FALSE(lines.empty());
    for (const std::string& l : lines) EXPECT_FALSE(starts_with(l, "My move is")) << l;
    EXPECT_TRUE(referee.play(lines.back().substr(5))) << lines.back();
}

// The "go" that follows a take-back or a set-up is for the console user: a
// GUI in force mode would otherwise see the engine move on its own.
TEST(ConsoleFaults, NoGoOfItsOwnInXboardMode) {
    Console c({"--xboard"});
    c.send("xboard");
    c.send("protover 2");
    c.until("feature done=1");
    c.sync();
    c.received();
    c.run("new");
    c.run("force");
    c.run("usermove e2e4");
    c.run("undo");
    c.run("usermove d2d4");
    c.run("setboard 4k3/8/8/8/8/8/4P3/4K2R w K - 0 1");
    c.run("usermove e2e4");
    EXPECT_EQ(c.received(),
              (Lines{"new", "force", "usermove e2e4", "force", "undo", "usermove d2d4",
                     "setboard 4k3/8/8/8/8/8/4P3/4K2R w K - 0 1", "usermove e2e4"}));
}

// At the console the "go" after a take-back does not eat the lines typed
// ahead of it.
TEST(ConsoleFaults, LinesTypedAheadOfTheComputersGoAreKept) {
    Console c;
    c.run("depth 2");
    c.run("undo");
    c.received();
    ASSERT_TRUE(c.process().write("e4\nversion\n"));
    Lines lines = c.until("My move is : ");
    ASSERT_TRUE(!lines.empty() && starts_with(lines.back(), "My move is : ")) << "no move";
    const std::string answer = lines.back();
    const Lines rest = c.sync();
    lines.insert(lines.end(), rest.begin(), rest.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), Version), lines.end());
    EXPECT_EQ(c.received(), (Lines{"e2e4", "go"}));
    Referee referee;
    ASSERT_TRUE(referee.play("e4"));
    EXPECT_TRUE(referee.play(answer.substr(13))) << answer;
}

// Lines longer than the input buffer are refused whole, never cut into
// commands; lines that fit are read whole however they arrive.
TEST(ConsoleFaults, OverlongLinesAreRefusedWhole) {
    Console c;
    c.received();
    const std::string refused = "Input line longer than 4094 characters: ignored.";
    // A move text after the overlong part would be played if the line were split.
    ASSERT_TRUE(c.process().write(std::string(5000, ' ') + "e4\nversion\n"));
    EXPECT_EQ(c.sync(), (Lines{refused, Version}));
    EXPECT_EQ(c.received(), Lines{});

    // In pieces, each read on its own: still one line, still refused.
    ASSERT_TRUE(c.process().write(std::string(3000, 'x')));
    ASSERT_TRUE(c.process().wait_input_taken());
    ASSERT_TRUE(c.process().write(std::string(3000, 'x')));
    ASSERT_TRUE(c.process().wait_input_taken());
    ASSERT_TRUE(c.process().write("e4\nversion\n"));
    EXPECT_EQ(c.sync(), (Lines{refused, Version}));

    // The longest line that fits is one line.
    const std::string longest(4094, 'y');
    ASSERT_TRUE(c.process().write(longest + "\n"));
    EXPECT_EQ(c.sync(), Lines{"Invalid move: " + longest});
    EXPECT_EQ(c.received(), Lines{});
}

// The clock lines belong to a line taken, not to a pass that finds only an
// unfinished one.
TEST(ConsoleFaults, ClockLinesOncePerLine) {
    Console c;
    c.sync();
    ASSERT_TRUE(c.process().write("vers"));
    ASSERT_TRUE(c.process().wait_input_taken()); // read alone, before the rest is written
    ASSERT_TRUE(c.process().write("ion\n"));
    EXPECT_EQ(c.sync(true), (Lines{"TimeLimit[0] = 0", "TimeLimit[1] = 0", Version}));
}

// The end of input ends the program as quit does, a last line without its
// line end included; the prompt comes back after a command that has no
// answer and after the adapter's answer to one that has.
TEST(ConsoleFaults, EndOfInputAndThePrompt) {
    {
        Console c;
        ASSERT_TRUE(c.process().write("post\nversion"));
        c.process().close_input();
        const Lines out = c.process().read_all();
        EXPECT_EQ(c.process().wait(), 0);
        Lines shown;
        for (const std::string& l : out) shown.push_back(strip_prompts(l));
        EXPECT_EQ(shown, (Lines{"TimeLimit[0] = 0", "TimeLimit[1] = 0", "TimeLimit[0] = 0",
                                "TimeLimit[1] = 0", Version, ""}));
        // Three prompts: at the start, after post, after version.
        int prompts = 0;
        for (const std::string& l : out)
            for (size_t at = l.find("White (1) : "); at != std::string::npos;
                 at = l.find("White (1) : ", at + 1))
                ++prompts;
        EXPECT_EQ(prompts, 3);
    }
    {
        Console c;
        c.send("memory");
        auto answer = c.process().read_until("Current HashSize is 16 MB");
        ASSERT_TRUE(answer);
        c.process().close_input();
        EXPECT_EQ(c.process().read_all(), Lines{"White (1) : "});
        EXPECT_EQ(c.process().wait(), 0);
    }
}

// quit while the adapter builds a book ends only after the book is written:
// the book is whole (the same as one built on its own) and no scratch file is
// left behind.
TEST(ConsoleFaults, QuitWaitsForTheBookBeingBuilt) {
    Console c;
    // Random legal games, many enough that building takes a while.
    {
        std::ofstream pgn(c.dir().file("games.pgn"));
        for (unsigned game = 0; game < 1500; ++game) {
            Referee referee;
            pgn << "[Event \"g" << game << "\"]\n[Result \"1-0\"]\n\n";
            for (unsigned ply = 0; ply < 60; ++ply) {
                const std::string move = referee.some_move(game * 31 + ply * 7 + 1, true);
                if (move.empty()) break;
                if (ply % 2 == 0) pgn << ply / 2 + 1 << ". ";
                pgn << move << " ";
                referee.play(move);
            }
            pgn << "1-0\n\n";
        }
    }
    ASSERT_TRUE(c.process().write("book add games.pgn\nquit\n"));
    c.process().read_all(zz_test::SearchSeconds);
    EXPECT_EQ(c.process().wait(zz_test::AnswerSeconds), 0);
    EXPECT_EQ(file_names(c.dir().path()),
              (Lines{"adapter.log", "book.bin", "games.pgn", "zeruzariz.ini"}));

    const std::string reference = c.dir().file("reference.bin");
    const std::string games = c.dir().file("games.pgn");
    const char* const argv[] = {"make-book", "-pgn", games.c_str(), "-bin", reference.c_str()};
    ASSERT_TRUE(adapter::book_make(5, argv));
    const std::string book = read_file(c.dir().file("book.bin"));
    EXPECT_FALSE(book.empty());
    EXPECT_EQ(book.size() % 16, 0u);
    EXPECT_TRUE(book == read_file(reference)) << "the book differs from one built on its own";
}

// load and epdload pass on the position as set up, not the file's first
// line (a comment, a position number or a missing file made the two boards
// disagree); nothing is sent and nothing changes when no position was read.
TEST(ConsoleFaults, LoadSendsThePositionSetUp) {
    Console c;
    {
        std::ofstream epd(c.dir().file("two.epd"));
        epd << "; two positions\n"
            << "rnbqkb1r/pppppppp/5n2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 1 2 id \"one\";\n"
            << "4k3/8/8/8/8/8/4P3/4K2R w K - 0 1 id \"two\";\n";
    }
    c.run("depth 2");
    c.run("e4");
    c.until("My move is : ");
    c.sync();
    c.received();
    const Lines before = c.run("show game");
    for (const char* missing : {"load missing.epd", "epdload missing.epd", "load two.epd 9"}) {
        SCOPED_TRACE(missing);
        c.run(missing);
        EXPECT_EQ(c.received(), Lines{});
        EXPECT_EQ(c.run("show game"), before);
    }

    c.run("load two.epd 2");
    const std::string fen = "4k3/8/8/8/8/8/4P3/4K2R w K - 0 1";
    EXPECT_EQ(c.received(), Lines{"setboard " + fen});
    Referee referee(fen.c_str());
    // The computer answers the next move from there.
    c.send("Rh8+");
    ASSERT_TRUE(referee.play("Rh8+"));
    const Lines lines = c.until("My move is : ");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(referee.play(lines.back().substr(13))) << lines.back();

    c.sync();
    c.received();
    c.run("epdload two.epd");
    EXPECT_EQ(c.received(),
              Lines{"setboard rnbqkb1r/pppppppp/5n2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 1 2"});
}

// pgnload gives the adapter the game's first position and its moves, so that
// take-backs agree; the computer then plays on from the game's end.
TEST(ConsoleFaults, PgnloadSendsTheGameItLoaded) {
    Console c;
    {
        std::ofstream pgn(c.dir().file("game.pgn"));
        pgn << "[Event \"e\"]\n[Result \"*\"]\n\n1. e4 e5 2. Nf3 *\n";
        std::ofstream set_up(c.dir().file("setup.pgn"));
        set_up << "[Event \"e\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K2R w K - 0 30\"]\n"
               << "[Result \"*\"]\n\n30. Rh7 Kd8 *\n";
    }
    c.run("depth 2");
    c.received();
    c.run("pgnload none.pgn");
    EXPECT_EQ(c.received(), Lines{});

    c.run("pgnload game.pgn");
    EXPECT_EQ(c.received(),
              (Lines{"setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4",
                     "e7e5", "g1f3"}));
    c.run("undo");
    Lines moves = {"e4", "e5"};
    c.send("Nc3");
    moves.push_back("Nc3");
    const Lines lines = c.until("My move is : ");
    ASSERT_FALSE(lines.empty());
    Referee referee;
    for (const std::string& m : moves) ASSERT_TRUE(referee.play(m));
    EXPECT_TRUE(referee.play(lines.back().substr(13))) << lines.back();

    c.sync();
    c.received();
    c.run("pgnload setup.pgn");
    EXPECT_EQ(c.received(), (Lines{"setboard 4k3/8/8/8/8/8/4P3/4K2R w K - 0 30", "h1h7", "e8d8"}));
}

// The log file slots of "name": the first free log.NNN, the moves and the
// ratings written to it, closed by "result" with the matching game file.
TEST(ConsoleFaults, NameOpensTheNextFreeLogAndResultClosesIt) {
    Console c;
    for (const char* taken : {"log.000", "log.001"}) std::ofstream(c.dir().file(taken)) << "old\n";
    c.run("name Ann");
    c.run("force");
    c.run("e4");
    c.run("rating 1500 1400");
    const Lines closed = c.run("result 1-0");
    EXPECT_NE(std::find(closed.begin(), closed.end(), "Save to game.002"), closed.end());
    const std::string log = read_file(c.dir().file("log.002"));
    EXPECT_NE(log.find("1. e4\n"), std::string::npos) << log;
    EXPECT_NE(log.find("my rating = 1500, opponent rating = 1400\n"), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.size() - 12), "result: 1-0\n");
    EXPECT_NE(read_file(c.dir().file("game.002")).find("[White \""), std::string::npos);
    EXPECT_EQ(read_file(c.dir().file("log.000")), "old\n");
    // After the result the ratings line goes to the screen again.
    EXPECT_EQ(c.run("rating 1 2"), Lines{"my rating = 1, opponent rating = 2"});

    // A GUI names the opponent of each game; a game without a result leaves
    // its log closed when the next name comes, not open for ever.
    c.run("name Bob");
    c.run("name Cid");
    const std::string fds = "/proc/" + std::to_string(c.process().pid()) + "/fd";
    std::vector<std::string> logs_open;
    for (const auto& fd : std::filesystem::directory_iterator(fds)) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
        if (target.find("/log.") != std::string::npos) logs_open.push_back(target);
    }
    ASSERT_EQ(logs_open.size(), 1u);
    EXPECT_EQ(logs_open[0], c.dir().file("log.004"));
}
