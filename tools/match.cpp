// SPDX-License-Identifier: GPL-3.0-or-later
// match: a referee that plays one engine against another, each speaking UCI or xboard and
// each under its own real clock (the wall time from the last command that starts its
// thinking to its move, pipe latency included). Openings come from a book in the common
// 16-byte format or from an EPD or PGN file, each played twice with the colours swapped.
// Every move is checked against the adapter's model, games end by the rules or a move cap,
// and each game is written as PGN with its clock times. Several opponents make a gauntlet; a
// sequential test on game pairs can end the match at a verdict; a match taken up again counts
// the games already in its PGN file.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "adapter/board.h"
#include "adapter/fen.h"
#include "adapter/list.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/move_gen.h"
#include "adapter/move_legal.h"
#include "adapter/pgn.h"
#include "adapter/san.h"
#include "engine_process.h"
#include "match_rules.h"
#include "match_stats.h"

namespace {

using Clock = std::chrono::steady_clock;

// Plays matches between chess engines run as child processes and reports the score. main() reads
// the options, builds the openings, learns the engines' names from a trial handshake and starts
// worker threads that draw game indices from a shared counter. With the settings, an index fixes
// opponent, colours and opening, which lets a run be split or resumed. play_game() drives two
// Player objects, keeps board and clocks, and records the outcome in the shared Totals through
// count_game(). While workers run, Totals changes under its lock, and the settings and openings
// stay fixed.
double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

enum class Protocol { Uci, Xboard };

// One engine as given on the command line.
struct PlayerSpec {
    // Split by split_command() and run without a shell, so quotes work but variables and pipes do
    // not.
    std::string command;
    Protocol protocol = Protocol::Uci;
    // main() writes the settled name back here, so the engines started for the games keep it
    // whatever they announce.
    std::string name; // from the command line, else what the engine says, else the program
    std::vector<std::string> options; // NAME=VALUE
    // main() replaces negative values before a game starts, so play_game() can take its clocks
    // straight from here.
    long base = -1, inc = -1;         // ms; -1: the common --time/--inc
};

// The worker threads read this without a lock, so it must not change once they run. Two players
// exist from the start, so settings for the second can be stored before an --engine2 is seen.
struct Settings {
    // The first engine, then its opponents (one for a match, several for a gauntlet).
    std::vector<PlayerSpec> player = std::vector<PlayerSpec>(2);
    long games = 2;      // against each opponent
    long first_game = 1; // games before it are left out (a match split between runs)
    long jobs = 1;
    long seed = 1;
    long plies = 8;       // opening depth
    long max_moves = 200; // full moves before the game is drawn by the cap
    long base = 10000;
    long inc = 100;
    long depth = 0; // fixed depth a move instead of clocks (no time is charged)
    std::string book, openings, pgn_file, event = "match";
    bool verbose = false;
    bool resume = false; // games already in the PGN file are counted, not played again
    bool sprt = false;
    double elo0 = 0.0, elo1 = 0.0, alpha = 0.05, beta = 0.05;
};

// A start position (empty FEN: the initial one) and the moves that follow it.
struct Opening {
    std::string fen;
    std::vector<std::string> moves; // coordinate text
};

// Faults and results of one engine over the games against one opponent.
struct SideTotals {
    int wins = 0, draws = 0, losses = 0;
    // Each of these faults also loses its game, so the same game is counted in losses too.
    int time_losses = 0, illegal = 0, crashes = 0;
};

// The games of the first engine against one opponent.
struct Score {
    SideTotals side[2]; // the first engine, the opponent
    // Holds complete pairs; a single game waits in Totals::half_pairs until its partner is
    // counted.
    pentanomial_t pairs;
};

// Shared by the worker threads. The lock guards the scores, incidents, half_pairs, played and
// decided; name is settled before the threads start and is read without it.
struct Totals {
    std::mutex lock;
    std::vector<std::string> name; // by engine
    std::vector<Score> against;    // by opponent's engine index; [0] unused
    std::vector<std::string> incidents;
    // The first engine's points (in half points) in the game of each pair that ended first.
    std::map<long, int> half_pairs;
    long played = 0;
    bool decided = false; // the sequential test has accepted a hypothesis
};

// The move named by coordinate text if it is legal on the board, else MoveNone.
int legal_move(const std::string& text, const adapter::board_t& board) {
    // Reading the text and testing legality are separate steps, so a well-formed move that the
    // position forbids also ends up as MoveNone.
    const int move = adapter::move_from_can(text.c_str(), &board);
    if (move == adapter::MoveNone || !adapter::move_is_legal(move, &board))
        return adapter::MoveNone;
    return move;
}

// The board must be the one before the move is played. Eight bytes hold the longest form, such as
// e7e8q, and its terminator.
std::string can_text(int move, const adapter::board_t& board) {
    char text[8];
    adapter::move_to_can(move, &board, text, sizeof text);
    return text;
}

// ---------------------------------------------------------------------------------------
// Openings.

struct BookEntry {
    // Compared with the board's own key, so the model must hash positions in the same way as the
    // book.
    uint64_t key;
    uint16_t move;
    // The move's share in the random choice; entries of weight zero are not drawn.
    uint16_t weight;
};

// Loads the whole book and sorts it by key, which the binary search in book_openings() relies on.
// A trailing piece shorter than 16 bytes is dropped, and a file that cannot be opened ends the
// program with status 2.
std::vector<BookEntry> read_book(const std::string& path) {
    std::vector<BookEntry> entries;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "match: cannot open the book %s: %s\n", path.c_str(),
                     std::strerror(errno));
        std::exit(2);
    }
    unsigned char bytes[16];
    while (std::fread(bytes, 1, sizeof bytes, file) == sizeof bytes) {
        BookEntry entry{0, 0, 0};
        // Numbers are stored high byte first and assembled by shifts, so the host's byte order
        // does not matter: bytes 01 02 give 258. The last four bytes of a record are not used.
        for (int i = 0; i < 8; i++) entry.key = entry.key << 8 | bytes[i];
        entry.move = static_cast<uint16_t>(bytes[8] << 8 | bytes[9]);
        entry.weight = static_cast<uint16_t>(bytes[10] << 8 | bytes[11]);
        entries.push_back(entry);
    }
    std::fclose(file);
    // A stable sort keeps the moves of one position in file order, so on a given standard library
    // the same seed walks the same lines.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const BookEntry& a, const BookEntry& b) { return a.key < b.key; });
    return entries;
}

// Lines walked from the initial position by weighted random book moves, all different.
std::vector<Opening> book_openings(const std::string& path, int count, int plies,
                                   std::mt19937* rng) {
    const std::vector<BookEntry> entries = read_book(path);
    std::vector<Opening> openings;
    std::set<std::vector<std::string>> seen;
    // A small book may have fewer different lines than asked for, so the search gives up after 50
    // tries per wanted opening and may return fewer than count.
    for (int tries = 0; static_cast<int>(openings.size()) < count && tries < count * 50; tries++) {
        adapter::board_t board;
        adapter::board_start(&board);
        Opening opening;
        for (int ply = 0; ply < plies; ply++) {
            // The comparison looks at the key alone. lower_bound() stops at the first entry of
            // this position, and the loop below runs on while the key stays the same.
            const BookEntry probe{board.key, 0, 0};
            auto at = std::lower_bound(
                entries.begin(), entries.end(), probe,
                [](const BookEntry& a, const BookEntry& b) { return a.key < b.key; });
            std::vector<std::pair<int, long>> moves;
            long total = 0;
            // A key shared by two positions or a damaged book could name a move that does not
            // exist here, so a move must be legal before it can be drawn.
            for (; at != entries.end() && at->key == board.key; ++at)
                if (at->weight > 0 && adapter::move_is_legal(at->move, &board)) {
                    moves.emplace_back(at->move, at->weight);
                    total += at->weight;
                }
            // With no usable book move the line ends early and is kept as an opening shorter than
            // plies.
            if (total == 0) break;
            // Draws a move in proportion to its weight. With weights 60, 30 and 10 the total is
            // 100; a pick of 75 leaves 15 after the first move, which is below 30, so the second
            // is taken.
            long pick = std::uniform_int_distribution<long>(0, total - 1)(*rng);
            int move = moves.back().first;
            for (const auto& m : moves) {
                if (pick < m.second) {
                    move = m.first;
                    break;
                }
                pick -= m.second;
            }
            opening.moves.push_back(can_text(move, board));
            adapter::move_do(&board, move);
        }
        // A line after which no move can be played is no use as an opening; the try is spent and
        // another walk begins.
        if (!adapter::board_can_play(&board)) continue;
        if (seen.insert(opening.moves).second) openings.push_back(opening);
    }
    if (openings.empty()) {
        std::fprintf(stderr, "match: the book %s has no move for the initial position\n",
                     path.c_str());
        std::exit(2);
    }
    return openings;
}

