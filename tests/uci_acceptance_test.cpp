// SPDX-License-Identifier: GPL-3.0-or-later
// The program driven as a chess GUI drives it: odd option values, long move
// lists that arrive in pieces, pondering games with hits and misses, stray
// commands, and the end of the session in the middle of a search.
#include "support/process.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/board.h"
#include "engine/fen.h"
#include "engine/list.h"
#include "engine/move.h"
#include "engine/move_do.h"
#include "engine/move_gen.h"
#include "engine/protocol.h"

using zz_test::Process;

namespace {

// Generous: the machine may be loaded and the build sanitized.
constexpr double Answer = zz_test::SearchSeconds;

// The word after `key` in a line ("" if the key is not there).
std::string word_after(const std::string& line, const std::string& key) {
    const std::size_t at = line.find(key);
    if (at == std::string::npos) return "";
    const std::size_t start = at + key.size();
    const std::size_t end = line.find(' ', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<std::string> split_words(const std::string& text) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// The position a search was asked about, kept with the engine's own model.
struct Position {
    engine::board_t board;
    std::string moves; // " m1 m2 ..." after the start

    Position() {
        engine::engine_tables_init();
        engine::board_from_fen(&board, engine::StartFen);
    }
    std::string line() const {
        return "position startpos" + (moves.empty() ? std::string() : " moves" + moves);
    }
    // Plays the move if it is legal here; false otherwise (the board is unchanged).
    bool play(const std::string& text) {
        engine::list_t legal[1];
        engine::gen_legal_moves(legal, &board);
        const int move = engine::move_from_string(text.c_str(), &board);
        if (move == engine::MoveNone || !engine::list_contain(legal, move)) return false;
        engine::undo_t undo[1];
        engine::move_do(&board, move, undo);
        moves += " " + text;
        return true;
    }
    std::vector<std::string> legal_moves() {
        engine::list_t legal[1];
        engine::gen_legal_moves(legal, &board);
        std::vector<std::string> texts;
        for (int i = 0; i < legal->size; i++) {
            char text[8];
            if (engine::move_to_string(legal->move[i], text, sizeof text)) texts.push_back(text);
        }
        return texts;
    }
};

// Checks what a GUI relies on in the lines of one search of `pos`: every
// reported line is playable, the answer is legal (or the null move when
// nothing is), and so is the suggested ponder move after it.
void check_answer(const std::vector<std::string>& lines, const Position& pos) {
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        const std::size_t pv = line.find(" pv ");
        if (line.rfind("info ", 0) != 0 || pv == std::string::npos) continue;
        Position copy = pos;
        for (const std::string& move : split_words(line.substr(pv + 4)))
            ASSERT_TRUE(copy.play(move)) << "\"" << line << "\" after" << pos.moves;
    }
    const std::string& answer = lines.back();
    Position copy = pos;
    const std::string best = word_after(answer, "bestmove ");
    if (copy.legal_moves().empty()) {
        EXPECT_EQ(answer, "bestmove 0000") << pos.moves;
        return;
    }
    ASSERT_TRUE(copy.play(best)) << "\"" << answer << "\" after" << pos.moves;
    const std::string ponder = word_after(answer, "ponder ");
    if (!ponder.empty()) {
        EXPECT_TRUE(copy.play(ponder)) << "\"" << answer << "\"";
    }
}

// The program in UCI mode after its handshake.
struct Session {
    Process p;
    explicit Session(const zz_test::ProcessOptions& options = {}) : p({"--uci"}, options) {
        EXPECT_TRUE(p.write_line("uci"));
        EXPECT_TRUE(p.read_until("uciok", Answer)) << "no handshake";
    }
    void send(const std::string& line) { EXPECT_TRUE(p.write_line(line)) << line; }
    // The lines of one search up to its "bestmove"; empty if none comes.
    std::vector<std::string> answer() {
        return p.read_until("bestmove", Answer).value_or(std::vector<std::string>{});
    }
    // Ends the session; the process must end cleanly and quietly.
    void quit() {
        send("quit");
        EXPECT_EQ(p.wait(Answer), 0);
        EXPECT_EQ(p.error_output(), "");
    }
};

// ---------------------------------------------------------------------------
// Options

// Values a GUI's dialog lets through: out of range, negative, huge, not a
// number, empty. Each set is given before and after the first initialisation
// (evaluation weights only count at the first one); the engine must go on
// answering legal moves, without a message and without undefined behaviour.
TEST(ProgramUciAcceptance, OddOptionValuesStillGiveLegalMoves) {
    const std::vector<std::vector<std::string>> cases = {
        {"Hash value 0", "Hash value -5", "Hash value abc", "Hash value "},
        {"Hash value 3", "Hash value 4"},
        {"NullMove Pruning value Sometimes", "NullMove Reduction value 99",
         "Verification Search value ", "Verification Reduction value -9"},
        {"NullMove Pruning value Always", "NullMove Reduction value 0",
         "Verification Search value Always", "Verification Reduction value 0"},
        {"History Pruning value maybe", "History Threshold value 1000"},
        {"History Threshold value -7", "Quiescence Check Plies value -3"},
        {"Futility Pruning value true", "Futility Margin value 99999", "Delta Pruning value yes",
         "Delta Margin value -5", "Quiescence Check Plies value 50"},
        {"Futility Pruning value 1", "Futility Margin value -99999", "Delta Pruning value TRUE",
         "Delta Margin value 2147483648"},
        {"Material value 400", "Piece Activity value 999999", "King Safety value -100",
         "Pawn Structure value 2147483648", "Passed Pawns value 400"},
        {"Material value 0", "Piece Activity value 0", "King Safety value 0",
         "Pawn Structure value 0", "Passed Pawns value 0"},
        {"Ponder value true", "OwnBook value nonsense"},
    };
    const std::vector<std::string> positions = {
        "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5",
        "position fen 8/2p1k1P1/8/1P6/8/8/1p2K1p1/8 w - - 0 1",
        "position fen r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 0 1",
    };
    for (const auto& options : cases) {
        SCOPED_TRACE(options.front());
        for (const bool after_init : {false, true}) {
            SCOPED_TRACE(after_init ? "after the first isready" : "before it");
            Session s;
            if (after_init) {
                s.send("isready");
                ASSERT_TRUE(s.p.read_until("readyok", Answer));
            }
            for (const std::string& option : options) s.send("setoption name " + option);
            for (const std::string& line : positions) {
                s.send(line);
                s.send("go depth 5");
                const std::vector<std::string> lines = s.answer();
                ASSERT_FALSE(lines.empty()) << line;
                // The position line names the FEN; replay it on the test's model.
                Position pos;
                const std::size_t fen = line.find("fen ");
                if (fen != std::string::npos) {
                    engine::board_from_fen(&pos.board, line.substr(fen + 4).c_str());
                } else {
                    for (const std::string& move :
                         split_words(line.substr(line.find("moves ") + 6)))
                        ASSERT_TRUE(pos.play(move));
                }
                check_answer(lines, pos);
            }
            s.quit();
        }
    }
}

// A GUI resizes the table and starts new games between searches; buttons
// (setoption without a value) are ignored.
TEST(ProgramUciAcceptance, HashChangesAndNewGamesBetweenSearches) {
    Session s;
    const char* steps[] = {"isready",
                           "setoption name Hash value 64",
                           "setoption name Clear Hash",
                           "ucinewgame",
                           "setoption name Hash value 2", // below the minimum: the table stays
                           "setoption name hash value 4",
                           "ucinewgame",
                           "setoption name Hash value 32"};
    Position pos;
    const char* game[] = {"e2e4", "c7c5", "g1f3", "d7d6", "d2d4", "c5d4"};
    int ply = 0;
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        s.send(step);
        if (std::string(step) == "ucinewgame") {
            pos = Position();
            ply = 0;
        } else if (ply < 6) {
            ASSERT_TRUE(pos.play(game[ply++]));
        }
        s.send(pos.line());
        s.send("go depth 6");
        check_answer(s.answer(), pos);
    }
    s.quit();
}

// ---------------------------------------------------------------------------
// Positions

// A game of 1000 plies and more whose "position" line (over 5000 bytes)
// reaches the program in pieces of any size, with pauses between them. Only
// the whole list, played exactly, ends where Black mates at once, and one
// move later where White is mated; a line split anywhere would stop short.
TEST(ProgramUciAcceptance, LongMoveListWrittenInPiecesIsPlayedWhole) {
    std::string list;
    for (int i = 0; i < 250; i++) list += " g1f3 g8f6 f3g1 f6g8";
    list += " f2f3 e7e5 g2g4";
    std::mt19937 random(20261222);
    Session s;
    auto send_in_pieces = [&](const std::string& line) {
        std::size_t at = 0;
        while (at < line.size()) {
            const std::size_t size = 1 + random() % 700;
            ASSERT_TRUE(s.p.write(line.substr(at, size)));
            at += size;
            usleep(static_cast<useconds_t>(random() % 20000));
        }
        ASSERT_TRUE(s.p.write("\n"));
    };
    send_in_pieces("position startpos moves" + list);
    s.send("go depth 3");
    std::vector<std::string> lines = s.answer();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(word_after(lines.back(), "bestmove "), "d8h4");

    send_in_pieces("position startpos moves" + list + " d8h4");
    s.send("go wtime 1000 btime 1000");
    lines = s.answer();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "bestmove 0000");
    s.quit();
}

