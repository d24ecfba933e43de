// SPDX-License-Identifier: GPL-3.0-or-later
// selfplay: a referee for engine games. It runs two UCI engine processes, plays
// them against each other from short random openings under a real clock (the
// wall time from sending "go" or "ponderhit" to reading "bestmove", pipe
// latency included), checks every answer against the legal moves, and reports
// results, losses on time, illegal moves, crashes and thinking time per move.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/board.h"
#include "engine/fen.h"
#include "engine/list.h"
#include "engine/move.h"
#include "engine/move_do.h"
#include "engine/move_gen.h"
#include "engine/protocol.h"
#include "engine_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock never goes backwards, so a change of the system time during a game cannot alter
// what a player is charged.
double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One engine child process speaking UCI; its last "info time" line is kept.
class Engine {
  public:
    bool start(const std::string& path) { return process_.start({path, "--uci"}); }
    bool write_line(const std::string& line) { return process_.write_line(line); }
    // Reads up to the first line starting with the prefix; false if none comes.
    bool read_until(const std::string& prefix, std::string* line, double timeout) {
        // The callback sees the lines passed over on the way to the wanted one. If a move brings
        // no "info time" line, last_time keeps the one from an earlier move.
        return process_.read_until(prefix, line, timeout, [this](const std::string& skipped) {
            if (skipped.compare(0, 10, "info time ") == 0) last_time = skipped;
        });
    }
    void stop() { process_.stop(); }
    std::string last_time;

  private:
    EngineProcess process_;
};

struct Settings {
    std::string engine[2];
    long games = 2;
    long opening_plies = 6;
    long seed = 1;
    long max_plies = 400;
    long base = 10000; // ms on each clock at the start (and at every move with fixed)
    long inc = 100;
    long period = -1;   // ms added every --moves moves; default: base
    long moves = 0;     // moves per period; 0: the whole game
    long movetime = -1; // fixed time a move instead of clocks
    long depth = 0;     // fixed depth a move instead of clocks (no time is charged)
    bool fixed = false; // the clock is set back to base before every move
    bool ponder = false;
    bool verbose = false;
    std::vector<std::string> options;
};

// Sums over the moves of both engines in all games, with times in seconds; main multiplies by 1000
// for its report. The starting values of over_hard_max and margin_min are far out of range so that
// the first sample replaces them.
struct MoveTiming {
    long count = 0;
    double used_sum = 0.0, used_max = 0.0;
    double ratio_max = 0.0;      // used / clock before the move
    double over_hard_max = -1e9; // used - hard limit, seconds
    long over_hard = 0;          // moves over the hard limit by more than 10 ms
    long over_hard_any = 0;      // moves over it at all
    double margin_min = 1e9;     // clock left after the move, seconds
    long limited = 0;            // moves with the engine's own allotment known
    double soft_sum = 0.0, hard_sum = 0.0, over_soft_sum = 0.0;
};

// result counts by colour and wins by engine number. Both are kept because the engines swap
// colours from game to game.
struct Totals {
    int result[3] = {0, 0, 0}; // white wins, draws, black wins
    int wins[2] = {0, 0}, draws = 0;
    int time_losses = 0, illegal = 0, crashes = 0;
    long ponder_hits = 0, ponder_misses = 0;
    long fixed_over = 0, fixed_over_max = 0; // moves over a fixed clock, worst overrun in ms
    MoveTiming timing;
    std::vector<std::string> incidents;
};

// A fixed depth wins over a movetime, and a movetime over the clocks. With the default settings
// the first line is "go wtime 10000 btime 10000 winc 100 binc 100". A zero increment and a zero
// moves_to_go are left out.
std::string go_line(const Settings& s, const long clock[2], long moves_to_go) {
    if (s.depth > 0) return "go depth " + std::to_string(s.depth);
    if (s.movetime >= 0) return "go movetime " + std::to_string(s.movetime);
    std::string line =
        "go wtime " + std::to_string(clock[0]) + " btime " + std::to_string(clock[1]);
    if (s.inc > 0) line += " winc " + std::to_string(s.inc) + " binc " + std::to_string(s.inc);
    if (moves_to_go > 0) line += " movestogo " + std::to_string(moves_to_go);
    return line;
}