// A coarse filter run before board_from_fen(): seven slashes for eight ranks, and no character
// foreign to a FEN. It does not test whether the position makes sense.
bool fen_is_valid_shape(const std::string& fen) {
    return std::count(fen.begin(), fen.end(), '/') == 7 &&
           fen.find_first_not_of("pnbrqkPNBRQK12345678/ wb-KQkqabcdefghABCDEFGH0123456789") ==
               std::string::npos;
}

// EPD or FEN lines: the first four fields are the position, counters are taken when present.
std::vector<Opening> epd_openings(const std::string& path) {
    std::vector<Opening> openings;
    FILE* file = std::fopen(path.c_str(), "r");
    // The empty list is turned into a message and an exit by file_openings().
    if (file == nullptr) return openings;
    char line[4096];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        std::vector<std::string> fields;
        const char* p = line;
        // Cuts at blanks and at a semicolon and stops after six fields, so later EPD operations
        // are not looked at.
        while (*p != '\0' && fields.size() < 6) {
            while (*p == ' ' || *p == '\t') p++;
            const char* start = p;
            while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != ';')
                p++;
            if (p == start) break;
            fields.emplace_back(start, p);
        }
        if (fields.size() < 4) continue;
        std::string fen = fields[0] + " " + fields[1] + " " + fields[2] + " " + fields[3];
        // In FEN the fifth and sixth fields are numbers, while in EPD they begin an operation.
        // After "bm e4;" the fifth field is bm, so the counters become 0 1.
        const bool counters = fields.size() >= 6 &&
                              fields[4].find_first_not_of("0123456789") == std::string::npos &&
                              fields[5].find_first_not_of("0123456789") == std::string::npos;
        fen += counters ? " " + fields[4] + " " + fields[5] : std::string(" 0 1");
        if (!fen_is_valid_shape(fen)) continue;
        // Read now, on the main thread: a position the model refuses ends the tool with its
        // message before any game starts; one with no move to play is left out.
        adapter::board_t board;
        adapter::board_from_fen(&board, fen.c_str());
        if (!adapter::board_can_play(&board)) continue;
        openings.push_back({fen, {}});
    }
    std::fclose(file);
    return openings;
}

// The first plies of every game of a PGN file (from its FEN tag when it has one).
std::vector<Opening> pgn_openings(const std::string& path, int plies) {
    std::vector<Opening> openings;
    adapter::pgn_t pgn;
    if (!adapter::pgn_open(&pgn, path.c_str())) {
        std::fprintf(stderr, "match: %s", pgn.error_text);
        std::exit(2);
    }
    std::set<std::pair<std::string, std::vector<std::string>>> seen;
    while (adapter::pgn_next_game(&pgn)) {
        adapter::board_t board;
        Opening opening;
        if (pgn.fen[0] != '\0') {
            opening.fen = pgn.fen;
            adapter::board_from_fen(&board, pgn.fen);
        } else {
            adapter::board_start(&board);
        }
        char text[adapter::PgnStringSize];
        bool bad = false;
        while (adapter::pgn_next_move(&pgn, text, sizeof text)) {
            // Past the wanted depth or after a bad move, the rest of the game is read and ignored,
            // so the reader gets to its end before the next game is asked for. Moves beyond plies
            // are not checked.
            if (static_cast<int>(opening.moves.size()) >= plies || bad) continue;
            const int move = adapter::move_from_san(text, &board);
            if (move == adapter::MoveNone || !adapter::move_is_legal(move, &board)) {
                std::fprintf(stderr, "match: %s line %d: illegal move \"%s\"; game skipped\n",
                             path.c_str(), pgn.move_line, text);
                bad = true;
                continue;
            }
            opening.moves.push_back(can_text(move, board));
            adapter::move_do(&board, move);
        }
        // A game with fewer moves than plies is still taken, provided that play can go on from its
        // last position.
        if (bad || !adapter::board_can_play(&board)) continue;
        if (seen.insert({opening.fen, opening.moves}).second) openings.push_back(opening);
    }
    // An error in the middle of the file is reported, but the openings collected before it are
    // kept.
    if (pgn.error) std::fprintf(stderr, "match: %s", pgn.error_text);
    adapter::pgn_close(&pgn);
    return openings;
}

// Lower-cases the end of text but not tail, so tail must be given in lower case: "A.EPD" matches
// ".epd".
bool ends_with(const std::string& text, const std::string& tail) {
    if (text.size() < tail.size()) return false;
    std::string end = text.substr(text.size() - tail.size());
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == tail;
}