// ---------------------------------------------------------------------------
// Pondering

// The engine ponders on the move it suggests; the referee playing the other
// side alternately plays that move ("ponderhit") and another one ("stop",
// then a new search), as a GUI does. Every answer, ponder move and reported
// line must be legal in the position it belongs to, on hits and misses alike,
// and each search gives exactly one "bestmove".
TEST(ProgramUciAcceptance, PonderingGamesWithHitsAndMisses) {
    const char* openings[] = {"", " d2d4 g8f6 c2c4 e7e6", " e2e4 c7c6 d2d4 d7d5 e4e5"};
    Session s;
    s.send("setoption name Ponder value true");
    s.send("setoption name OwnBook value false");
    const std::string go = "go wtime 2000 btime 2000 winc 20 binc 20";
    int hits = 0, misses = 0;
    for (const char* opening : openings) {
        SCOPED_TRACE(std::string("opening") + opening);
        s.send("ucinewgame");
        Position pos;
        for (const std::string& move : split_words(opening)) ASSERT_TRUE(pos.play(move));

        std::optional<Position> pondered; // the position of a running ponder search
        for (int ply = 0; ply < 30; ply++) {
            if (pos.legal_moves().empty()) break;
            std::vector<std::string> lines;
            if (pondered && ply % 4 == 1) {
                // Hit: the other side plays the predicted move.
                pos = *pondered;
                s.send("ponderhit");
                hits++;
                lines = s.answer();
            } else {
                if (pondered) {
                    // Miss: another legal move; the ponder answer is discarded.
                    s.send("stop");
                    const std::vector<std::string> stopped = s.answer();
                    check_answer(stopped, *pondered);
                    misses++;
                    const std::string predicted =
                        pondered->moves.substr(pondered->moves.rfind(' ') + 1);
                    std::vector<std::string> others = pos.legal_moves();
                    for (const std::string& move : others) {
                        if (move == predicted) continue;
                        ASSERT_TRUE(pos.play(move));
                        break;
                    }
                    if (pos.legal_moves().empty()) break;
                }
                s.send(pos.line());
                s.send(go);
                lines = s.answer();
            }
            pondered.reset();
            ASSERT_FALSE(lines.empty()) << "no answer after" << pos.moves;
            check_answer(lines, pos);
            if (lines.back() == "bestmove 0000") break;
            ASSERT_TRUE(pos.play(word_after(lines.back(), "bestmove ")));
            const std::string ponder = word_after(lines.back(), "ponder ");
            if (ponder.empty()) {
                // Nothing suggested: the other side plays its first legal move.
                std::vector<std::string> replies = pos.legal_moves();
                if (replies.empty()) break;
                ASSERT_TRUE(pos.play(replies.front()));
                continue;
            }
            Position next = pos;
            ASSERT_TRUE(next.play(ponder));
            s.send(next.line());
            s.send(go + " ponder");
            pondered = next;
        }
        if (pondered) {
            s.send("stop");
            check_answer(s.answer(), *pondered);
        }
    }
    EXPECT_GT(hits, 0);
    EXPECT_GT(misses, 0);
    // Exactly one answer per search: nothing is left over.
    s.send("isready");
    const auto rest = s.p.read_until("readyok", Answer);
    ASSERT_TRUE(rest);
    for (const std::string& line : *rest) EXPECT_NE(line.rfind("bestmove", 0), 0u) << line;
    s.quit();
}

