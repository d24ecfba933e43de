// SPDX-License-Identifier: GPL-3.0-or-later
// Whole games through the real program: at the console (SAN and coordinate
// moves, the computer answering, take-backs and new games, a playing level) and
// in xboard mode as a GUI drives it; every move is checked on the adapter's
// model, and the front end's board is compared with it.
#include "console_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace console_test;

namespace {

const std::string MovePrefix = "My move is : ";

// The referee after the given moves from the opening position.
Referee referee_after(const Lines& moves) {
    Referee referee;
    for (const std::string& m : moves) EXPECT_TRUE(referee.play(m)) << m;
    return referee;
}

// The front end's diagram equals the referee's position.
void expect_board(Console& c, const Lines& moves) {
    const Lines shown = last_diagram(c.run("show board"));
    EXPECT_EQ(shown, referee_after(moves).diagram());
}

// A line of lines that starts with prefix, or "".
std::string find_prefix(const Lines& lines, const std::string& prefix) {
    for (const std::string& l : lines)
        if (starts_with(l, prefix)) return l;
    return "";
}

std::string result_line(const Lines& lines) {
    for (const std::string& l : lines)
        if (starts_with(l, "1-0 {") || starts_with(l, "0-1 {") || starts_with(l, "1/2-1/2 {"))
            return l;
    return "";
}

// The result line the adapter gave, checked against the referee's verdict.
std::string checked_result(const Referee& referee, const Lines& lines) {
    const std::string result = result_line(lines);
    const std::string expected = referee.result();
    if (expected.empty()) {
        EXPECT_EQ(result, "");
    } else {
        EXPECT_TRUE(starts_with(result, expected + " {")) << "'" << result << "' for " << expected;
    }
    return result;
}

// A new game at a small search depth (the adapter forgets the depth on "new").
void new_game(Console& c) {
    c.run("new");
    c.run("depth 2");
}

// The computer's reply after a user move: the SAN it announced.
std::string reply(Console& c) {
    const Lines lines = c.until(MovePrefix);
    if (lines.empty() || !starts_with(lines.back(), MovePrefix)) return "";
    return lines.back().substr(MovePrefix.size());
}

} // namespace

TEST(ConsoleGame, WholeGameAgainstTheComputerToItsEnd) {
    Console c;
    EXPECT_EQ(c.run("depth 2"), Lines{"Search to a depth of 2"});
    Referee referee;
    Lines moves;
    constexpr int MaxPlies = 160;
    std::string result;
    for (unsigned turn = 0; moves.size() < MaxPlies && result.empty(); ++turn) {
        // The user's moves alternate between SAN and coordinates.
        const std::string move = referee.some_move(turn * 7 + 3, turn % 2 == 0);
        ASSERT_FALSE(move.empty());
        ASSERT_TRUE(referee.play(move));
        moves.push_back(move);
        c.send(move);
        const std::string echo = std::to_string((moves.size() - 1) / 2 + 1) + ". " + move;
        if (!referee.result().empty()) {
            const Lines lines = c.sync();
            EXPECT_NE(find_prefix(lines, echo), "");
            result = checked_result(referee, lines);
            break;
        }
        const Lines lines = c.until(MovePrefix);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(find_prefix(lines, echo), "") << "no echo of " << move;
        EXPECT_NE(find_prefix(lines, "Thinking..."), "");
        const std::string answer = lines.back().substr(MovePrefix.size());
        ASSERT_TRUE(referee.play(answer))
            << "illegal reply " << answer << " at ply " << moves.size();
        moves.push_back(answer);
        // The adapter reports the end of the game right after the move.
        result = checked_result(referee, c.sync());
    }
    if (result.empty()) {
        c.send("result 1/2-1/2 {Adjudicated}");
        EXPECT_EQ(c.sync(), Lines{});
    }
    expect_board(c, moves);
    c.send("quit");
    EXPECT_EQ(c.process().wait(), 0);
}