// The file name's ending picks the reader, and anything but .epd or .fen is read as PGN. Shuffling
// with the seeded generator makes the order repeatable. An empty list ends the program here,
// because the worker takes an index modulo the list's size.
std::vector<Opening> file_openings(const std::string& path, int plies, std::mt19937* rng) {
    std::vector<Opening> openings;
    if (ends_with(path, ".epd") || ends_with(path, ".fen")) {
        openings = epd_openings(path);
    } else {
        if (FILE* probe = std::fopen(path.c_str(), "r")) {
            std::fclose(probe);
        } else {
            std::fprintf(stderr, "match: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
            std::exit(2);
        }
        openings = pgn_openings(path, plies);
    }
    if (openings.empty()) {
        std::fprintf(stderr, "match: no opening in %s\n", path.c_str());
        std::exit(2);
    }
    std::shuffle(openings.begin(), openings.end(), *rng);
    return openings;
}

// ---------------------------------------------------------------------------------------
// The engines.

// What a game tells the engine about the clocks when it is to move.
struct MoveRequest {
    std::string fen; // start position, empty for the initial one
    std::vector<std::string> moves;
    // The xboard player sends its own and the other clock, the UCI player White's and Black's, so
    // both views of the same two clocks are filled in.
    long own_ms = 0, other_ms = 0; // clocks of the side to move and of its opponent
    long white_ms = 0, black_ms = 0, white_inc = 0, black_inc = 0;
};

// Why an engine gave no move.
enum class Failure { None, NoAnswer, Ended, Resigned, Claim, Rejected };

// One engine for one game, whatever its protocol. The order is start(), new_game(), request() for
// each of its turns, then finish(). play_game() calls finish() even on a player that was not
// started; EngineProcess then refuses the write and stop() returns at once.
class Player {
  public:
    // Players are deleted through pointers to this class. Destroying process_ stops the child, so
    // an early return leaves no engine running.
    virtual ~Player() = default;
    // Starts the program and speaks the handshake; false if it does not answer.
    virtual bool start(const PlayerSpec& spec, const Settings& s) = 0;
    // Prepares a new game from the position (before any request).
    virtual bool new_game(const std::string& fen, long own_base, long own_inc) = 0;
    // Asks for a move; the clock starts on the command that starts the thinking.
    virtual Failure request(const MoveRequest& request, double wait, std::string* move,
                            Clock::time_point* started, std::string* detail) = 0;
    virtual void finish(const std::string& result, const std::string& reason) = 0;
    // Set it before start() to force a name; if it is empty, start() fills it from the handshake
    // or from the program's file name.
    std::string name;

  protected:
    EngineProcess process_;
    bool verbose_ = false;
    int depth_ = 0;
    void note(const char* dir, const std::string& line) const {
        if (verbose_) std::fprintf(stderr, "  %s %s %s\n", name.c_str(), dir, line.c_str());
    }
    bool send(const std::string& line) {
        note("<", line);
        return process_.write_line(line);
    }
    // Callers pass what is left of their limit. Even at or below zero, lines that have already
    // arrived are still handed out.
    bool receive(std::string* line, double timeout) {
        if (!process_.read_line(line, timeout)) return false;
        note(">", *line);
        return true;
    }
};

std::string program_name(const std::string& command) {
    const std::vector<std::string> words = split_command(command);
    if (words.empty()) return "engine";
    const size_t slash = words[0].rfind('/');
    return slash == std::string::npos ? words[0] : words[0].substr(slash + 1);
}

// Keeps no record of the game between moves: each request sends the start position and the whole
// move list, unlike XboardPlayer, which has to track what its engine knows.
class UciPlayer : public Player {
  public:
    bool start(const PlayerSpec& spec, const Settings& s) override {
        verbose_ = s.verbose;
        depth_ = static_cast<int>(s.depth);
        if (!process_.start(split_command(spec.command))) return false;
        send("uci");
        std::string line;
        std::string id;
        // One limit of 30 seconds covers the whole handshake, however many lines arrive in
        // between.
        const Clock::time_point begin = Clock::now();
        for (;;) {
            if (!receive(&line, 30.0 - seconds_since(begin))) return false;
            if (line.compare(0, 8, "id name ") == 0) id = line.substr(8);
            if (line == "uciok") break;
        }
        // Settled after uciok, as the id line comes in the middle of the handshake and may be
        // missing. A name set beforehand wins.
        if (name.empty()) name = id.empty() ? program_name(spec.command) : id;
        for (const std::string& option : spec.options) {
            // main() takes an option only if it has an equals sign, so eq is valid. The first one
            // splits: Path=a=b sets Path to a=b.
            const size_t eq = option.find('=');
            send("setoption name " + option.substr(0, eq) + " value " + option.substr(eq + 1));
        }
        return true;
    }

    bool new_game(const std::string&, long, long) override {
        send("ucinewgame");
        // readyok comes back after the engine has worked through the commands before it, so slow
        // preparation for a new game is over before a clock starts.
        send("isready");
        std::string line;
        const Clock::time_point begin = Clock::now();
        while (receive(&line, 30.0 - seconds_since(begin)))
            if (line == "readyok") return true;
        return false;
    }

    Failure request(const MoveRequest& r, double wait, std::string* move,
                    Clock::time_point* started, std::string* detail) override {
        std::string position = r.fen.empty() ? "position startpos" : "position fen " + r.fen;
        if (!r.moves.empty()) position += " moves";
        for (const std::string& m : r.moves) position += " " + m;
        // Sent ahead of the clock's start, so handing over a long move list is not charged to the
        // engine.
        send(position);
        std::string go;
        if (depth_ > 0) {
            go = "go depth " + std::to_string(depth_);
        } else {
            go = "go wtime " + std::to_string(r.white_ms) + " btime " + std::to_string(r.black_ms);
            if (r.white_inc > 0 || r.black_inc > 0)
                go +=
                    " winc " + std::to_string(r.white_inc) + " binc " + std::to_string(r.black_inc);
        }
        *started = Clock::now();
        if (!send(go)) return Failure::Ended;
        std::string line;
        const Clock::time_point begin = Clock::now();
        while (receive(&line, wait - seconds_since(begin))) {
            // Search output is passed over. The move runs from index 9 to the next blank:
            // "bestmove e2e4 ponder e7e5" gives e2e4. With no blank, find() returns npos, and
            // substr() cuts the huge length at the line's end.
            if (line.compare(0, 9, "bestmove ") != 0) continue;
            *move = line.substr(9, line.find(' ', 9) - 9);
            *detail = line;
            return Failure::None;
        }
        // The loop ends in the same way for a dead program and a silent one; ended() tells them
        // apart for the report.
        return process_.ended() ? Failure::Ended : Failure::NoAnswer;
    }

    // UCI has no command that tells an engine the result, so both arguments are ignored.
    void finish(const std::string&, const std::string&) override { process_.stop(); }
};

// The time in xboard's "level" form: minutes, or minutes:seconds.
std::string level_time(long ms) {
    // Rounded up to whole seconds, as the form has no fractions: 10000 ms gives 0:10, 90500 ms
    // gives 1:31 and 60000 ms gives 1.
    const long seconds = (ms + 999) / 1000;
    char text[32];
    if (seconds % 60 == 0)
        std::snprintf(text, sizeof text, "%ld", seconds / 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
    return text;
}

std::string seconds_text(long ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", ms / 1000.0);
    return text;
}

// An xboard engine keeps the game itself and is sent the moves it lacks. told_ and playing_ mirror
// its state, so code that sends or receives a move must keep them in step with the game, or the
// engine would get a move twice or miss one.
class XboardPlayer : public Player {
  public:
    bool start(const PlayerSpec& spec, const Settings& s) override {
        verbose_ = s.verbose;
        depth_ = static_cast<int>(s.depth);
        if (!process_.start(split_command(spec.command))) return false;
        send("xboard");
        send("protover 2");
        // Engines of protocol version 1 send no features: wait two seconds for the first.
        std::string line;
        // Counted from begin and not per line; read_features() can raise it to an hour while the
        // loop is running.
        double limit = 2.0;
        const Clock::time_point begin = Clock::now();
        bool done = false;
        while (!done && receive(&line, limit - seconds_since(begin))) {
            if (line.compare(0, 8, "feature ") != 0) continue;
            done = read_features(line.substr(8), &limit);
        }
        // Running out of time is no failure here, since an old engine that sends nothing may still
        // play. An ended output is one.
        if (process_.ended()) return false;
        if (name.empty()) name = myname_.empty() ? program_name(spec.command) : myname_;
        for (const std::string& option : spec.options) send("option " + option);
        return true;
    }

    bool new_game(const std::string& fen, long own_base, long own_inc) override {
        // "new" sets up the initial position and leaves the engine ready to answer for Black, so
        // "force" must follow before moves can be entered without a reply. "easy" turns off
        // thinking on the opponent's time.
        send("new");
        send("easy");
        send("force");
        if (depth_ > 0) {
            send("sd " + std::to_string(depth_));
            send("level 0 60 0");
        } else {
            send("level 0 " + level_time(own_base) + " " + seconds_text(own_inc));
        }
        // Must come after "new", which would put the initial position back.
        if (!fen.empty()) send("setboard " + fen);
        // The opening moves are not sent here; they go out with the first request.
        told_ = 0;
        playing_ = false;
        return sync();
    }

    Failure request(const MoveRequest& r, double wait, std::string* move,
                    Clock::time_point* started, std::string* detail) override {
        // Lines written since the engine's last move (a result it announced after it, for
        // one) belong to that move, not to this request.
        std::string line;
        while (receive(&line, 0.0)) {
        }
        if (process_.ended()) return Failure::Ended;
        // True when the engine is playing and lacks exactly the opponent's last move; that move
        // alone then makes it think. After its first move as White told_ is 1 and the next request
        // holds 2 moves, so 1 + 1 == 2.
        const bool resume = playing_ && told_ + 1 == r.moves.size();
        // Otherwise the missing moves are entered in force mode, where the engine does not reply,
        // and "go" starts it afterwards. With an opening of 8 plies and White to move, told_ runs
        // from 0 to 8 here.
        if (!resume) {
            if (playing_) send("force");
            for (; told_ < r.moves.size(); told_++) send(usermove(r.moves[told_]));
        }
        if (depth_ == 0) {
            // Both commands count in hundredths of a second: 10000 ms is sent as 1000. They must
            // precede the move or "go", because that starts the search.
            send("time " + std::to_string(std::max(r.own_ms, 0L) / 10));
            send("otim " + std::to_string(std::max(r.other_ms, 0L) / 10));
        }
        *started = Clock::now();
        // On a resume told_ + 1 equals the list's size, so moves[told_] is the opponent's last
        // move.
        const bool sent = resume ? send(usermove(r.moves[told_])) : send("go");
        // The engine now knows the whole list, and its own answer adds one more below, before the
        // referee has checked it. An illegal answer ends the game, so the count need not be taken
        // back.
        told_ = r.moves.size();
        playing_ = true;
        if (!sent) return Failure::Ended;
        const Clock::time_point begin = Clock::now();
        while (receive(&line, wait - seconds_since(begin))) {
            std::string text;
            if (parse_move(line, &text)) {
                *move = text;
                *detail = line;
                told_++;
                return Failure::None;
            }
            if (line == "resign" || line.compare(0, 7, "resign ") == 0) {
                *detail = line;
                return Failure::Resigned;
            }
            // Matched by prefix, so the kind of error is not looked at; the whole line goes into
            // the report through detail.
            if (line.compare(0, 12, "Illegal move") == 0 || line.compare(0, 6, "Error ") == 0) {
                *detail = line;
                return Failure::Rejected;
            }
            // A result announced in place of a move. play_game() asks for a move only after it has
            // found no end of the game, so it treats this as a false claim.
            if (line.compare(0, 3, "1-0") == 0 || line.compare(0, 3, "0-1") == 0 ||
                line.compare(0, 7, "1/2-1/2") == 0) {
                *detail = line;
                return Failure::Claim;
            }
        }
        return process_.ended() ? Failure::Ended : Failure::NoAnswer;
    }

    void finish(const std::string& result, const std::string& reason) override {
        // A star marks a trial handshake without a game, so there is no result to tell.
        if (result != "*") send("result " + result + " {" + reason + "}");
        process_.stop();
    }

  private:
    // Set by the engine's usermove feature; without it moves are sent bare, with no command word
    // before them.
    bool usermove_ = false;
    bool ping_ = false;
    std::string myname_;
    size_t told_ = 0; // moves of the game the engine knows
    // The engine is out of force mode and answers an incoming move by itself.
    bool playing_ = false;
    // Makes each ping distinct, so a late answer to an earlier one is not taken for the current
    // one.
    int ping_count_ = 0;

    std::string usermove(const std::string& move) const {
        return usermove_ ? "usermove " + move : move;
    }

    // Waits until the engine has taken in every earlier command.
    bool sync() {
        // Without the ping feature there is nothing to wait for, so an engine whose output is
        // still open counts as ready.
        if (!ping_) return !process_.ended();
        const std::string token = std::to_string(++ping_count_);
        send("ping " + token);
        std::string line;
        const Clock::time_point begin = Clock::now();
        while (receive(&line, 30.0 - seconds_since(begin)))
            if (line == "pong " + token) return true;
        return false;
    }

    // Reads one "feature" line and answers each feature; true after done=1.
    bool read_features(const std::string& text, double* limit) {
        bool done = false;
        size_t at = 0;
        // Takes name=value pairs one after another, where a quoted value may contain blanks:
        // usermove=1 myname="A 2" done=1 gives the values 1, A 2 and 1. A missing closing quote
        // makes the rest of the line the value.
        while (at < text.size()) {
            while (at < text.size() && text[at] == ' ') at++;
            const size_t eq = text.find('=', at);
            if (eq == std::string::npos) break;
            const std::string key = text.substr(at, eq - at);
            std::string value;
            at = eq + 1;
            if (at < text.size() && text[at] == '"') {
                const size_t close = text.find('"', at + 1);
                value = text.substr(at + 1, close == std::string::npos ? std::string::npos
                                                                       : close - at - 1);
                at = close == std::string::npos ? text.size() : close + 1;
            } else {
                const size_t end = std::min(text.find(' ', at), text.size());
                value = text.substr(at, end - at);
                at = end;
            }
            bool accept = true;
            if (key == "usermove") {
                usermove_ = value == "1";
            } else if (key == "ping") {
                ping_ = value == "1";
            } else if (key == "myname") {
                myname_ = value;
            } else if (key == "san") {
                accept = value == "0"; // moves are sent and read as coordinates
            } else if (key == "done") {
                if (value == "1") done = true;
                // done=0: the engine asks for time to start up.
                if (value == "0") *limit = 3600.0;
            } else if (key != "setboard" && key != "time" && key != "draw" && key != "sigint" &&
                       key != "sigterm" && key != "reuse" && key != "analyze" && key != "colors" &&
                       key != "variants" && key != "playother" && key != "name" && key != "ics" &&
                       key != "pause" && key != "nps" && key != "debug" && key != "memory" &&
                       key != "smp" && key != "option" && key != "exclude" && key != "setscore" &&
                       key != "highlight" && key != "egt") {
                // Reached for names outside the known ones. Known names without a branch of their
                // own are accepted and change nothing here.
                accept = false;
            }
            send(std::string(accept ? "accepted " : "rejected ") + key);
        }
        return done;
    }

    // "move e2e4", or the older "My move is: e2e4" and "1. ... e2e4".
    static bool parse_move(const std::string& line, std::string* move) {
        // The prefix decides where the move text begins, and the first word after it is the move.
        // In "12. ... e7e5" the marker stands at index 2, and the move begins six characters on.
        std::string rest;
        if (line.compare(0, 5, "move ") == 0)
            rest = line.substr(5);
        else if (line.compare(0, 11, "My move is:") == 0 || line.compare(0, 11, "my move is:") == 0)
            rest = line.substr(11);
        else if (line.compare(0, 10, "my move is") == 0)
            rest = line.substr(10);
        else if (line.find(". ... ") != std::string::npos &&
                 std::isdigit(static_cast<unsigned char>(line[0])))
            rest = line.substr(line.find(". ... ") + 6);
        else
            return false;
        const size_t start = rest.find_first_not_of(' ');
        // A prefix with nothing after it is not a move, so request() goes on waiting.
        if (start == std::string::npos) return false;
        *move = rest.substr(start, rest.find(' ', start) - start);
        return !move->empty();
    }
};

// ---------------------------------------------------------------------------------------
// One game.

struct GameRecord {
    // Counts from 1 and is written as the Round tag, from which resume_from_pgn() works out the
    // game's index again.
    int number = 0;
    int white = 0;    // 0 when the first engine plays White, 1 when its opponent does
    int opponent = 1; // the opponent's engine index
    std::string result = "*";
    std::string reason;
    std::string termination; // the PGN Termination tag
    std::string start_fen;   // empty for the initial position
    // The position before the opening moves; pgn_text() replays the game from it, because SAN
    // depends on the position a move is played in.
    adapter::board_t start;
    std::vector<int> moves;
    // Runs parallel to moves: play_game() appends to both in one place, so an index is valid for
    // both.
    std::vector<long> clock_after; // ms, -1 for opening moves
    long clocks[2] = {0, 0};
    int book_plies = 0;
};

// Rounds to tenths of a second: 9876 ms is 99 tenths and prints 0:00:09.9, and 3725040 ms prints
// 1:02:05.0. A negative clock shows as zero.
std::string clock_text(long ms) {
    if (ms < 0) ms = 0;
    const long tenths = (ms + 50) / 100;
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld.%ld", tenths / 36000, tenths / 600 % 60,
                  tenths / 10 % 60, tenths % 10);
    return text;
}

// Both values are given in seconds without trailing zeros: 10000 and 100 ms print 10+0.1.
std::string time_control(long base, long inc) {
    char text[64];
    std::snprintf(text, sizeof text, "%g+%g", base / 1000.0, inc / 1000.0);
    return text;
}

// Builds the PGN text of one game by replaying its moves. Event must stay the first tag, because
// read_pgn_tags() begins a game there, and the result must stay the last word, because a game
// without it at the end is taken as cut short.
std::string pgn_text(const Settings& s, const Totals& totals, const GameRecord& g) {
    char date[16];
    const std::time_t now = std::time(nullptr);
    std::tm tm_now;
    gmtime_r(&now, &tm_now);
    std::strftime(date, sizeof date, "%Y.%m.%d", &tm_now);
    char host[256] = "?";
    // The buffer starts filled with zeros and its last byte is not offered, so even a name that is
    // cut off ends properly.
    gethostname(host, sizeof host - 1);

    std::string text;
    // Escapes quotes and backslashes, so a value that contains them stays one tag; tag_value()
    // undoes this.
    auto tag = [&](const char* name, const std::string& value) {
        std::string escaped;
        for (char c : value) {
            if (c == '"' || c == '\\') escaped += '\\';
            escaped += c;
        }
        text += std::string("[") + name + " \"" + escaped + "\"]\n";
    };
    const int black = 1 - g.white;
    // Local index (0 the first engine, 1 its opponent) to engine index.
    const int engine[2] = {0, g.opponent};
    tag("Event", s.event);
    tag("Site", host);
    tag("Date", date);
    tag("Round", std::to_string(g.number));
    tag("White", totals.name[engine[g.white]]);
    tag("Black", totals.name[engine[black]]);
    tag("Result", g.result);
    if (!g.start_fen.empty()) {
        tag("SetUp", "1");
        tag("FEN", g.start_fen);
    }
    const long base[2] = {s.player[engine[g.white]].base, s.player[engine[black]].base};
    const long inc[2] = {s.player[engine[g.white]].inc, s.player[engine[black]].inc};
    // A fixed depth has no clock, so the tag holds a dash. Engines with equal clocks share one
    // tag, and unequal ones get a tag for each side.
    if (s.depth > 0) {
        tag("TimeControl", "-");
    } else if (base[0] == base[1] && inc[0] == inc[1]) {
        tag("TimeControl", time_control(base[0], inc[0]));
    } else {
        tag("WhiteTimeControl", time_control(base[0], inc[0]));
        tag("BlackTimeControl", time_control(base[1], inc[1]));
    }
    tag("PlyCount", std::to_string(g.moves.size()));
    tag("Termination", g.termination);
    text += "\n";

    std::string line;
    // Breaks the line first if the word and its blank would take it past 79 characters. A comment
    // is passed as one word, so it is not split, and its inner bracket cannot start a line that
    // read_pgn_tags() would take for a tag.
    auto word = [&](const std::string& w) {
        if (!line.empty() && line.size() + 1 + w.size() > 79) {
            text += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + w;
    };
    // This copy moves forward through the game, since the SAN and the move number both come from
    // the position before the move.
    adapter::board_t board = g.start;
    for (size_t i = 0; i < g.moves.size(); i++) {
        const int move_number = board.fullmove_number + 1;
        // White's moves carry a number. Black's needs one only when the game begins with Black to
        // move.
        if (board.side_to_move == adapter::White)
            word(std::to_string(move_number) + ".");
        else if (i == 0)
            word(std::to_string(move_number) + "...");
        char san[adapter::SanSize];
        adapter::move_to_san(g.moves[i], &board, san, sizeof san);
        word(san);
        if (static_cast<int>(i) < g.book_plies)
            word("{book}");
        else if (s.depth == 0)
            word("{[%clk " + clock_text(g.clock_after[i]) + "]}");
        adapter::move_do(&board, g.moves[i]);
    }
    word("{" + g.reason + "}");
    word(g.result);
    text += line + "\n\n";
    return text;
}

// The game code numbers colours 0 for White and 1 for Black, apart from the engine indices, which
// are also 0 and 1.
const char* side_name(int colour) {
    return colour == 0 ? "White" : "Black";
}

// Counts a finished game, under the totals' lock: the W-D-L of both sides and, when it ends a
// pair, the pair, then the sequential test's state (printed when report is set) and verdict.
// first_points: the first engine's points in half points (0 a loss, 1 a draw, 2 a win).
void count_game(const Settings& s, Totals* totals, long index, int opponent, int first_points,
                bool report) {
    Score& score = totals->against[opponent];
    for (int side = 0; side < 2; side++) {
        // A game is worth two half points, and the opponent gets what the first engine left: 2
        // leaves 0, and 1 leaves 1.
        const int points = side == 0 ? first_points : 2 - first_points;
        if (points == 2)
            score.side[side].wins++;
        else if (points == 1)
            score.side[side].draws++;
        else
            score.side[side].losses++;
    }
    totals->played++;
    // Indices 2k and 2k + 1 form a pair with the same opening and swapped colours. With several
    // jobs either game may end first, so the results meet under the pair's number.
    const long pair = index / 2;
    const auto other = totals->half_pairs.find(pair);
    // The first game to end is stored and the work stops there, as the test runs on whole pairs.
    // If the partner is not played in this run, the stored half stays out of the pair counts.
    if (other == totals->half_pairs.end()) {
        totals->half_pairs[pair] = first_points;
        return;
    }
    // The sum of both games is the index, from 0 for two losses to 4 for two wins; a win and a
    // draw give 2 + 1 = 3.
    score.pairs.count[other->second + first_points]++;
    totals->half_pairs.erase(other);
    // Once there is a verdict, games still running are added to the counts but cannot change it.
    if (!s.sprt || totals->decided) return;
    const double llr = sprt_llr(score.pairs, s.elo0, s.elo1);
    const sprt_bounds_t bounds = sprt_bounds(s.alpha, s.beta);
    long pairs = 0;
    for (long count : score.pairs.count) pairs += count;
    if (report)
        std::printf("sprt: %ld pairs, LLR %+.2f (%+.2f, %+.2f)\n", pairs, llr, bounds.lower,
                    bounds.upper);
    // Reaching the upper bound accepts H1 and reaching the lower one H0. Setting decided makes the
    // workers take no further games.
    if (llr >= bounds.upper || llr <= bounds.lower) {
        totals->decided = true;
        std::printf(
            "sprt: %s accepted after %ld pairs: LLR %+.2f %s %+.2f\n",
            llr >= bounds.upper ? "H1" : "H0", pairs, llr,
            llr >= bounds.upper ? ">=" : "<=", llr >= bounds.upper ? bounds.upper : bounds.lower);
    }
}

// Plays one game of the first engine against g->opponent; g->white has White.
void play_game(const Settings& s, const Opening& opening, GameRecord* g, Totals* totals) {
    // By local index: the first engine, its opponent.
    const PlayerSpec* spec[2] = {&s.player[0], &s.player[g->opponent]};
    const std::string name[2] = {totals->name[0], totals->name[g->opponent]};
    Score& score = totals->against[g->opponent];
    // Owned by this call: a game starts fresh processes, and leaving the function ends them.
    std::unique_ptr<Player> player[2]; // by engine index
    std::string incident;
    int failed = -1; // engine that could not start
    for (int e = 0; e < 2; e++) {
        if (spec[e]->protocol == Protocol::Uci)
            player[e].reset(new UciPlayer);
        else
            player[e].reset(new XboardPlayer);
        player[e]->name = spec[e]->name;
        // After a failure the second engine is not started, but its object exists, so finish() can
        // be called on both at the end.
        if (failed < 0 && !player[e]->start(*spec[e], s)) failed = e;
    }

    adapter::board_t board;
    if (opening.fen.empty())
        adapter::board_start(&board);
    else
        adapter::board_from_fen(&board, opening.fen.c_str());
    g->start = board;
    g->start_fen = opening.fen;
    // Holds the start position's key and one more for each ply played, and goes to game_end() with
    // the board.
    std::vector<uint64_t> keys{board.key};
    std::vector<std::string> texts;
    // Advances the game in one place, so that texts, moves, clocks, board and keys stay in step.
    // The text must be made before move_do(), because it belongs to the position the move is
    // played from.
    auto play = [&](int move, long clock_after) {
        texts.push_back(can_text(move, board));
        g->moves.push_back(move);
        g->clock_after.push_back(clock_after);
        adapter::move_do(&board, move);
        keys.push_back(board.key);
    };
    // These moves passed the legality check when the opening was read. The -1 marks them as having
    // no clock time.
    for (const std::string& text : opening.moves) play(legal_move(text, board), -1);
    g->book_plies = static_cast<int>(opening.moves.size());

    // Clocks by colour.
    int engine_of[2] = {g->white, 1 - g->white};
    long clock[2], inc[2];
    for (int c = 0; c < 2; c++) {
        clock[c] = spec[engine_of[c]]->base;
        inc[c] = spec[engine_of[c]]->inc;
    }
    // Skipped after a failed start. new_game() needs the engine's own clock, hence the way back
    // from engine to colour.
    for (int e = 0; failed < 0 && e < 2; e++) {
        const int colour = engine_of[0] == e ? 0 : 1;
        if (!player[e]->new_game(opening.fen.empty() ? "" : opening.fen, clock[colour],
                                 inc[colour]))
            failed = e;
    }

    int winner = -1; // colour, -1 for a draw
    // Takes the colour that loses. It changes this game's data and nothing shared, so it can be
    // called with or without the lock held.
    auto lose = [&](int colour, const std::string& reason, const std::string& termination) {
        winner = 1 - colour;
        g->reason = reason;
        g->termination = termination;
    };
    char note[768];
    // Also reached when new_game() failed. The game still counts, as a loss for the engine that
    // failed, and goes on to the common ending below.
    if (failed >= 0) {
        const int colour = engine_of[0] == failed ? 0 : 1;
        std::snprintf(note, sizeof note, "game %d: %s did not start or answer the handshake",
                      g->number, spec[failed]->command.c_str());
        incident = note;
        lose(colour, std::string(side_name(colour)) + " did not start", "abandoned");
        std::lock_guard<std::mutex> hold(totals->lock);
        score.side[failed].crashes++;
    }

    // Counted in plies after the opening: 200 moves allow 400 plies, however long the opening was.
    const int cap_plies = static_cast<int>(s.max_moves) * 2;
    // A pass looks for an end of the game, asks for a move, charges the clock, checks the move and
    // plays it. The order decides the verdict: an answer that is both late and illegal loses on
    // time.
    while (failed < 0) {
        const int colour = board.side_to_move == adapter::White ? 0 : 1;
        const GameEnd end = game_end(board, keys);
        if (end == GameEnd::Mate) {
            lose(colour, std::string(side_name(1 - colour)) + " mates", "normal");
            break;
        }
        // Weighed after game_end(), so a mate or a draw by the rules on the last allowed ply keeps
        // its own reason.
        const bool cap = static_cast<int>(g->moves.size()) - g->book_plies >= cap_plies;
        if (end != GameEnd::None || cap) {
            g->reason = end != GameEnd::None ? game_end_text(end) : "move cap";
            g->termination = end != GameEnd::None ? "normal" : "adjudication";
            break;
        }

        const int e = engine_of[colour];
        MoveRequest r;
        r.fen = opening.fen;
        r.moves = texts;
        r.own_ms = clock[colour];
        r.other_ms = clock[1 - colour];
        r.white_ms = clock[0];
        r.black_ms = clock[1];
        r.white_inc = inc[0];
        r.black_inc = inc[1];
        // A hung engine is given up well after its clock has run out.
        const double wait = s.depth > 0 ? 600.0 : clock[colour] / 1000.0 + 5.0;
        std::string text, detail;
        // A starting value in case request() returns before it has set the time.
        Clock::time_point started = Clock::now();
        const Failure failure = player[e]->request(r, wait, &text, &started, &detail);
        // Taken as soon as request() returns, so the referee's own checks below are not charged to
        // the engine.
        const double used = seconds_since(started);
        const int ply = static_cast<int>(g->moves.size());
        if (failure != Failure::None) {
            // Held for the shared counters and released on leaving this block. The lock further
            // down must not be taken while this one is held, as a std::mutex cannot be locked
            // twice by one thread.
            std::lock_guard<std::mutex> hold(totals->lock);
            switch (failure) {
            // A normal loss: no incident is noted and no fault is counted.
            case Failure::Resigned:
                lose(colour, std::string(side_name(colour)) + " resigns", "normal");
                break;
            case Failure::Claim:
                std::snprintf(note, sizeof note,
                              "game %d: %s (%s) claimed \"%s\" at ply %d, which the rules do "
                              "not give",
                              g->number, name[e].c_str(), side_name(colour), detail.c_str(), ply);
                incident = note;
                score.side[e].illegal++;
                lose(colour, std::string(side_name(colour)) + " makes a false claim",
                     "rules infraction");
                break;
            case Failure::Rejected:
                std::snprintf(note, sizeof note,
                              "game %d: %s (%s) rejected a legal move at ply %d: \"%s\"", g->number,
                              name[e].c_str(), side_name(colour), ply, detail.c_str());
                incident = note;
                score.side[e].illegal++;
                lose(colour, std::string(side_name(colour)) + " rejects a legal move",
                     "rules infraction");
                break;
            // Takes in Ended and NoAnswer, which differ in the wording but share the crashes
            // counter.
            default:
                std::snprintf(note, sizeof note, "game %d: %s (%s) %s at ply %d", g->number,
                              name[e].c_str(), side_name(colour),
                              failure == Failure::Ended ? "ended (crash)" : "gave no answer", ply);
                incident = note;
                score.side[e].crashes++;
                lose(colour,
                     std::string(side_name(colour)) +
                         (failure == Failure::Ended ? " crashed" : " hangs"),
                     "abandoned");
                break;
            }
            break;
        }
        if (s.depth == 0) {
            // Rounded to the nearest millisecond: 0.0126 s is charged as 13 ms.
            const long spent = static_cast<long>(used * 1000.0 + 0.5);
            clock[colour] -= spent;
            // A clock at exactly zero is still in time. The increment is added after this test, so
            // it cannot rescue a late move.
            if (clock[colour] < 0) {
                // The time spent is added back to show what the clock held: with 300 ms left and
                // 350 used, the note says 50 ms over.
                std::snprintf(note, sizeof note,
                              "game %d: %s (%s) lost on time at ply %d: %ld ms over (%ld ms on "
                              "its clock, used %ld ms)",
                              g->number, name[e].c_str(), side_name(colour), ply, -clock[colour],
                              clock[colour] + spent, spent);
                incident = note;
                std::lock_guard<std::mutex> hold(totals->lock);
                score.side[e].time_losses++;
                lose(colour, std::string(side_name(colour)) + " loses on time", "time forfeit");
                break;
            }
            clock[colour] += inc[colour];
        }
        int move = legal_move(text, board);
        // xboard GUIs also take an engine's move in SAN ("O-O" from some engines).
        if (move == adapter::MoveNone && spec[e]->protocol == Protocol::Xboard) {
            move = adapter::move_from_san(text.c_str(), &board);
            if (move != adapter::MoveNone && !adapter::move_is_legal(move, &board))
                move = adapter::MoveNone;
        }
        // The note quotes detail, the whole line the engine wrote, since text holds only the word
        // that was taken as its move.
        if (move == adapter::MoveNone) {
            std::snprintf(note, sizeof note, "game %d: %s (%s) illegal move \"%s\" at ply %d",
                          g->number, name[e].c_str(), side_name(colour), detail.c_str(), ply);
            incident = note;
            std::lock_guard<std::mutex> hold(totals->lock);
            score.side[e].illegal++;
            lose(colour, std::string(side_name(colour)) + " plays an illegal move",
                 "rules infraction");
            break;
        }
        if (s.verbose)
            std::fprintf(stderr, "game %d ply %d %s %.0f ms, clock %ld\n", g->number, ply,
                         text.c_str(), used * 1000.0, clock[colour]);
        play(move, clock[colour]);
    }

    g->result = winner < 0 ? "1/2-1/2" : winner == 0 ? "1-0" : "0-1";
    g->clocks[0] = clock[0];
    g->clocks[1] = clock[1];
    // Done before the lock is taken, because stopping an engine can wait for its grace time and
    // would hold up the other games.
    for (int e = 0; e < 2; e++) player[e]->finish(g->result, g->reason);

    std::string line_text;
    for (const std::string& t : opening.moves) line_text += (line_text.empty() ? "" : " ") + t;
    if (!opening.fen.empty())
        line_text = "[" + opening.fen + "]" + (line_text.empty() ? "" : " ") + line_text;
    char clocks[64] = "";
    if (s.depth == 0)
        std::snprintf(clocks, sizeof clocks, ", clocks %.1f/%.1f s", clock[0] / 1000.0,
                      clock[1] / 1000.0);
    // Held to the end of the function, so that the printed line, the PGN entry and the counts of
    // one game are not mixed with another's.
    std::lock_guard<std::mutex> hold(totals->lock);
    std::printf("game %d: %s (White) vs %s (Black): %s (%s), %zu plies%s, opening %s\n", g->number,
                name[engine_of[0]].c_str(), name[engine_of[1]].c_str(), g->result.c_str(),
                g->reason.c_str(), g->moves.size(), clocks,
                line_text.empty() ? "none" : line_text.c_str());
    if (!s.pgn_file.empty()) {
        // One write on an appending descriptor: games from several matches writing to one
        // file at once cannot interleave.
        const std::string text = pgn_text(s, *totals, *g);
        // A short write is reported and not continued, since a second write could land behind
        // another game's text.
        const int fd = open(s.pgn_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            std::fprintf(stderr, "match: cannot write %s: %s\n", s.pgn_file.c_str(),
                         std::strerror(errno));
        if (fd >= 0) close(fd);
    }
    if (!incident.empty()) totals->incidents.push_back(incident);
    // The colour the first engine had. winner is a colour too, so comparing the two gives that
    // engine's half points.
    const int first_colour = engine_of[0] == 0 ? 0 : 1;
    count_game(s, totals, g->number - 1, g->opponent,
               winner < 0               ? 1
               : winner == first_colour ? 2
                                        : 0,
               true);
    std::fflush(stdout);
}

int usage() {
    std::fprintf(
        stderr,
        "usage: match [--engine1 CMD] --engine2 CMD [--engine2 CMD]... [--proto1 uci|xboard]\n"
        "             [--proto2 uci|xboard] [--name1 NAME] [--name2 NAME] [--option1 "
        "NAME=VALUE]...\n"
        "             [--option2 ...] [--games N] [--jobs N | --concurrency N] [--time MS]\n"
        "             [--inc MS] [--time1 MS] [--inc1 MS] [--time2 MS] [--inc2 MS] [--depth N]\n"
        "             [--book FILE | --openings FILE] [--plies N] [--seed N] [--max-moves N]\n"
        "             [--pgn FILE [--resume]] [--event NAME] [--first-game N]\n"
        "             [--sprt ELO0 ELO1 ALPHA BETA] [--verbose]\n"
        "Engine 1 defaults to the program beside the tool in UCI mode. Each opening is\n"
        "played twice, engine 1 White first; --openings reads EPD (.epd, .fen) or PGN.\n"
        "Several --engine2 make a gauntlet: --games N against each; --proto2, --name2,\n"
        "--option2, --time2 and --inc2 apply to the last --engine2 before them (the first\n"
        "when none is). Games past --max-moves moves (200) are drawn. --pgn appends every\n"
        "game; --resume counts the games already in it and plays the rest.\n"
        "--first-game N plays games N to --games only: split runs add up to one match.\n"
        "--sprt stops when the sequential test on game pairs accepts H0 (the Elo difference is\n"
        "ELO0) or H1 (ELO1), logistic Elo, one opponent; --games (20000) is then the most.\n");
    return 2;
}

bool parse_protocol(const char* text, Protocol* protocol) {
    if (std::strcmp(text, "uci") == 0)
        *protocol = Protocol::Uci;
    else if (std::strcmp(text, "xboard") == 0)
        *protocol = Protocol::Xboard;
    else
        return false;
    return true;
}

// The tags of one game of a PGN file this tool wrote.
struct PgnGameTags {
    // Stays 0 when the tag is missing, which gives the index -1 and is refused on a resume.
    long round = 0;
    std::string white, black, result, termination;
    int line = 0;      // of its first tag
    bool ended = true; // its move text ends with its result
};

// The value of a line [Name "value"] when the line is that tag.
bool tag_value(const std::string& line, const char* name, std::string* value) {
    const std::string head = std::string("[") + name + " \"";
    // The length test keeps one quote from serving as both the opening and the closing one: [Event
    // "] ends like a tag but holds no value.
    if (line.compare(0, head.size(), head) != 0 || line.size() < head.size() + 2 ||
        line.compare(line.size() - 2, 2, "\"]") != 0)
        return false;
    value->clear();
    // Stops ahead of the closing quote and bracket. A backslash is dropped and the character after
    // it taken as it is, so a\"b is read as a"b.
    for (size_t i = head.size(); i + 2 < line.size(); i++) {
        if (line[i] == '\\' && i + 3 < line.size()) i++;
        *value += line[i];
    }
    return true;
}

// Every game of the file by its tags; false with a message when it cannot be read.
bool read_pgn_tags(const std::string& path, std::vector<PgnGameTags>* games, std::string* error) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        if (errno == ENOENT) return true; // nothing played yet
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    char buffer[4096];
    std::string line, last_text;
    int number = 0;
    // Whether the last game's move text ends with its result, as every game written whole does.
    auto close_game = [&]() {
        // Runs at the next Event tag and once more at the end of the file, so a game is judged
        // after its last line. At the first Event tag there is no game yet to judge.
        if (games->empty()) return;
        const std::string& result = games->back().result;
        games->back().ended =
            !result.empty() && last_text.size() >= result.size() &&
            last_text.compare(last_text.size() - result.size(), std::string::npos, result) == 0;
    };
    while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
        // Pieces are joined until a line end or the end of the file, so a line longer than the
        // buffer is still handled as one.
        line += buffer;
        if (line.empty() || line.back() != '\n') {
            if (!std::feof(file)) continue;
        }
        number++;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        std::string value;
        if (tag_value(line, "Event", &value)) {
            close_game();
            games->push_back(PgnGameTags{});
            games->back().line = number;
            // Without this, a game that has no move text would be judged by the last line of the
            // one before.
            last_text.clear();
        } else if (!games->empty() && line[0] == '[') {
            // tag_value() changes its target only on a match, so a line can be tried against one
            // name after another.
            PgnGameTags& g = games->back();
            if (tag_value(line, "Round", &value)) g.round = std::atol(value.c_str());
            tag_value(line, "White", &g.white);
            tag_value(line, "Black", &g.black);
            tag_value(line, "Result", &g.result);
            tag_value(line, "Termination", &g.termination);
        } else if (!line.empty()) {
            // Keeps the latest line with text, as the result stands at the end of the last one.
            last_text = line;
        }
        line.clear();
    }
    // fgets() returns null at the end of the file and on an error alike, so ferror() has to tell
    // them apart before the list is used.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        *error = "cannot read " + path;
        return false;
    }
    close_game();
    return true;
}