// ---------------------------------------------------------------------------
// The engine's own book

// A "BookFile" that names a folder (typed by hand, or left empty while the
// package data folder exists) is a file the engine cannot read: no book, no
// message, and the engine searches as usual.
TEST(ProgramUciAcceptance, BookFileThatIsAFolderMeansNoBook) {
    char pattern[] = "/tmp/zz_book_folder_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    struct Case {
        const char* name;
        std::string book_file;
        std::vector<std::string> env;
    } cases[] = {
        {"a folder by name", folder, {}},
        {"an empty name in the package data folder", "", {"ZERUZARIZ_PKGDATADIR=" + folder}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zz_test::ProcessOptions options;
        options.env = c.env;
        Session s(options);
        s.send("setoption name BookFile value " + c.book_file);
        s.send("isready");
        ASSERT_TRUE(s.p.read_until("readyok", Answer)) << s.p.error_output();
        s.send("position startpos");
        s.send("go depth 3");
        check_answer(s.answer(), Position());
        s.quit();
    }
    rmdir(folder.c_str());
}

// ---------------------------------------------------------------------------
// Stray commands and the end of the session

// "stop" and "ponderhit" with no search, or after the answer, change nothing
// and produce no line.
TEST(ProgramUciAcceptance, StrayStopAndPonderhitAreIgnored) {
    Session s;
    s.send("stop");
    s.send("ponderhit");
    s.send("isready");
    EXPECT_EQ(s.p.read_line(Answer).value_or("<none>"), "readyok");
    s.send("position startpos moves e2e4");
    s.send("go depth 4");
    Position pos;
    ASSERT_TRUE(pos.play("e2e4"));
    check_answer(s.answer(), pos);
    s.send("stop");
    s.send("ponderhit");
    s.send("stop");
    s.send("isready");
    EXPECT_EQ(s.p.read_line(Answer).value_or("<none>"), "readyok");
    s.quit();
}