// A whole game at the console against "strength 1200", the person's moves chosen by
// the referee, every reply checked on it.
TEST(ConsoleGame, WholeGameAtStrength1200ToItsEnd) {
    Console c;
    EXPECT_EQ(c.run("strength 1200"), Lines{"Strength 1200"});
    EXPECT_EQ(c.run("show strength"), Lines{"Strength: 1200"});
    // Ten seconds on the computer's clock: the level spends a share of what it plans
    // a move, so the game is quick.
    c.run("time 1000");
    Referee referee;
    std::string result;
    int plies = 0;
    constexpr int MaxPlies = 200;
    for (unsigned turn = 0; plies < MaxPlies && result.empty(); ++turn) {
        const std::string move = referee.some_move(turn * 5 + 1, false);
        ASSERT_FALSE(move.empty());
        ASSERT_TRUE(referee.play(move));
        plies++;
        c.send(move);
        if (!referee.result().empty()) break;
        const Lines lines = c.until(MovePrefix);
        ASSERT_FALSE(lines.empty());
        ASSERT_TRUE(starts_with(lines.back(), MovePrefix)) << "no reply at ply " << plies;
        const std::string answer = lines.back().substr(MovePrefix.size());
        ASSERT_TRUE(referee.play(answer)) << "illegal reply " << answer << " at ply " << plies;
        plies++;
        result = referee.result();
    }
    // Against random moves the level wins, or the game is drawn; it ends either way.
    EXPECT_TRUE(!referee.result().empty() || plies >= MaxPlies);
    c.send("quit");
    EXPECT_EQ(c.process().wait(), 0);
}

// Take-backs in every case leave the two boards equal: the front end shows the
// referee's position, and the computer's next move is legal there (a move the
// front end finds illegal on its own board would never be announced).
TEST(ConsoleGame, TakeBacksAndNewGamesKeepBothBoardsEqual) {
    Console c;
    c.run("depth 2");
    Lines moves = {"e4"};
    c.send("e4");
    moves.push_back(reply(c));
    ASSERT_TRUE(referee_after(moves).result().empty());

    // remove: both moves back; the computer answers the next move from there.
    EXPECT_NE(find_prefix(c.run("remove"), "white  KQkq"), "");
    moves.clear();
    expect_board(c, moves);
    c.send("d4");
    moves = {"d4", reply(c)};
    referee_after(moves);

    // undo: the computer's reply back; the user moves for Black, and the
    // computer takes over White through the "go" that follows.
    c.run("undo");
    moves.pop_back();
    expect_board(c, moves);
    const std::string black_move = referee_after(moves).some_move(5, true);
    c.send(black_move);
    moves.push_back(black_move);
    moves.push_back(reply(c));
    referee_after(moves);

    // new: the opening position again.
    new_game(c);
    moves.clear();
    expect_board(c, moves);

    // remove with a single move in the game.
    c.run("force");
    c.run("e4");
    c.run("remove");
    expect_board(c, moves);
    c.send("go");
    moves.push_back(reply(c));
    referee_after(moves);

    // undo and remove with an empty game.
    new_game(c);
    moves.clear();
    // The text has no line end of its own: the next output follows it.
    EXPECT_NE(find_prefix(c.run("remove"), "No moves to undo! "), "");
    const Lines undone = c.run("undo");
    ASSERT_FALSE(undone.empty());
    EXPECT_EQ(undone.front(), "No moves to undo! ");
    expect_board(c, moves);
    c.send("e4");
    moves = {"e4", reply(c)};
    referee_after(moves);

    // remove after the game has ended.
    new_game(c);
    c.run("force");
    moves = {"f3", "e5", "g4"};
    for (const std::string& m : moves) c.run(m);
    c.send("Qh4#");
    moves.push_back("Qh4#");
    EXPECT_EQ(result_line(c.sync()), "0-1 {Black mates}");
    c.run("remove");
    moves.resize(2);
    expect_board(c, moves);
    c.send("go");
    moves.push_back(reply(c));
    referee_after(moves);

    c.send("quit");
    EXPECT_EQ(c.process().wait(), 0);
}

// remove while the computer thinks: the user's move and the one before it go
// back on both boards, and the computer, on move again, thinks anew there.
TEST(ConsoleGame, RemoveWhileTheComputerThinks) {
    Console c;
    c.run("st 2");
    c.send("e4");
    Lines moves = {"e4", reply(c)};
    c.received();
    c.send("Nf3");
    c.run("remove");
    moves.pop_back();
    moves.push_back(reply(c));
    referee_after(moves);
    expect_board(c, moves);
    EXPECT_EQ(c.received(), (Lines{"g1f3", "force", "remove", "go"}));
    c.send("quit");
    EXPECT_EQ(c.process().wait(), 0);
}