// Counts the games of an interrupted run found in its PGN file; false with a message when a
// game there is not one of this match or was cut short.
bool resume_from_pgn(const Settings& s, Totals* totals, std::vector<bool>* done) {
    std::vector<PgnGameTags> games;
    std::string error;
    if (!read_pgn_tags(s.pgn_file, &games, &error)) {
        std::fprintf(stderr, "match: %s\n", error.c_str());
        return false;
    }
    const long opponents = static_cast<long>(s.player.size()) - 1;
    long counted = 0;
    for (const PgnGameTags& g : games) {
        // done has one entry for each game of the match, so a number beyond its end is refused
        // together with a missing one.
        const long index = g.round - 1;
        const bool known = g.result == "1-0" || g.result == "0-1" || g.result == "1/2-1/2";
        // An incomplete game stops the run and is not skipped: playing it again would put its
        // number into the file twice.
        if (index < 0 || index >= static_cast<long>(done->size()) || !known || !g.ended) {
            std::fprintf(
                stderr, "match: %s line %d: game %ld is %s: remove it or name another --pgn file\n",
                s.pgn_file.c_str(), g.line, g.round,
                !known || !g.ended ? "cut short or has no result" : "not one of this match");
            return false;
        }
        // The same arithmetic as in main()'s worker; both must change together, or games would be
        // credited to the wrong opponent. With 2 opponents, index 5 lies in pair 2, which belongs
        // to opponent 1, and the first engine is Black.
        const int opponent = static_cast<int>(1 + (index / 2) % opponents);
        const bool first_white = index % 2 == 0;
        const std::string& white = totals->name[first_white ? 0 : opponent];
        const std::string& black = totals->name[first_white ? opponent : 0];
        // These are the settled names, with a suffix such as #2 where there is one, so the engines
        // need the same names and order as in the earlier run.
        if (g.white != white || g.black != black || (*done)[index]) {
            std::fprintf(stderr,
                         "match: %s line %d: game %ld, %s vs %s, is not the game of this match "
                         "(%s vs %s)%s\n",
                         s.pgn_file.c_str(), g.line, g.round, g.white.c_str(), g.black.c_str(),
                         white.c_str(), black.c_str(), (*done)[index] ? ", or is there twice" : "");
            return false;
        }
        (*done)[index] = true;
        // Equal truth values mean that the first engine won: for 0-1 with that engine as Black
        // both are false, which gives 2.
        const int first_points = g.result == "1/2-1/2"                ? 1
                                 : (g.result == "1-0") == first_white ? 2
                                                                      : 0;
        // The faults of the game, charged to its loser as when it was played.
        if (first_points != 1) {
            SideTotals& loser = totals->against[opponent].side[first_points == 0 ? 0 : 1];
            // Matches the termination words that play_game() hands to lose(); a change there has
            // to be made here as well.
            if (g.termination == "time forfeit") loser.time_losses++;
            if (g.termination == "rules infraction") loser.illegal++;
            if (g.termination == "abandoned") loser.crashes++;
        }
        // No worker runs yet, so the lock is not taken. If the sequential test reaches its verdict
        // here, the workers stop before their first game.
        count_game(s, totals, index, opponent, first_points, false);
        counted++;
    }
    if (counted > 0) std::printf("resumed: %ld games already in %s\n", counted, s.pgn_file.c_str());
    return true;
}