// The engine's own allotment for the go line (parsed as the engine parses it).
engine::go_limits_t allotment(const std::string& go, bool black, bool ponder) {
    engine::go_t parsed;
    // Skips the three characters of "go ", with which each line from go_line begins.
    engine::parse_go(go.c_str() + 3, &parsed);
    return engine::go_limits(parsed, black, ponder);
}

// Threefold repetition, fifty moves, or material that cannot mate.
const char* draw_reason(engine::board_t* board, const std::vector<uint64_t>& keys) {
    int seen = 0;
    // The current position must already be the last key, so keys is never empty and the first
    // comparison always matches. No position from before the last capture or pawn move can recur,
    // hence the limit by the halfmove clock.
    const int reach = std::min<int>(board->halfmove_clock, static_cast<int>(keys.size()) - 1);
    for (int i = 0; i <= reach; i++)
        if (keys[keys.size() - 1 - i] == board->key) seen++;
    if (seen >= 3) return "repetition";
    if (board->halfmove_clock >= 100) return "fifty moves";
    const int minors =
        board->kind_count[engine::WhiteKnight12] + board->kind_count[engine::BlackKnight12] +
        board->kind_count[engine::WhiteBishop12] + board->kind_count[engine::BlackBishop12];
    // total_count includes the kings: 2 is bare kings, and 3 with one minor is a lone knight or
    // bishop. Four or more pieces are played on.
    if (board->total_count == 2 || (board->total_count == 3 && minors == 1))
        return "insufficient material";
    return nullptr;
}

// Plays random legal moves and starts again from the first position if the line ends in mate or
// stalemate. The generator is not reset for the new try, so it draws different numbers. With 0
// plies the result is empty.
std::string random_opening(std::mt19937* rng, int plies) {
    for (;;) {
        engine::board_t board;
        engine::board_from_fen(&board, engine::StartFen);
        std::string moves;
        bool ok = true;
        for (int ply = 0; ply < plies && ok; ply++) {
            engine::list_t legal[1];
            engine::gen_legal_moves(legal, &board);
            if (legal->size == 0) {
                ok = false;
                break;
            }
            // The C++ standard fixes the output of mt19937, and a plain remainder adds nothing
            // that depends on the library, so one seed repeats the same openings.
            const int move = legal->move[(*rng)() % legal->size];
            char text[8];
            engine::move_to_string(move, text, sizeof text);
            engine::undo_t undo[1];
            engine::move_do(&board, move, undo);
            moves += std::string(moves.empty() ? "" : " ") + text;
        }
        engine::list_t legal[1];
        engine::gen_legal_moves(legal, &board);
        // The side to move needs a reply after the last random ply as well, or the game would be
        // over before an engine moves.
        if (ok && legal->size > 0) return moves;
    }
}