// A GUI that does not wait for the answer to "stop" sends the next position
// and "go" at once, in the same write: the stopped search answers for its own
// position, then the new search for the new one; nothing is swallowed.
TEST(ProgramUciAcceptance, StopFollowedAtOnceByTheNextSearch) {
    for (const char* go : {"go ponder wtime 5000 btime 5000", "go infinite", "go depth 40"}) {
        SCOPED_TRACE(go);
        Session s;
        s.send("setoption name OwnBook value false");
        Position first;
        for (const char* move : {"e2e4", "e7e5"}) ASSERT_TRUE(first.play(move));
        Position second = first;
        ASSERT_TRUE(second.play("g1f3"));
        s.send(first.line());
        s.send(go);
        ASSERT_TRUE(s.p.read_until("info depth 2", Answer));
        ASSERT_TRUE(s.p.write("stop\n" + second.line() + "\ngo depth 4\n"));
        check_answer(s.answer(), first);
        check_answer(s.answer(), second);
        s.quit();
    }
}

// "quit" or the end of input while the engine thinks, or while it holds an
// answer back, ends the process at once with status 0.
TEST(ProgramUciAcceptance, QuitOrEndOfInputDuringASearch) {
    struct Case {
        const char* position;
        const char* go;
    } cases[] = {
        {"position startpos", "go infinite"},
        {"position startpos moves e2e4", "go ponder wtime 60000 btime 60000"},
        {"position startpos moves d2d4", "go depth 60"},
        {"position startpos", "go wtime 3600000 btime 3600000"},
        // One legal move: the search ends after depth 4 and holds its answer.
        {"position fen k7/2K5/8/8/8/8/8/1R6 b - - 0 1", "go infinite"},
    };
    for (const Case& c : cases) {
        for (const bool quit : {true, false}) {
            SCOPED_TRACE(std::string(c.go) + (quit ? ", quit" : ", end of input"));
            Session s;
            s.send(c.position);
            s.send(c.go);
            // The search is under way once its first iteration is reported.
            ASSERT_TRUE(s.p.read_until("info depth 1", Answer));
            if (quit)
                s.send("quit");
            else
                s.p.close_input();
            EXPECT_EQ(s.p.wait(Answer), 0);
            EXPECT_EQ(s.p.error_output(), "");
        }
    }
}

} // namespace
