// SPDX-License-Identifier: GPL-3.0-or-later
// The program at its console, driven through its standard streams: lines in,
// lines out with the prompts taken off, the adapter's log to see what the
// front end sent, and a referee on the adapter's chess model that checks
// every move independently of the front end's own.
#pragma once

#include "support/process.h"

#include "adapter/attack.h"
#include "adapter/board.h"
#include "adapter/fen.h"
#include "adapter/hash.h"
#include "adapter/list.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/move_gen.h"
#include "adapter/move_legal.h"
#include "adapter/piece.h"
#include "adapter/san.h"
#include "adapter/square.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace console_test {

using Lines = std::vector<std::string>;

inline const std::string Version = "VESK Chess 6.0.1";

inline bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The prompt is written without a line end, so it stands before whatever
// comes next; this takes every prompt off the front of a line.
inline std::string strip_prompts(std::string line) {
    for (;;) {
        size_t i = 0;
        if (starts_with(line, "White (")) {
            i = 7;
        } else if (starts_with(line, "Black (")) {
            i = 7;
        } else {
            return line;
        }
        size_t digits = i;
        while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits])))
            ++digits;
        if (digits == i || line.compare(digits, 4, ") : ") != 0) return line;
        line.erase(0, digits + 4);
    }
}

inline bool is_time_limit(const std::string& line) {
    return starts_with(line, "TimeLimit[0] = ") || starts_with(line, "TimeLimit[1] = ");
}