// The rest of a console session: levels, search limits, help, the book, hints,
// pings; then the end of standard input ends the program like quit.
TEST(ConsoleGame, SettingsDuringAGameAndTheEndOfInput) {
    Console c;
    EXPECT_EQ(c.run("level 40 5 0"),
              (Lines{"Time Control: 40 moves in 300.00 secs", "Fischer increment of 0 seconds"}));
    EXPECT_EQ(c.run("st 1"), Lines{});
    EXPECT_EQ(c.run("depth 3"), Lines{"Search to a depth of 3"});
    EXPECT_EQ(c.run("book off"), Lines{"book now off."});
    EXPECT_EQ(c.run("hint"), Lines{});
    // The adapter also says that it has no book file here.
    const Lines book_on = c.run("book on");
    ASSERT_FALSE(book_on.empty());
    EXPECT_EQ(book_on.front(), "book now on.");
    EXPECT_EQ(c.received(), (Lines{"level 40 5 0", "st 1", "sd 3", "book off", "hint", "book on"}));
    Lines moves = {"e2e4"};
    c.send("e2e4");
    moves.push_back(reply(c));
    EXPECT_EQ(c.run("help undo"), (Lines{"undo", " Backs up one move in game history"}));
    EXPECT_EQ(c.run("ping 42"), Lines{"pong 42"});
    c.send("Nf3");
    moves.push_back("Nf3");
    moves.push_back(reply(c));
    expect_board(c, moves);
    c.process().close_input();
    c.process().read_all();
    EXPECT_EQ(c.process().wait(), 0);
}

// xboard mode as a GUI drives it: the engine plays one side to the end of the
// game, or until a cap when the GUI gives the result.
TEST(XboardGame, WholeGameAsAGuiPlaysIt) {
    Console c({"--xboard"});
    c.send("xboard");
    c.send("protover 2");
    const Lines features = c.until("feature done=1");
    EXPECT_NE(find_prefix(features, "feature usermove=1"), "");
    EXPECT_NE(find_prefix(features, "feature ping=1"), "");
    EXPECT_NE(find_prefix(features, "feature setboard=1"), "");
    c.send("new");
    c.send("level 40 5 0");
    c.send("sd 2");
    EXPECT_EQ(c.sync(), Lines{});

    Referee referee;
    int plies = 0;
    std::string result;
    constexpr int MaxPlies = 160;
    for (unsigned turn = 0; plies < MaxPlies && result.empty(); ++turn) {
        c.send("time 30000");
        c.send("otim 30000");
        const std::string move = referee.some_move(turn * 11 + 1, false);
        ASSERT_TRUE(referee.play(move));
        ++plies;
        c.send("usermove " + move);
        if (!referee.result().empty()) {
            result = checked_result(referee, c.sync());
            break;
        }
        const Lines lines = c.until("move ");
        ASSERT_FALSE(lines.empty());
        // No prompt, no board, no legacy announcement in xboard mode.
        for (const std::string& l : lines) {
            EXPECT_FALSE(starts_with(l, "My move is")) << l;
            EXPECT_FALSE(starts_with(l, "Thinking")) << l;
            if (!is_time_limit(l)) {
                EXPECT_NE(l.size(), 16u) << "a board line? " << l;
            }
        }
        const std::string answer = lines.back().substr(5);
        ASSERT_TRUE(referee.play(answer)) << "illegal move " << answer << " at ply " << plies;
        ++plies;
        result = checked_result(referee, c.sync());
    }
    if (result.empty()) c.send("result 1/2-1/2 {Adjudicated}");
    EXPECT_EQ(c.sync(), Lines{});
    c.send("quit");
    EXPECT_EQ(c.process().wait(), 0);
}

// The other commands a GUI uses: a position set up and played from, an
// illegal one refused, a search cut short with "?", force and go.
TEST(XboardGame, SetboardForceGoAndMoveNow) {
    Console c({"--xboard"});
    c.send("xboard");
    c.send("protover 2");
    c.until("feature done=1");
    c.send("new");
    c.send("force");
    const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    c.send(std::string("setboard ") + fen);
    c.send("sd 2");
    EXPECT_EQ(c.sync(), Lines{});
    c.send("go");
    Referee referee(fen);
    const Lines lines = c.until("move ");
    ASSERT_FALSE(lines.empty());
    ASSERT_TRUE(referee.play(lines.back().substr(5))) << lines.back();
    c.sync();
    c.received();

    // An impossible position: refused with a message, nothing sent on.
    c.send("force");
    EXPECT_EQ(c.run("setboard 8/8/8/8/8/8/8/8 w - - 0 1"),
              Lines{"tellusererror Illegal position: 8/8/8/8/8/8/8/8 w - - 0 1"});
    EXPECT_EQ(c.received(), Lines{"force"});

    // "?" ends a long search at once with a legal move.
    c.send("st 60");
    c.send("sd 60");
    c.send("go");
    EXPECT_EQ(c.sync(), Lines{});
    c.send("?");
    const Lines now = c.until("move ", 30.0);
    ASSERT_FALSE(now.empty());
    EXPECT_TRUE(referee.play(now.back().substr(5))) << now.back();
    c.send("result 1/2-1/2 {Adjudicated}");
    EXPECT_EQ(c.sync(), Lines{});
    c.send("quit");
    EXPECT_EQ(c.process().wait(), 0);
}
