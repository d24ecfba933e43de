// SPDX-License-Identifier: GPL-3.0-or-later
// soak: long sessions against one running program, to catch crashes, illegal
// moves, hangs, leaks and memory growth that short tests miss. In UCI mode it
// drives "zeruzariz --uci"; in xboard mode "zeruzariz xboard", whose engine then
// plays both sides. Games are fast (small depths and clocks) and mixed with
// take-backs, set-up positions, bursts of isready or ping, and the book
// switched on and off. Every move is checked on the engine's own model. After
// each game the program's resident size is read from /proc; at the end the
// program is told to quit, and its exit status and standard error (where a
// sanitizer reports) are checked.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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
#include "engine/option.h"
#include "engine/protocol.h"
#include "engine_process.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double AnswerTimeout = 60.0; // seconds: beyond this the program hangs
constexpr int PlyCap = 160;
constexpr int StormSize = 50;

// Positions for the set-up games.
const char* const SetupFens[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5",
    "8/P6k/8/8/8/8/6p1/K7 w - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The program as a child process, its standard error in a file, with the last
// lines of the conversation kept for a report on a hang.
class Program {
  public:
    bool start(const std::string& path, const char* mode, const std::string& err_file) {
        return process_.start({path, mode}, "", err_file);
    }

    bool send(const std::string& line) {
        remember("> " + line);
        return process_.write_line(line);
    }

    // The next line, or false at the end of output or after the time-out.
    bool read_line(std::string* line, double timeout) {
        if (!process_.read_line(line, timeout)) return false;
        remember("< " + *line);
        return true;
    }

    // Reads up to the first line that starts with the prefix.
    bool read_until(const std::string& prefix, std::string* line) {
        return read_until_either(prefix, line, false);
    }

    // Reads up to the first line that starts with the prefix or, when results
    // count, is a result line.
    bool read_until_either(const std::string& prefix, std::string* line, bool results = true) {
        const Clock::time_point start = Clock::now();
        while (read_line(line, AnswerTimeout - seconds_since(start))) {
            if (line->compare(0, prefix.size(), prefix) == 0) return true;
            if (!results) continue;
            for (const char* result : {"1-0 {", "0-1 {", "1/2-1/2 {"})
                if (line->compare(0, std::strlen(result), result) == 0) return true;
        }
        return false;
    }

    // Resident and peak resident size in kB, from /proc.
    void memory(long* rss, long* peak) const {
        std::ifstream status("/proc/" + std::to_string(process_.pid()) + "/status");
        std::string word;
        while (status >> word) {
            if (word == "VmRSS:") status >> *rss;
            if (word == "VmHWM:") status >> *peak;
        }
    }

    // Sends the last line, closes the input and returns the exit status (-1 on a hang
    // or a signal).
    int finish(const std::string& last) {
        remember("> " + last);
        return process_.stop(last, 30.0);
    }

    // The last lines of the conversation, for a report on a hang.
    void show_history() const {
        for (size_t i = 0; i < history_.size(); i++)
            std::fprintf(stderr, "  %s\n", history_[(next_ + i) % history_.size()].c_str());
    }

  private:
    void remember(const std::string& line) {
        if (history_.size() < HistorySize) {
            history_.push_back(line);
        } else {
            history_[next_] = line;
            next_ = (next_ + 1) % HistorySize;
        }
    }

    static constexpr size_t HistorySize = 40;
    EngineProcess process_;
    std::vector<std::string> history_;
    size_t next_ = 0;
};

// The referee's copy of a game: a start position and the moves played.
struct Game {
    std::string fen; // empty: the initial position
    std::vector<std::string> moves;

    void board(engine::board_t* board) const {
        engine::board_from_fen(board, fen.empty() ? engine::StartFen : fen.c_str());
        for (const std::string& m : moves) {
            engine::undo_t undo[1];
            engine::move_do(board, engine::move_from_string(m.c_str(), board), undo);
        }
    }

    // Whether the game is over on the board: mate, stalemate, a draw rule, the cap.
    bool over() const {
        engine::board_t b;
        board(&b);
        engine::list_t legal[1];
        engine::gen_legal_moves(legal, &b);
        return legal->size == 0 || b.halfmove_clock >= 100 || engine::board_is_repetition(&b) ||
               b.total_count == 2 || static_cast<int>(moves.size()) >= PlyCap;
    }

    bool legal(const std::string& text) const {
        engine::board_t b;
        board(&b);
        engine::list_t legal[1];
        engine::gen_legal_moves(legal, &b);
        const int move = engine::move_from_string(text.c_str(), &b);
        for (int i = 0; i < legal->size; i++)
            if (legal->move[i] == move && move != 0) return true;
        return false;
    }

    std::string position() const {
        std::string line = fen.empty() ? "position startpos" : "position fen " + fen;
        if (!moves.empty()) {
            line += " moves";
            for (const std::string& m : moves) line += " " + m;
        }
        return line;
    }
};

struct Figures {
    int games = 0;
    long plies = 0;
    int illegal = 0;
    int hangs = 0;
    int takebacks = 0;
    int storms = 0;
    std::vector<long> rss; // after each game, kB
    long peak = 0;
    int status = 0;
    std::string stderr_text;
};

std::string random_opening(std::mt19937* rng, Game* game, int plies) {
    for (int i = 0; i < plies && !game->over(); i++) {
        engine::board_t b;
        game->board(&b);
        engine::list_t legal[1];
        engine::gen_legal_moves(legal, &b);
        char text[8];
        engine::move_to_string(legal->move[(*rng)() % legal->size], text, sizeof text);
        game->moves.push_back(text);
    }
    return "";
}

bool ping_storm(Program* p, bool xboard, int round) {
    for (int i = 0; i < StormSize; i++)
        p->send(xboard ? "ping " + std::to_string(round * StormSize + i) : "isready");
    std::string line;
    for (int i = 0; i < StormSize; i++) {
        const std::string want =
            xboard ? "pong " + std::to_string(round * StormSize + i) : "readyok";
        if (!p->read_until(want, &line)) return false;
    }
    return true;
}

// UCI: one engine plays both sides, the referee keeps the game.
void uci_games(Program* p, int games, std::mt19937* rng, Figures* f) {
    std::string line;
    p->send("uci");
    if (!p->read_until("uciok", &line)) {
        f->hangs++;
        return;
    }
    for (int g = 0; g < games; g++) {
        Game game;
        if (g % 4 == 3) game.fen = SetupFens[(g / 4) % (sizeof SetupFens / sizeof SetupFens[0])];
        random_opening(rng, &game, static_cast<int>((*rng)() % 5));
        if (g % 3 == 0)
            p->send(std::string("setoption name OwnBook value ") + (g % 2 ? "true" : "false"));
        p->send("ucinewgame");
        for (int ply = 0; !game.over(); ply++) {
            if (ply % 11 == 10) f->storms += ping_storm(p, false, ply) ? 1 : 0;
            if (ply % 9 == 8 && game.moves.size() >= 2) {
                game.moves.resize(game.moves.size() - 2); // a take-back
                f->takebacks++;
            }
            p->send(game.position());
            switch ((*rng)() % 6) {
            case 0: p->send("go movetime 10"); break;
            case 1: p->send("go wtime 2000 btime 2000 winc 20 binc 20"); break;
            case 2:
                p->send("go infinite");
                usleep(5000);
                p->send("stop");
                break;
            case 3:
                p->send("go ponder wtime 1000 btime 1000");
                usleep(2000);
                p->send("ponderhit");
                break;
            default: p->send("go depth " + std::to_string(1 + (*rng)() % 4)); break;
            }
            if (!p->read_until("bestmove ", &line)) {
                std::fprintf(stderr, "soak: no bestmove in game %d; the last lines:\n", g + 1);
                p->show_history();
                f->hangs++;
                return;
            }
            const std::string move = line.substr(9, line.find(' ', 9) - 9);
            if (!game.legal(move)) {
                std::fprintf(stderr, "soak: illegal move %s after %s\n", move.c_str(),
                             game.position().c_str());
                f->illegal++;
                break;
            }
            game.moves.push_back(move);
            f->plies++;
        }
        long rss = 0, peak = 0;
        p->memory(&rss, &peak);
        f->rss.push_back(rss);
        f->peak = std::max(f->peak, peak);
        f->games++;
    }
}

// xboard: the program's engine plays both sides ("go" after each of its moves).
void xboard_games(Program* p, int games, std::mt19937* rng, const std::string& pgn, Figures* f) {
    std::string line;
    p->send("xboard");
    p->send("protover 2");
    if (!p->read_until("feature done=1", &line)) {
        f->hangs++;
        return;
    }
    if (!pgn.empty()) p->send("book add " + pgn);
    for (int g = 0; g < games; g++) {
        Game game;
        p->send("new");
        p->send("force");
        // Whatever the last game left unread (a result line, a move made after it
        // ended) comes before the answer to this ping.
        const std::string pong = "pong " + std::to_string(1000000 + g);
        p->send("ping " + std::to_string(1000000 + g));
        if (!p->read_until(pong, &line)) {
            f->hangs++;
            return;
        }
        p->send("sd " + std::to_string(1 + (*rng)() % 3));
        p->send(g % 2 ? "book on" : "book off");
        if (g % 4 == 3) {
            game.fen = SetupFens[(g / 4) % (sizeof SetupFens / sizeof SetupFens[0])];
            p->send("setboard " + game.fen);
        }
        random_opening(rng, &game, static_cast<int>((*rng)() % 5));
        for (const std::string& m : game.moves) p->send(m);
        for (int ply = 0; !game.over(); ply++) {
            if (ply % 11 == 10) f->storms += ping_storm(p, true, g * 1000 + ply) ? 1 : 0;
            if (ply % 9 == 8 && game.moves.size() >= 2) {
                p->send("force");
                p->send((*rng)() % 2 ? "remove" : "undo\nundo");
                game.moves.resize(game.moves.size() - 2);
                f->takebacks++;
            }
            p->send("go");
            if (!p->read_until_either("move ", &line)) {
                std::fprintf(stderr, "soak: no move in game %d; the last lines:\n", g + 1);
                p->show_history();
                f->hangs++;
                return;
            }
            // The program ends a game it sees drawn (insufficient material, say) itself.
            if (line.compare(0, 5, "move ") != 0) break;
            const std::string move = line.substr(5);
            // The program writes castling as the king's move, as the engine reads it.
            if (!game.legal(move)) {
                std::fprintf(stderr, "soak: illegal move %s after %s\n", move.c_str(),
                             game.position().c_str());
                f->illegal++;
                break;
            }
            game.moves.push_back(move);
            p->send("force");
            f->plies++;
        }
        p->send("result 1/2-1/2 {soak}");
        long rss = 0, peak = 0;
        p->memory(&rss, &peak);
        f->rss.push_back(rss);
        f->peak = std::max(f->peak, peak);
        f->games++;
    }
}

void report(const char* mode, const Figures& f) {
    std::printf("%s: games %d plies %ld takebacks %d storms %d illegal %d hangs %d exit %d\n", mode,
                f.games, f.plies, f.takebacks, f.storms, f.illegal, f.hangs, f.status);
    if (!f.rss.empty()) {
        // Growth from game to game shows in the steps of this row.
        std::printf("%s: rss kB by game:", mode);
        for (size_t i = 0; i < f.rss.size(); i++)
            if (i == 0 || (i + 1) % 10 == 0 || i + 1 == f.rss.size())
                std::printf(" %zu:%ld", i + 1, f.rss[i]);
        std::printf("; peak %ld\n", f.peak);
    }
    if (!f.stderr_text.empty())
        std::printf("%s: standard error:\n%s\n", mode, f.stderr_text.c_str());
}

bool sanitizer_report(const std::string& text) {
    return text.find("Sanitizer") != std::string::npos ||
           text.find("runtime error:") != std::string::npos;
}

int usage() {
    std::fprintf(stderr, "usage: soak [--program PATH] [--games N] [--mode uci|xboard|both]\n"
                         "            [--pgn FILE (for book add)] [--seed N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string program = "build-sanitize/zeruzariz", mode = "both", pgn;
    int games = 100;
    unsigned seed = 1;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return usage();
        if (a == "--program")
            program = argv[++i];
        else if (a == "--games")
            games = std::atoi(argv[++i]);
        else if (a == "--mode")
            mode = argv[++i];
        else if (a == "--pgn")
            pgn = argv[++i];
        else if (a == "--seed")
            seed = static_cast<unsigned>(std::atoi(argv[++i]));
        else
            return usage();
    }
    engine::option_init();
    engine::engine_tables_init();
    std::signal(SIGPIPE, SIG_IGN);
    std::mt19937 rng(seed);
    bool ok = true;
    for (const char* m : {"uci", "xboard"}) {
        if (mode != "both" && mode != m) continue;
        Figures f;
        Program p;
        const std::string err_file = std::string("soak-") + m + ".stderr";
        const bool uci = std::strcmp(m, "uci") == 0;
        if (!p.start(program, uci ? "--uci" : "xboard", err_file)) {
            std::fprintf(stderr, "soak: cannot start %s\n", program.c_str());
            return 2;
        }
        const Clock::time_point start = Clock::now();
        if (uci)
            uci_games(&p, games, &rng, &f);
        else
            xboard_games(&p, games, &rng, pgn, &f);
        f.status = p.finish("quit");
        std::ifstream err(err_file);
        f.stderr_text.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
        report(m, f);
        std::printf("%s: %.0f s\n", m, seconds_since(start));
        ok = ok && f.games == games && f.illegal == 0 && f.hangs == 0 && f.status == 0 &&
             !sanitizer_report(f.stderr_text);
    }
    std::printf(ok ? "soak: clean\n" : "soak: FAILED\n");
    return ok ? 0 : 1;
}