// A scratch directory with a configuration that logs the adapter's traffic.
class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = testing::TempDir() + "zz_console_XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
        std::ofstream ini(path_ + "/zeruzariz.ini");
        ini << "Log = true\nLogFile = adapter.log\n[engine]\nOwnBook = false\n";
    }
    ~ScratchDir() {
        if (path_.empty()) return;
        const std::string command = "rm -rf '" + path_ + "'";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << path_;
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// One run of the program in its own scratch directory.
class Console {
  public:
    explicit Console(const Lines& args = {"-q"})
        : process_(args, zz_test::ProcessOptions{"", dir_.path(), {}}) {
        auto first = process_.read_line(zz_test::AnswerSeconds);
        EXPECT_EQ(first.value_or("<none>"), (contains(args, "--xboard") ? "Chess" : Version));
    }

    zz_test::Process& process() { return process_; }
    const ScratchDir& dir() const { return dir_; }

    void send(const std::string& line) { ASSERT_TRUE(process_.write_line(line)); }

    // The next line of output with the prompts taken off; nothing at the end
    // of output or after the time-out.
    std::optional<std::string> line(double timeout_seconds = zz_test::SearchSeconds) {
        auto raw = process_.read_line(timeout_seconds);
        if (!raw) return std::nullopt;
        return strip_prompts(*raw);
    }

    // Lines up to and including the first that starts with prefix.
    Lines until(const std::string& prefix, double timeout_seconds = zz_test::SearchSeconds) {
        Lines lines;
        for (;;) {
            auto next = line(timeout_seconds);
            if (!next) {
                ADD_FAILURE() << "no line starting with '" << prefix << "'; the program wrote:\n"
                              << process_.last_output();
                return lines;
            }
            lines.push_back(*next);
            if (starts_with(*next, prefix)) return lines;
        }
    }

    // Everything the lines sent so far have produced, up to the adapter's
    // answer to a fresh ping (which comes after all of them). The clock lines
    // printed for each line typed are left out unless asked for. The answer
    // comes at once unless a command before it takes its time.
    Lines sync(bool with_time_limits = false, double timeout_seconds = zz_test::AnswerSeconds) {
        const std::string pong = "pong zz" + std::to_string(++ping_);
        send("ping zz" + std::to_string(ping_));
        Lines lines;
        for (;;) {
            auto next = line(timeout_seconds);
            if (!next) {
                ADD_FAILURE() << "no " << pong << "; the program wrote:\n"
                              << process_.last_output();
                return lines;
            }
            if (*next == pong) break;
            if (with_time_limits || !is_time_limit(*next)) lines.push_back(*next);
        }
        // The ping's own clock lines came just before its answer.
        if (with_time_limits && lines.size() >= 2) lines.resize(lines.size() - 2);
        return lines;
    }

    // Output of one command: sent, then everything up to the sync.
    Lines run(const std::string& command) {
        send(command);
        return sync();
    }

    // The lines the adapter received since the last call, in order (pings
    // from sync() left out).
    Lines received() {
        std::ifstream in(dir_.file("adapter.log"));
        in.seekg(log_offset_);
        Lines lines;
        std::string text;
        while (std::getline(in, text)) {
            if (in.eof()) break; // a line still being written
            log_offset_ = in.tellg();
            if (!starts_with(text, "< XBOARD ")) continue;
            text.erase(0, 9);
            if (starts_with(text, "ping zz")) continue;
            lines.push_back(text);
        }
        return lines;
    }

  private:
    static bool contains(const Lines& lines, const std::string& word) {
        for (const std::string& l : lines)
            if (l == word) return true;
        return false;
    }

    ScratchDir dir_;
    zz_test::Process process_;
    int ping_ = 0;
    std::streamoff log_offset_ = 0;
};

// Follows a game on the adapter's model, which the front end does not share.
class Referee {
  public:
    explicit Referee(const char* fen = adapter::StartFen) {
        static const bool tables = [] {
            adapter::square_init();
            adapter::piece_init();
            adapter::attack_init();
            adapter::hash_init();
            return true;
        }();
        (void)tables;
        adapter::board_from_fen(&board_, fen);
        keys_.push_back(board_.key);
    }

    const adapter::board_t& board() const { return board_; }

    // Plays a move in SAN or coordinates; false when it is not legal here.
    bool play(const std::string& text) {
        int move = adapter::move_from_san(text.c_str(), &board_);
        if (move == adapter::MoveNone) move = adapter::move_from_can(text.c_str(), &board_);
        if (move == adapter::MoveNone || !adapter::move_is_legal(move, &board_)) return false;
        adapter::move_do(&board_, move);
        keys_.push_back(board_.key);
        return true;
    }

    // A legal move chosen by seed, in coordinates or SAN; "" when there is none.
    std::string some_move(unsigned seed, bool san) const {
        adapter::list_t list;
        adapter::gen_legal_moves(&list, &board_);
        if (list.size == 0) return "";
        const int move = list.move[seed % list.size];
        char text[16];
        if (san)
            adapter::move_to_san(move, &board_, text, sizeof text);
        else
            adapter::move_to_can(move, &board_, text, sizeof text);
        return text;
    }

    // "" while the game goes on, else the start of the result line.
    std::string result() const {
        if (!adapter::board_can_play(&board_)) {
            if (!adapter::board_is_check(&board_)) return "1/2-1/2";
            return adapter::colour_is_white(board_.side_to_move) ? "0-1" : "1-0";
        }
        if (board_.halfmove_clock >= 100) return "1/2-1/2";
        int repeats = 0;
        for (uint64_t key : keys_)
            if (key == board_.key) ++repeats;
        if (repeats >= 3) return "1/2-1/2";
        if (bare_kings()) return "1/2-1/2";
        return "";
    }

    // The front end's diagram of this position: eight rank lines.
    Lines diagram() const {
        Lines lines;
        for (int rank = 7; rank >= 0; --rank) {
            std::string text;
            for (int file = 0; file < 8; ++file) {
                const int sq = adapter::square_make(file, rank);
                const int piece = board_.piece_at[sq];
                text += adapter::piece_is_ok(piece)
                            ? static_cast<char>(adapter::piece_to_char(piece))
                            : '.';
                text += ' ';
            }
            lines.push_back(text);
        }
        return lines;
    }

  private:
    // Only kings and at most one minor piece: no mate is possible.
    bool bare_kings() const {
        int minors = 0;
        for (int sq = 0; sq < adapter::SquareNb; ++sq) {
            const int piece = board_.piece_at[sq];
            if (!adapter::piece_is_ok(piece) || adapter::piece_is_king(piece)) continue;
            if (!adapter::piece_is_knight(piece) && !adapter::piece_is_bishop(piece)) return false;
            ++minors;
        }
        return minors <= 1;
    }

    adapter::board_t board_;
    std::vector<uint64_t> keys_;
};

// The eight rank lines of the last board diagram among lines.
inline Lines last_diagram(const Lines& lines) {
    for (size_t i = lines.size(); i >= 8; --i) {
        bool ranks = true;
        for (size_t k = i - 8; k < i && ranks; ++k)
            ranks = lines[k].size() == 16 && lines[k][1] == ' ' && lines[k][15] == ' ';
        if (ranks)
            return Lines(lines.begin() + static_cast<long>(i) - 8,
                         lines.begin() + static_cast<long>(i));
    }
    return {};
}

} // namespace console_test