// The results against one opponent (or, for the total of a gauntlet, against all).
void print_score(const std::string& first, const std::string& other, const Score& score) {
    // One side is enough, because the opponent's results mirror it. In the total of a gauntlet
    // this is the side that is filled in.
    const SideTotals& a = score.side[0];
    char elo[64], nelo[64];
    elo_format(elo_estimate(a.wins, a.draws, a.losses), elo, sizeof elo);
    elo_format(normalised_elo(score.pairs), nelo, sizeof nelo);
    const int games = a.wins + a.draws + a.losses;
    // A draw counts one half: 3 wins, 2 draws and 1 loss are 4 points from 6 games, or 66.7%. With
    // no games it prints 0.0 and does not divide by zero.
    std::printf("games %d: %s %d-%d-%d (W-D-L) against %s, score %.1f%%\n", games, first.c_str(),
                a.wins, a.draws, a.losses, other.c_str(),
                games > 0 ? 100.0 * (a.wins + 0.5 * a.draws) / games : 0.0);
    std::printf("Elo difference %s (95%%), normalised Elo %s\n", elo, nelo);
    // Indexed by the half points of a pair, so two draws share a count with a win and a loss: both
    // add up to 2.
    const long* n = score.pairs.count;
    std::printf("pairs %ld: LL %ld, LD %ld, DD+WL %ld, WD %ld, WW %ld\n",
                n[0] + n[1] + n[2] + n[3] + n[4], n[0], n[1], n[2], n[3], n[4]);
}

} // namespace