// Plays one game; player[0] has White. Returns 0 White won, 1 draw, 2 Black won.
int play_game(const Settings& s, int game, const std::string& opening, const int player[2],
              Totals* totals) {
    // Both processes are started anew for each game and stopped at its end, so no hash table or
    // other engine state carries over.
    Engine engine[2];
    for (int side = 0; side < 2; side++) {
        if (!engine[side].start(s.engine[player[side]])) {
            std::fprintf(stderr, "selfplay: cannot start %s\n", s.engine[player[side]].c_str());
            std::exit(2);
        }
        std::string line;
        engine[side].write_line("uci");
        // Options are sent only after uciok. The isready and readyok exchange below then lets the
        // engine finish its setup before any clock runs.
        engine[side].read_until("uciok", &line, 30.0);
        for (const std::string& option : s.options) {
            // main accepts only options that contain "=", so eq is a valid index. The split is at
            // the first one: "Hash=64" becomes name Hash and value 64, and a value may itself
            // contain "=".
            const size_t eq = option.find('=');
            engine[side].write_line("setoption name " + option.substr(0, eq) + " value " +
                                    option.substr(eq + 1));
        }
        if (s.ponder) engine[side].write_line("setoption name Ponder value true");
        engine[side].write_line("ucinewgame");
        engine[side].write_line("isready");
        engine[side].read_until("readyok", &line, 30.0);
    }

    engine::board_t board;
    engine::board_from_fen(&board, engine::StartFen);
    // Holds the starting position before any move, so its size is one more than the number of
    // plies played.
    std::vector<uint64_t> keys{board.key};
    std::string moves;
    // Advances the board, the key list and the move text together. They must stay in step:
    // legality is judged on the board, repetition on the keys, and the engines are told the
    // position by the text. The move must have been found legal before the call.
    auto play = [&](const std::string& text) {
        const int move = engine::move_from_string(text.c_str(), &board);
        engine::undo_t undo[1];
        engine::move_do(&board, move, undo);
        keys.push_back(board.key);
        moves += std::string(moves.empty() ? "" : " ") + text;
    };
    for (size_t at = 0; at < opening.size();) {
        // At the last move find gives npos, which min cuts to the string's length; at then passes
        // the end and the loop stops.
        const size_t end = std::min(opening.find(' ', at), opening.size());
        play(opening.substr(at, end - at));
        at = end + 1;
    }

    // Indexed by colour, 0 for White, while player maps a colour to an engine number.
    long clock[2] = {s.base, s.base};
    int moves_played[2] = {0, 0};
    std::string pondering[2]; // the move an engine ponders on, empty if none
    // These values stand if the loop runs out without a break: max_plies plies after the opening
    // make a draw by the move cap.
    int result = 1;
    std::string reason = "move cap";
    char note[512];

    for (int ply = 0; ply < s.max_plies; ply++) {
        const int side = board.turn;
        engine::list_t legal[1];
        engine::gen_legal_moves(legal, &board);
        if (legal->size == 0) {
            // The side to move is the one mated, so with White to move the result is 2, a win for
            // Black.
            result = engine::board_is_check(&board) ? (side == 0 ? 2 : 0) : 1;
            reason = result == 1 ? "stalemate" : "mate";
            break;
        }
        if (const char* draw = draw_reason(&board, keys)) {
            // result is still 1 here, which already means a draw.
            reason = draw;
            break;
        }

        if (s.fixed) clock[side] = s.base;
        long to_go = 0;
        // With 40 moves a period this gives 40 before the first move, 1 before the fortieth and 40
        // again after it, so it is never 0 while periods are in use.
        if (s.moves > 0) to_go = s.moves - moves_played[side] % s.moves;
        const std::string go = go_line(s, clock, to_go);
        // With a single move rfind gives npos, and npos + 1 wraps to 0, so the whole string is
        // taken.
        const std::string last = moves.empty() ? "" : moves.substr(moves.rfind(' ') + 1);

        Engine& e = engine[side];
        std::string line;
        Clock::time_point start;
        bool hit = false;
        if (!pondering[side].empty()) {
            if (pondering[side] == last) {
                // The engine already has the position and its go line from the end of its previous
                // turn. Only the time from here on is charged; what it thought during the
                // opponent's turn is free.
                start = Clock::now();
                e.write_line("ponderhit");
                hit = true;
                totals->ponder_hits++;
            } else {
                totals->ponder_misses++;
                e.write_line("stop");
                // A stopped search still sends its bestmove. It has to be read and dropped here,
                // or the read below would take it for the answer to the new position.
                e.read_until("bestmove", &line, 30.0);
            }
            pondering[side].clear();
        }
        if (!hit) {
            e.write_line("position startpos moves " + moves);
            // Taken after the position line and just before go, so sending the move list is not
            // charged to the player.
            start = Clock::now();
            e.write_line(go);
        }
        // A hung engine is given up well after its clock has run out.
        const bool clocked = s.movetime < 0 && s.depth == 0;
        // In seconds: a clock of 10000 ms gives 10.0 and a wait of 20.0. A fixed depth has no
        // clock and gets 60 seconds.
        const double budget = (s.depth > 0 ? 60000 : clocked ? clock[side] : s.movetime) / 1000.0;
        const double wait = budget + 10.0;
        const bool answered = e.read_until("bestmove", &line, wait);
        // Measured straight after the read, before the referee's own bookkeeping can add to it.
        const double used = seconds_since(start);

        // A crashed process and a hung one both end up here, and the opponent gets the win.
        if (!answered) {
            std::snprintf(note, sizeof note, "game %d: %s engine %d gave no answer at ply %d", game,
                          side == 0 ? "White" : "Black", player[side], ply);
            totals->incidents.push_back(note);
            totals->crashes++;
            result = side == 0 ? 2 : 0;
            reason = "no answer";
            break;
        }

        // Time: charge the wall time; below zero the game is lost.
        MoveTiming& t = totals->timing;
        t.count++;
        t.used_sum += used;
        t.used_max = std::max(t.used_max, used);
        // The test keeps a clock or movetime of 0 out of the division. 2 seconds used of 10 give a
        // share of 0.2.
        if (budget > 0.0 && s.depth == 0) t.ratio_max = std::max(t.ratio_max, used / budget);
        // After a ponder hit the go line built above was never sent; the engine is working from an
        // earlier one, so its limits cannot be compared with this time.
        if (!hit && s.depth == 0) {
            const engine::go_limits_t limits = allotment(go, side == 1, s.ponder);
            const double over = used - limits.time_hard_limit;
            t.limited++;
            t.soft_sum += limits.time_soft_limit;
            t.hard_sum += limits.time_hard_limit;
            // Moves that stop before the soft limit add 0, so they do not cancel the excess of
            // others.
            t.over_soft_sum += std::max(used - limits.time_soft_limit, 0.0);
            t.over_hard_max = std::max(t.over_hard_max, over);
            // An overshoot of 5 ms counts only in over_hard_any, one of 12 ms in both.
            if (over > 0.010) t.over_hard++;
            if (over > 0.0) t.over_hard_any++;
        }
        if (clocked) {
            // Rounds to the nearest millisecond: 12.4 ms is charged as 12, 12.6 ms as 13.
            const long spent = static_cast<long>(used * 1000.0 + 0.5);
            clock[side] -= spent;
            t.margin_min = std::min(t.margin_min, clock[side] / 1000.0);
            if (clock[side] < 0 && s.fixed) {
                // A clock set back before every move: count the overrun and go on.
                totals->fixed_over++;
                totals->fixed_over_max = std::max(totals->fixed_over_max, -clock[side]);
            } else if (clock[side] < 0) {
                // The clock has already been charged, so adding spent gives back its value before
                // the move. With 300 ms left and 350 used, the note says 50 ms over, 300 on its
                // clock and 350 used.
                std::snprintf(note, sizeof note,
                              "game %d: %s engine %d lost on time at ply %d: %ld ms over "
                              "(%ld ms on its clock, used %ld ms)",
                              game, side == 0 ? "White" : "Black", player[side], ply, -clock[side],
                              clock[side] + spent, spent);
                totals->incidents.push_back(note);
                totals->time_losses++;
                result = side == 0 ? 2 : 0;
                reason = "time";
                break;
            }
            // Added only after the check for a negative clock, so an increment cannot save a move
            // that came too late.
            clock[side] += s.inc;
            moves_played[side]++;
            // moves_played already includes this move, so with 40 moves a period the extra time
            // arrives as soon as the fortieth is made.
            if (s.moves > 0 && moves_played[side] % s.moves == 0) clock[side] += s.period;
        }

        // "bestmove " is 9 characters long. In "bestmove e2e4 ponder e7e5" the next space is at
        // 13, so 4 characters are taken; without a further space the rest of the line is taken.
        const std::string text = line.substr(9, line.find(' ', 9) - 9);
        const int move = engine::move_from_string(text.c_str(), &board);
        // legal was generated for this same board before the engine was asked. The time check
        // comes first, so a late illegal move is recorded as a loss on time.
        if (move == engine::MoveNone || !engine::list_contain(legal, move)) {
            std::snprintf(note, sizeof note, "game %d: %s engine %d illegal \"%s\" at ply %d", game,
                          side == 0 ? "White" : "Black", player[side], line.c_str(), ply);
            totals->incidents.push_back(note);
            totals->illegal++;
            result = side == 0 ? 2 : 0;
            reason = "illegal move";
            break;
        }
        if (s.verbose)
            std::printf("  ply %d %s %.1f ms clock %ld (%s)\n", ply, text.c_str(), used * 1000.0,
                        clock[side], e.last_time.c_str());
        play(text);

        // Pondering: think on the predicted reply in the opponent's time.
        const size_t ponder_at = line.find(" ponder ");
        // Only games on clocks ponder; with a fixed depth or movetime the suggested reply is
        // ignored.
        if (s.ponder && clocked && ponder_at != std::string::npos) {
            const std::string guess = line.substr(ponder_at + 8);
            // The guess goes into the text sent to the engine but not into moves or onto the
            // board, because the opponent has not played it.
            e.write_line("position startpos moves " + moves + " " + guess);
            const long next_to_go = s.moves > 0 ? s.moves - moves_played[side] % s.moves : 0;
            // The mover's clock already includes its increment and any new period, but the
            // opponent's clock is shown as it stands before the coming reply.
            e.write_line(go_line(s, clock, next_to_go) + " ponder");
            // Compared with the opponent's real move at this side's next turn, which then sends
            // either ponderhit or stop.
            pondering[side] = guess;
        }
    }

    // The game may end while an engine is still pondering, so that search is stopped and its
    // answer read before the process is shut down.
    for (int side = 0; side < 2; side++) {
        if (!pondering[side].empty()) {
            std::string line;
            engine[side].write_line("stop");
            engine[side].read_until("bestmove", &line, 30.0);
        }
        engine[side].stop();
    }

    static const char* const Score[3] = {"1-0", "1/2-1/2", "0-1"};
    char clocks[64] = "";
    if (s.movetime < 0 && s.depth == 0)
        std::snprintf(clocks, sizeof clocks, ", clocks %ld/%ld ms", clock[0], clock[1]);
    // The number of plies includes the opening, since its moves went through play as well.
    std::printf("game %d: engine %d (White) vs engine %d (Black): %s (%s), %zu plies%s, "
                "opening %s\n",
                game, player[0], player[1], Score[result], reason.c_str(), keys.size() - 1, clocks,
                opening.empty() ? "none" : opening.c_str());
    // When the output goes to a file or pipe it is buffered; the flush shows each result as soon
    // as its game ends.
    std::fflush(stdout);
    return result;
}

int usage() {
    std::fprintf(stderr,
                 "usage: selfplay [--engine PATH] [--engine2 PATH] [--games N] [--seed N]\n"
                 "                [--opening-plies N] [--max-plies N] [--time MS] [--inc MS]\n"
                 "                [--moves N] [--period MS] [--movetime MS] [--depth N] [--fixed]\n"
                 "                [--ponder] [--option NAME=VALUE]... [--verbose]\n"
                 "Clocks start at --time; --moves N adds --period (default --time) every N\n"
                 "moves and sends movestogo; --fixed sets the clock back to --time before\n"
                 "every move and counts the moves over it instead of ending the game.\n"
                 "Games come in pairs: one random opening, each engine White once.\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    Settings s;
    const std::string self = argv[0];
    const size_t slash = self.rfind('/');
    // By default the engine is looked for in the directory the tool was called from by path, or in
    // the current directory when argv[0] has no slash.
    s.engine[0] =
        (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/zeruzariz";
    s.engine[1].clear();

    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        long* number = nullptr;
        // Maps each numeric option to the field it sets, so a single branch below can parse them
        // all. number stays null for other arguments.
        const struct {
            const char* name;
            long* value;
        } numbers[] = {
            {"--games", &s.games},
            {"--seed", &s.seed},
            {"--opening-plies", &s.opening_plies},
            {"--max-plies", &s.max_plies},
            {"--time", &s.base},
            {"--inc", &s.inc},
            {"--moves", &s.moves},
            {"--period", &s.period},
            {"--movetime", &s.movetime},
            {"--depth", &s.depth},
        };
        for (const auto& n : numbers)
            if (arg == n.name) number = n.value;
        if (arg == "--fixed") {
            s.fixed = true;
        } else if (arg == "--ponder") {
            s.ponder = true;
        } else if (arg == "--verbose") {
            s.verbose = true;
        } else if (i + 1 >= argc) {
            // The flags above take no value and are tested first. From here on a next argument
            // exists, which the uses of argv[++i] and argv[i + 1] below depend on.
            return usage();
        } else if (number != nullptr) {
            char* end = nullptr;
            *number = std::strtol(argv[++i], &end, 10);
            // "10s" leaves end at the "s" and is refused.
            if (*end != '\0') return usage();
        } else if (arg == "--engine") {
            s.engine[0] = argv[++i];
        } else if (arg == "--engine2") {
            s.engine[1] = argv[++i];
        } else if (arg == "--option" && std::strchr(argv[i + 1], '=') != nullptr) {
            s.options.push_back(argv[++i]);
        } else {
            return usage();
        }
    }
    // With no second engine given, the first plays against itself.
    if (s.engine[1].empty()) s.engine[1] = s.engine[0];
    // Done after all arguments are read, because --time may follow --period or stand without it.
    if (s.period < 0) s.period = s.base;
    if (s.games < 1 || s.base < 0 || s.inc < 0) return usage();
    // Writing to an engine that has exited would otherwise kill the referee with SIGPIPE. With the
    // signal ignored the write just fails, and the game ends as one without an answer.
    std::signal(SIGPIPE, SIG_IGN);

    // The referee's own board and move generator need these tables, so they come before the first
    // random opening.
    engine::engine_tables_init();
    std::mt19937 rng(static_cast<unsigned>(s.seed));
    Totals totals;
    std::string opening;
    for (int game = 1; game <= s.games; game++) {
        // Odd games draw a new opening and even games reuse it with the colours swapped. With an
        // odd number of games the last opening is played only once.
        if (game % 2 == 1) opening = random_opening(&rng, static_cast<int>(s.opening_plies));
        const int player[2] = {game % 2 == 1 ? 0 : 1, game % 2 == 1 ? 1 : 0};
        const int result = play_game(s, game, opening, player, &totals);
        totals.result[result]++;
        // player turns the winning colour into an engine number: in game 2 White is engine 1, so a
        // result of 0 adds a win to wins[1].
        if (result == 1)
            totals.draws++;
        else
            totals.wins[player[result == 0 ? 0 : 1]]++;
    }

    const MoveTiming& t = totals.timing;
    std::printf("games %ld: White %d, draws %d, Black %d; engine 0 %d-%d-%d (W-D-L)\n", s.games,
                totals.result[0], totals.result[1], totals.result[2], totals.wins[0], totals.draws,
                totals.wins[1]);
    std::printf("losses on time %d, illegal moves %d, crashes or hangs %d\n", totals.time_losses,
                totals.illegal, totals.crashes);
    std::printf("moves %ld: mean %.1f ms, max %.1f ms\n", t.count,
                t.count ? t.used_sum / t.count * 1000.0 : 0.0, t.used_max * 1000.0);
    // margin_min keeps its starting value unless a move was played on a clock, so this also tells
    // whether there is any clock to report.
    if (t.margin_min < 1e9)
        std::printf("max share of the clock %.0f%%, least left on a clock %.0f ms\n",
                    t.ratio_max * 100.0, t.margin_min * 1000.0);
    else if (s.movetime >= 0 && s.depth == 0)
        std::printf("max share of the movetime %.0f%%\n", t.ratio_max * 100.0);
    // Guards the divisions below; limited stays 0 at a fixed depth.
    if (t.limited > 0) {
        std::printf(
            "allotment: mean soft %.1f ms, mean hard %.1f ms, mean time past soft %.1f ms\n",
            t.soft_sum / t.limited * 1000.0, t.hard_sum / t.limited * 1000.0,
            t.over_soft_sum / t.limited * 1000.0);
        std::printf(
            "hard limit: worst overshoot %.1f ms, moves over it %ld, by more than 10 ms %ld\n",
            t.over_hard_max * 1000.0, t.over_hard_any, t.over_hard);
    }
    if (s.ponder)
        std::printf("ponder hits %ld, misses %ld\n", totals.ponder_hits, totals.ponder_misses);
    if (s.fixed)
        std::printf("moves over the fixed clock of %ld ms: %ld, worst by %ld ms\n", s.base,
                    totals.fixed_over, totals.fixed_over_max);
    for (const std::string& incident : totals.incidents) std::printf("%s\n", incident.c_str());
    // The exit code reports the engines' conduct and not who won. Overruns of a fixed clock are
    // printed but do not make it 1.
    return totals.time_losses + totals.illegal + totals.crashes == 0 ? 0 : 1;
}