int main(int argc, char** argv) {
    Settings s;
    const std::string self = argv[0];
    const size_t slash = self.rfind('/');
    // When argv[0] has no slash, it does not tell the tool's directory, and the current one is
    // used.
    s.player[0].command = (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) +
                          "/zeruzariz --uci";
    size_t current = 1; // the opponent that --proto2 and the like apply to
    bool games_given = false;

    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        // The first --engine2 fills the entry that exists from the start, and later ones append.
        // So a --name2 given ahead of them belongs to the first opponent.
        if (arg == "--engine2" && !s.player[current].command.empty()) {
            s.player.emplace_back();
            current = s.player.size() - 1;
        }
        // Taken anew for each argument, like the pointer tables below, because emplace_back() may
        // move the vector's elements and leave older pointers dangling.
        PlayerSpec& opponent = s.player[current];
        long* number = nullptr;
        const struct {
            const char* name;
            long* value;
        } numbers[] = {
            {"--games", &s.games},
            {"--first-game", &s.first_game},
            {"--jobs", &s.jobs},
            {"--concurrency", &s.jobs},
            {"--seed", &s.seed},
            {"--plies", &s.plies},
            {"--max-moves", &s.max_moves},
            {"--time", &s.base},
            {"--inc", &s.inc},
            {"--depth", &s.depth},
            {"--time1", &s.player[0].base},
            {"--inc1", &s.player[0].inc},
            {"--time2", &opponent.base},
            {"--inc2", &opponent.inc},
        };
        for (const auto& n : numbers)
            if (arg == n.name) number = n.value;
        const struct {
            const char* name;
            std::string* value;
        } strings[] = {
            {"--engine1", &s.player[0].command},
            {"--engine2", &opponent.command},
            {"--name1", &s.player[0].name},
            {"--name2", &opponent.name},
            {"--book", &s.book},
            {"--openings", &s.openings},
            {"--pgn", &s.pgn_file},
            {"--event", &s.event},
        };
        std::string* string = nullptr;
        for (const auto& n : strings)
            if (arg == n.name) string = n.value;
        if (arg == "--verbose") {
            s.verbose = true;
        } else if (arg == "--resume") {
            s.resume = true;
        } else if (arg == "--sprt") {
            if (i + 4 >= argc) return usage();
            double* values[] = {&s.elo0, &s.elo1, &s.alpha, &s.beta};
            for (double* value : values) {
                char* end = nullptr;
                errno = 0;
                *value = std::strtod(argv[++i], &end);
                // Turns away empty text, trailing characters as in 5x, and values out of range.
                if (*end != '\0' || end == argv[i] || errno != 0) return usage();
            }
            s.sprt = true;
        } else if (i + 1 >= argc) {
            return usage();
        } else if (number != nullptr) {
            char* end = nullptr;
            errno = 0;
            *number = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || end == argv[i] || errno != 0) return usage();
            // Lets --sprt tell a chosen number of games from the default, which it replaces by
            // 20000.
            if (number == &s.games) games_given = true;
        } else if (string != nullptr) {
            *string = argv[++i];
        } else if (arg == "--proto1" || arg == "--proto2") {
            if (!parse_protocol(argv[++i],
                                arg == "--proto1" ? &s.player[0].protocol : &opponent.protocol))
                return usage();
        } else if ((arg == "--option1" || arg == "--option2") &&
                   std::strchr(argv[i + 1], '=') != nullptr) {
            (arg == "--option1" ? s.player[0] : opponent).options.push_back(argv[++i]);
        } else {
            return usage();
        }
    }
    if (s.sprt && !games_given) s.games = 20000;
    const long opponents = static_cast<long>(s.player.size()) - 1;
    const long all_games = s.games * opponents;
    // Tested by splitting, so a command of blanks is refused like a missing one.
    bool bad_player = split_command(s.player[0].command).empty();
    for (size_t e = 1; e < s.player.size(); e++)
        if (split_command(s.player[e].command).empty()) bad_player = true;
    if (bad_player) return usage();
    // Game numbers run across all opponents, so --first-game is checked against the total and not
    // against --games.
    if (s.games < 1 || s.jobs < 1 || s.first_game < 1 || s.first_game > all_games || s.base < 0 ||
        s.inc < 0 || s.plies < 0 || s.max_moves < 1 || (!s.book.empty() && !s.openings.empty()) ||
        (s.resume && s.pgn_file.empty()))
        return usage();
    // The negated comparisons also refuse NaN, which strtod() accepts. The sum of alpha and beta
    // must stay below 1 for the usual bounds of such a test to be in order.
    if (s.sprt && (opponents != 1 || !(s.elo0 < s.elo1) || !(s.alpha > 0.0) || !(s.beta > 0.0) ||
                   !(s.alpha + s.beta < 1.0)))
        return usage();
    for (PlayerSpec& p : s.player) {
        if (p.base < 0) p.base = s.base;
        if (p.inc < 0) p.inc = s.inc;
    }
    // Writing to an engine that has died must come back as an error, which request() turns into
    // Failure::Ended; by default the signal would end the referee.
    std::signal(SIGPIPE, SIG_IGN);
    match_rules_init();

    std::mt19937 rng(static_cast<unsigned>(s.seed));
    // One opening for each pair against every opponent.
    const long pairs = (s.games + 1) / 2;
    // A book gives at most 5000 lines. With fewer openings than pairs, the worker starts again
    // from the first. Without either option the single empty opening makes the games begin from
    // the initial position.
    std::vector<Opening> openings;
    if (!s.book.empty())
        openings = book_openings(s.book, static_cast<int>(std::min(pairs, 5000L)),
                                 static_cast<int>(s.plies), &rng);
    else if (!s.openings.empty())
        openings = file_openings(s.openings, static_cast<int>(s.plies), &rng);
    else
        openings.push_back(Opening{});

    // The names come from a first handshake, which also shows a command that does not run.
    Totals totals;
    totals.name.resize(s.player.size());
    totals.against.resize(s.player.size());
    for (size_t e = 0; e < s.player.size(); e++) {
        std::unique_ptr<Player> probe;
        if (s.player[e].protocol == Protocol::Uci)
            probe.reset(new UciPlayer);
        else
            probe.reset(new XboardPlayer);
        probe->name = s.player[e].name;
        if (!probe->start(s.player[e], s)) {
            std::fprintf(stderr, "match: %s does not answer the %s handshake\n",
                         s.player[e].command.c_str(),
                         s.player[e].protocol == Protocol::Uci ? "uci" : "xboard");
            return 2;
        }
        probe->finish("*", "name only");
        totals.name[e] = probe->name;
    }
    // Engines of the same name are told apart by their place on the command line.
    std::vector<std::string> names = totals.name;
    // Counts in the unchanged totals.name while the suffixes go into names; otherwise the first
    // change would make a later twin look unique. A, B, A becomes A #1, B, A #3.
    for (size_t e = 0; e < names.size(); e++)
        if (std::count(totals.name.begin(), totals.name.end(), totals.name[e]) > 1)
            names[e] += " #" + std::to_string(e + 1);
    totals.name = names;
    for (size_t e = 0; e < s.player.size(); e++) s.player[e].name = names[e];

    // Game index i: pair i / 2 (engine 1 White in its first game), against the opponents in
    // turn, each pair of a round of pairs on the next opening.
    std::vector<bool> done(static_cast<size_t>(all_games), false);
    // Runs before the threads exist. After it done is no longer written, so the workers can read
    // it without a lock.
    if (s.resume && !resume_from_pgn(s, &totals, &done)) return 2;
    // Games are numbered from 1 and indices from 0: --first-game 5 starts at index 4.
    std::atomic<long> next{s.first_game - 1};
    auto worker = [&]() {
        for (;;) {
            // The atomic increment gives an index to one worker alone. It may run past the last
            // game, which the next test catches.
            const long index = next++;
            if (index >= all_games) return;
            if (done[static_cast<size_t>(index)]) continue;
            {
                std::lock_guard<std::mutex> hold(totals.lock);
                // Tested between games, so those running when the verdict falls are played to
                // their end and counted.
                if (totals.decided) return;
            }
            GameRecord g;
            g.number = static_cast<int>(index + 1);
            g.white = index % 2 == 0 ? 0 : 1;
            // With 2 opponents, indices 0 and 1 meet opponent 1 and indices 2 and 3 meet opponent
            // 2, on the first opening; 4 and 5 meet opponent 1 on the second.
            g.opponent = static_cast<int>(1 + (index / 2) % opponents);
            play_game(s, openings[(index / 2 / opponents) % openings.size()], &g, &totals);
        }
    };
    std::vector<std::thread> threads;
    // Starts no more threads than there are games left: 8 jobs for 3 games give 3. --first-game
    // was checked against the total, so there is at least one.
    for (long j = 0; j < std::min(s.jobs, all_games - s.first_game + 1); j++)
        threads.emplace_back(worker);
    // After the joins no other thread uses totals, so the report reads it without the lock.
    for (std::thread& t : threads) t.join();

    int faults = 0;
    Score all;
    for (long o = 1; o <= opponents; o++) {
        const Score& score = totals.against[o];
        print_score(names[0], names[o], score);
        for (int side = 0; side < 2; side++) {
            const SideTotals& t = score.side[side];
            std::printf("%s: losses on time %d, illegal moves %d, crashes or hangs %d\n",
                        names[side == 0 ? 0 : o].c_str(), t.time_losses, t.illegal, t.crashes);
            faults += t.time_losses + t.illegal + t.crashes;
        }
        // Sums the first engine's side and, below, the pairs; print_score() and the fault line
        // need no more.
        SideTotals& sum = all.side[0];
        const SideTotals& a = score.side[0];
        sum.wins += a.wins;
        sum.draws += a.draws;
        sum.losses += a.losses;
        sum.time_losses += a.time_losses;
        sum.illegal += a.illegal;
        sum.crashes += a.crashes;
        for (int i = 0; i < PairPoints; i++) all.pairs.count[i] += score.pairs.count[i];
    }
    if (opponents > 1) {
        std::printf("total: ");
        print_score(names[0], std::to_string(opponents) + " opponents", all);
        const SideTotals& t = all.side[0];
        std::printf("%s in all: losses on time %d, illegal moves %d, crashes or hangs %d\n",
                    names[0].c_str(), t.time_losses, t.illegal, t.crashes);
    }
    // The games ran out before a bound was reached. Index 1 is enough, since the test is allowed
    // with one opponent only.
    if (s.sprt && !totals.decided) {
        const double llr = sprt_llr(totals.against[1].pairs, s.elo0, s.elo1);
        const sprt_bounds_t bounds = sprt_bounds(s.alpha, s.beta);
        std::printf("sprt: no verdict: LLR %+.2f (%+.2f, %+.2f)\n", llr, bounds.lower,
                    bounds.upper);
    }
    for (const std::string& incident : totals.incidents) std::printf("%s\n", incident.c_str());
    // Status 1 tells a script that some engine lost a game by a fault, resumed games included; an
    // ordinary loss still gives 0.
    return faults == 0 ? 0 : 1;
}
