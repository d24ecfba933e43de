// SPDX-License-Identifier: GPL-3.0-or-later
// The annotator. The input is read one game at a time (a game's text is cut at the next tag
// section), so memory does not grow with the file. Each job is an engine of its own: the
// program itself started with --uci, spoken to as a GUI would; every position is searched
// after "ucinewgame", so each evaluation is what a fresh engine gives at that limit and the
// output does not depend on which job took a game. The games go out in the input's order,
// through a temporary file that is renamed into place at the end.
#include "annotate.h"
#include "main.h"

#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "attack.h"
#include "board.h"
#include "fen.h"
#include "hash.h"
#include "list.h"
#include "move.h"
#include "move_do.h"
#include "move_gen.h"
#include "move_legal.h"
#include "option.h"
#include "piece.h"
#include "san.h"
#include "square.h"
#include "util.h"

namespace adapter {

namespace {

constexpr int DefaultDepth = 8;
constexpr int MaxDepth = 99;
constexpr int MaxJobs = 256;
// A game's text beyond this is not read into memory.
constexpr size_t MaxGameBytes = size_t{16} << 20;
constexpr int MaxPlies = 10000;
// The engine's repetition test looks back no further; older moves need not be sent.
constexpr int HistoryReach = 100;
constexpr int VariationPlies = 10;
constexpr int LineWidth = 79;
// Centipawn losses are counted between these bounds, mates as the bound.
constexpr int LossClamp = 1000;
// Scores inside the annotator: centipawns, or MateValue - N for "mate in N moves" of the
// side to move (and its negation when that side is mated); a side mated on the board is
// -MateValue.
constexpr int MateValue = 1000000;
constexpr int MateBound = MateValue - 100000;
// Drops in the mover's expected score that mark a move.
constexpr double InaccuracyDrop = 0.10;
constexpr double MistakeDrop = 0.20;
constexpr double BlunderDrop = 0.30;
// A NUL byte this early means the file is not text.
constexpr size_t BinaryProbe = 65536;
constexpr size_t EngineLineMax = 65536;
constexpr double ProgressInterval = 0.25;

enum { MarkNone = 0, MarkInaccuracy = 6, MarkMistake = 2, MarkBlunder = 4 };

struct settings_t {
    std::string input;
    std::string output; // empty: standard output
    std::string svg_dir;
    int depth = 0;
    long long nodes = 0;
    double seconds = 0.0;
    int jobs = 0;
};

double now() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return double(tv.tv_sec) + double(tv.tv_usec) * 1e-6;
}

// --- Messages. On a terminal the progress line is redrawn; messages first clear it.

bool ProgressOnTerminal = false;
bool ProgressShown = false;

void clear_progress() {
    if (ProgressShown) std::fputs("\r\033[K", stderr);
    ProgressShown = false;
}

void message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void message(const char* format, ...) {
    clear_progress();
    char text[2048];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    std::fprintf(stderr, "zeruzariz: %s\n", text);
}

// --- Clean-up of unfinished files when a signal ends the program.

constexpr int TempPathSize = 4096;
char TempPgn[TempPathSize];
char TempSvg[TempPathSize];

void remove_temporaries(int sig) {
    if (TempPgn[0] != '\0') unlink(TempPgn);
    if (TempSvg[0] != '\0') unlink(TempSvg);
    signal(sig, SIG_DFL);
    raise(sig);
}

void set_temp(char* slot, const std::string& path) {
    if (path.size() >= TempPathSize) return; // no room: nothing to remove on a signal
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    std::memcpy(slot, path.c_str(), path.size() + 1);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

void clear_temp(char* slot) {
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    slot[0] = '\0';
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// --- Text.

// Well-formed UTF-8 with no control characters but tab: other bytes are read as Latin-1,
// the PGN standard's character set.
std::string clean_text(const std::string& in) {
    std::string out;
    for (size_t i = 0; i < in.size();) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            if (c >= 0x20 && c != 0x7f)
                out += static_cast<char>(c);
            else if (c == '\t')
                out += ' ';
            ++i;
            continue;
        }
        int len = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c <= 0xdf ? 2 : 0;
        bool ok = len > 0 && i + len <= in.size();
        for (int k = 1; ok && k < len; ++k)
            ok = (static_cast<unsigned char>(in[i + k]) & 0xc0) == 0x80;
        if (ok && len == 3) {
            const unsigned char d = static_cast<unsigned char>(in[i + 1]);
            ok = !(c == 0xe0 && d < 0xa0) && !(c == 0xed && d >= 0xa0);
        }
        if (ok && len == 4) {
            const unsigned char d = static_cast<unsigned char>(in[i + 1]);
            ok = !(c == 0xf0 && d < 0x90) && !(c == 0xf4 && d >= 0x90);
        }
        if (ok) {
            out.append(in, i, static_cast<size_t>(len));
            i += static_cast<size_t>(len);
        } else {
            if (c >= 0xa0) {
                out += static_cast<char>(0xc0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3f));
            } else {
                out += '?';
            }
            ++i;
        }
    }
    return out;
}

std::string xml_escape(const std::string& in) {
    std::string out;
    for (char c : clean_text(in)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string tag_escape(const std::string& in) {
    std::string out;
    for (char c : in) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n' || c == '\r') c = ' ';
        out += c;
    }
    return out;
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    // Sized to the text: a long player name in a graph's title must not cut the element. Most
    // texts are short, so the first try goes to the stack.
    va_list ap, again;
    va_start(ap, fmt);
    va_copy(again, ap);
    char text[512];
    const int n = std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    std::string out;
    if (n > 0 && size_t(n) < sizeof text) {
        out.assign(text, size_t(n));
    } else if (n > 0) {
        out.resize(size_t(n) + 1);
        std::vsnprintf(&out[0], out.size(), fmt, again);
        out.resize(size_t(n));
    }
    va_end(again);
    return out;
}

// --- Cutting the file into games: a game ends where a tag section begins after movetext
// (outside a comment). Lines keep their own endings out of the count: "\r\n" is a line end.

struct chunk_t {
    long number = 0;
    int first_line = 0;
    std::string text;
    bool too_large = false;
};

class game_splitter_t {
  public:
    explicit game_splitter_t(std::FILE* file) : file_(file) {}

    // The next game's text, or false at the end of the file.
    bool next(chunk_t* chunk) {
        chunk->text.clear();
        chunk->too_large = false;
        chunk->first_line = 0;
        bool in_comment = false, moves_seen = false, started = false;
        std::string line;
        int line_no = 0;
        for (;;) {
            if (have_pending_) {
                line.swap(pending_);
                line_no = pending_line_;
                have_pending_ = false;
            } else {
                if (!read_line(&line)) break;
                line_no = line_no_;
            }
            size_t first = line.find_first_not_of(" \t");
            const bool blank = first == std::string::npos;
            // A tag pair at the start of a line ends a comment left open, so that one
            // unclosed brace cannot swallow the games after it.
            if (!blank && line[first] == '[' && moves_seen &&
                (!in_comment || looks_like_tag(line, first))) {
                pending_.swap(line);
                pending_line_ = line_no;
                have_pending_ = true;
                break;
            }
            if (!blank && !(first == 0 && line[0] == '%')) {
                const bool tag_line = !in_comment && line[first] == '[';
                if (!tag_line) scan_movetext(line, &in_comment, &moves_seen);
                if (!started) {
                    started = true;
                    chunk->first_line = line_no;
                }
            }
            if (!started) continue; // blank lines between games
            if (chunk->text.size() + line.size() + 1 > MaxGameBytes) {
                chunk->too_large = true;
            } else {
                chunk->text += line;
                chunk->text += '\n';
            }
        }
        if (!started) return false;
        chunk->number = ++count_;
        return true;
    }

  private:
    static bool looks_like_tag(const std::string& line, size_t at) {
        size_t i = at + 1;
        while (i < line.size() &&
               (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_'))
            ++i;
        if (i == at + 1 || i >= line.size() || line[i] != ' ') return false;
        while (i < line.size() && line[i] == ' ') ++i;
        return i < line.size() && line[i] == '"';
    }

    static void scan_movetext(const std::string& line, bool* in_comment, bool* moves_seen) {
        for (char c : line) {
            if (*in_comment) {
                if (c == '}') *in_comment = false;
            } else if (c == '{') {
                *in_comment = true;
            } else if (c == ';') {
                return;
            } else if (!std::isspace(static_cast<unsigned char>(c))) {
                *moves_seen = true;
            }
        }
    }

    // A line without its end; false at the end of the file. An endless line is cut (the
    // game it belongs to is then too large anyway).
    bool read_line(std::string* line) {
        line->clear();
        int c = getc_unlocked(file_);
        if (c == EOF) return false;
        ++line_no_;
        while (c != EOF && c != '\n') {
            if (line->size() <= MaxGameBytes) *line += static_cast<char>(c);
            c = getc_unlocked(file_);
        }
        if (!line->empty() && line->back() == '\r') line->pop_back();
        if (line_no_ == 1 && line->compare(0, 3, "\xef\xbb\xbf") == 0) line->erase(0, 3);
        return true;
    }

    std::FILE* file_;
    int line_no_ = 0;
    long count_ = 0;
    bool have_pending_ = false;
    std::string pending_;
    int pending_line_ = 0;
};

// --- Reading one game.

enum {
    TokEnd,
    TokSymbol,
    TokNumber, // a move number with its dots
    TokString,
    TokNag,
    TokComment,
    TokLineComment,
    TokOpen,
    TokClose,
    TokLeft,
    TokRight,
    TokResult,
    TokError,
};

struct token_t {
    int kind = TokEnd;
    std::string text;
    int line = 0;
};

class lexer_t {
  public:
    lexer_t(const std::string& text, int first_line) : s_(text), line_(first_line) {}

    token_t next() {
        token_t tok;
        for (;;) {
            while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) {
                if (s_[pos_] == '\n') ++line_;
                ++pos_;
            }
            if (pos_ < s_.size() && s_[pos_] == '%' && (pos_ == 0 || s_[pos_ - 1] == '\n')) {
                while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
                continue;
            }
            break;
        }
        tok.line = line_;
        if (pos_ >= s_.size()) return tok;
        const char c = s_[pos_];
        switch (c) {
        case '[':
            ++pos_;
            tok.kind = TokLeft;
            return tok;
        case ']':
            ++pos_;
            tok.kind = TokRight;
            return tok;
        case '(':
            ++pos_;
            tok.kind = TokOpen;
            return tok;
        case ')':
            ++pos_;
            tok.kind = TokClose;
            return tok;
        case '*':
            ++pos_;
            tok.kind = TokResult;
            tok.text = "*";
            return tok;
        case '.': // stray dots ("1. ... e5") read as part of nothing
            ++pos_;
            return next();
        case '{': {
            const size_t end = s_.find('}', pos_ + 1);
            if (end == std::string::npos) return error(tok, "a comment is not closed");
            tok.kind = TokComment;
            tok.text = s_.substr(pos_ + 1, end - pos_ - 1);
            line_ += static_cast<int>(std::count(tok.text.begin(), tok.text.end(), '\n'));
            pos_ = end + 1;
            return tok;
        }
        case ';': {
            size_t end = s_.find('\n', pos_);
            if (end == std::string::npos) end = s_.size();
            tok.kind = TokLineComment;
            tok.text = s_.substr(pos_ + 1, end - pos_ - 1);
            pos_ = end;
            return tok;
        }
        case '"': {
            ++pos_;
            tok.kind = TokString;
            while (pos_ < s_.size() && s_[pos_] != '"' && s_[pos_] != '\n') {
                if (s_[pos_] == '\\' && pos_ + 1 < s_.size() &&
                    (s_[pos_ + 1] == '"' || s_[pos_ + 1] == '\\'))
                    ++pos_;
                tok.text += s_[pos_++];
            }
            if (pos_ >= s_.size() || s_[pos_] != '"')
                return error(tok, "a tag value is not closed");
            ++pos_;
            return tok;
        }
        case '$': {
            ++pos_;
            size_t digits = 0;
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_])) &&
                   digits < 4) {
                tok.text += s_[pos_++];
                ++digits;
            }
            if (digits == 0 || digits > 3) return error(tok, "a malformed annotation glyph");
            tok.kind = TokNag;
            return tok;
        }
        case '!':
        case '?': {
            static const char* const suffixes[] = {"!!", "??", "!?", "?!", "!", "?"};
            static const char* const nags[] = {"3", "4", "5", "6", "1", "2"};
            for (int k = 0; k < 6; ++k) {
                const size_t len = std::strlen(suffixes[k]);
                if (s_.compare(pos_, len, suffixes[k]) == 0) {
                    pos_ += len;
                    tok.kind = TokNag;
                    tok.text = nags[k];
                    return tok;
                }
            }
            return error(tok, "a malformed annotation glyph");
        }
        default: break;
        }
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            return error(
                tok, format("an unexpected character (code %d)", static_cast<unsigned char>(c)));
        }
        while (pos_ < s_.size()) {
            const char d = s_[pos_];
            if (!std::isalnum(static_cast<unsigned char>(d)) && !std::strchr("_+#=:/-", d)) break;
            tok.text += d;
            ++pos_;
            if (tok.text.size() > 255) return error(tok, "a symbol is too long");
        }
        if (tok.text == "1-0" || tok.text == "0-1" || tok.text == "1/2-1/2") {
            tok.kind = TokResult;
            return tok;
        }
        if (tok.text.find_first_not_of("0123456789") == std::string::npos) {
            // A move number and its dots: "12.", "12...", or a bare "12".
            while (pos_ < s_.size() && (s_[pos_] == '.' || s_[pos_] == ' ')) {
                if (s_[pos_] == '.') tok.text += '.';
                ++pos_;
            }
            tok.kind = TokNumber;
            return tok;
        }
        tok.kind = TokSymbol;
        return tok;
    }

  private:
    token_t error(token_t tok, const std::string& what) {
        tok.kind = TokError;
        tok.text = what;
        pos_ = s_.size();
        return tok;
    }

    const std::string& s_;
    size_t pos_ = 0;
    int line_;
};

struct ply_t {
    std::string san;
    std::string can;
    bool capture_or_pawn = false;
    std::vector<int> nags;
    std::vector<std::string> comments;
    std::vector<std::vector<token_t>> variations;
};

struct tag_t {
    std::string name;
    std::string value;
    int line = 0;
};

// One game as read, with the positions it passes through.
struct record_t {
    long number = 0;
    int first_line = 0;
    std::string raw;
    std::vector<tag_t> tags;
    std::vector<std::string> intro; // comments before the first move
    std::vector<ply_t> plies;
    std::vector<board_t> boards; // position before each ply, and the final one
    std::string result;
    std::string error;
    int error_line = 0;
};

const std::string* tag_value(const record_t& game, const char* name) {
    for (const tag_t& tag : game.tags)
        if (tag.name == name) return &tag.value;
    return nullptr;
}

// "O-O" from "0-0", annotation marks and check signs kept for the SAN reader.
int read_move(const std::string& text, const board_t* board) {
    std::string san = text;
    if (san.compare(0, 5, "0-0-0") == 0)
        san.replace(0, 5, "O-O-O");
    else if (san.compare(0, 3, "0-0") == 0)
        san.replace(0, 3, "O-O");
    if (san.size() >= SanSize + 4) return MoveNone;
    int move = move_from_san(san.c_str(), board);
    if (move != MoveNone && move_is_legal(move, board)) return move;
    move = move_from_can(san.c_str(), board);
    if (move != MoveNone && move_is_legal(move, board)) return move;
    return MoveNone;
}

bool fail(record_t* game, int line, const std::string& what) {
    game->error = what;
    game->error_line = line;
    return false;
}

bool parse_game(record_t* game) {
    lexer_t lex(game->raw, game->first_line);
    token_t tok = lex.next();
    while (tok.kind == TokLeft) {
        const int line = tok.line;
        token_t name = lex.next();
        token_t value = lex.next();
        token_t close = lex.next();
        if (name.kind == TokError) return fail(game, name.line, name.text);
        if (value.kind == TokError) return fail(game, value.line, value.text);
        if (name.kind != TokSymbol || value.kind != TokString || close.kind != TokRight)
            return fail(game, line, "a malformed tag");
        game->tags.push_back({name.text, value.text, line});
        tok = lex.next();
    }

    board_t board;
    const std::string* variant = tag_value(*game, "Variant");
    if (variant != nullptr && !variant->empty() && *variant != "standard" && *variant != "Standard")
        return fail(game, game->first_line, "the variant \"" + *variant + "\" is not supported");
    const std::string* fen = tag_value(*game, "FEN");
    if (fen != nullptr) {
        int line = game->first_line;
        for (const tag_t& tag : game->tags)
            if (tag.name == "FEN") line = tag.line;
        if (!board_try_fen(&board, fen->c_str()))
            return fail(game, line, "the FEN tag is not a legal position");
    } else {
        board_start(&board);
    }
    game->boards.push_back(board);

    std::vector<token_t>* variation = nullptr;
    int depth = 0;
    for (;; tok = lex.next()) {
        if (tok.kind == TokError) return fail(game, tok.line, tok.text);
        if (tok.kind == TokEnd) {
            if (depth > 0) return fail(game, tok.line, "a variation is not closed");
            const std::string* result = tag_value(*game, "Result");
            game->result =
                result != nullptr && (*result == "1-0" || *result == "0-1" || *result == "1/2-1/2")
                    ? *result
                    : "*";
            return true;
        }
        if (depth > 0) {
            if (tok.kind == TokResult) return fail(game, tok.line, "a result inside a variation");
            if (tok.kind == TokLeft || tok.kind == TokRight || tok.kind == TokString)
                return fail(game, tok.line, "a tag inside a variation");
            variation->push_back(tok);
            if (tok.kind == TokOpen) ++depth;
            if (tok.kind == TokClose && --depth == 0) variation = nullptr;
            continue;
        }
        ply_t* last = game->plies.empty() ? nullptr : &game->plies.back();
        switch (tok.kind) {
        case TokComment:
        case TokLineComment:
            if (last != nullptr)
                last->comments.push_back(tok.text);
            else
                game->intro.push_back(tok.text);
            break;
        case TokNag:
            if (last == nullptr) return fail(game, tok.line, "an annotation glyph before any move");
            last->nags.push_back(std::atoi(tok.text.c_str()));
            break;
        case TokOpen:
            if (last == nullptr) return fail(game, tok.line, "a variation before any move");
            last->variations.emplace_back();
            variation = &last->variations.back();
            variation->push_back(tok);
            depth = 1;
            break;
        case TokClose: return fail(game, tok.line, "a variation closed that was not opened");
        case TokNumber: break;
        case TokResult: {
            game->result = tok.text;
            token_t after = lex.next();
            if (after.kind == TokError) return fail(game, after.line, after.text);
            if (after.kind != TokEnd) return fail(game, after.line, "text after the result");
            return true;
        }
        case TokSymbol: {
            if (static_cast<int>(game->plies.size()) >= MaxPlies)
                return fail(game, tok.line, format("more than %d plies", MaxPlies));
            const int move = read_move(tok.text, &board);
            if (move == MoveNone)
                return fail(game, tok.line, "an illegal move \"" + tok.text + "\"");
            ply_t ply;
            char text[16];
            move_to_san(move, &board, text, sizeof text);
            ply.san = text;
            move_to_can(move, &board, text, sizeof text);
            ply.can = text;
            ply.capture_or_pawn =
                move_is_capture(move, &board) || piece_is_pawn(move_piece(move, &board));
            move_do(&board, move);
            game->plies.push_back(std::move(ply));
            game->boards.push_back(board);
            break;
        }
        default: return fail(game, tok.line, "a tag inside the moves");
        }
    }
}

// --- Scores.

bool is_mate(int score) {
    return score > MateBound || score < -MateBound;
}

// Expected score for the side whose score it is: the Elo curve, 400 centipawns a factor
// of ten in the odds.
double expected_score(int score) {
    if (score > MateBound) return 1.0;
    if (score < -MateBound) return 0.0;
    return 1.0 / (1.0 + std::pow(10.0, -double(score) / 400.0));
}

int clamp_loss(int score) {
    return std::max(-LossClamp, std::min(LossClamp, score));
}

// "[%eval 0.35]", "[%eval #-3]" from White's side; a side mated on the board is "#0"
// when White has mated, "#-0" when Black has.
std::string eval_text(int white_score) {
    if (is_mate(white_score)) {
        const int moves = MateValue - std::abs(white_score);
        return format("[%%eval #%s%d]", white_score < 0 ? "-" : "", moves);
    }
    return format("[%%eval %.2f]", white_score / 100.0);
}

// --- Analysis of one game.

struct result_t {
    bool done = false;
    int score = 0; // from the side to move
    int depth = 0;
    // The score of the iteration before the last: the played move is judged by it, so that
    // it has been searched as deep from the position before it as the engine's best move.
    int shallower = 0;
    std::string best;
    std::vector<std::string> pv;
};

struct work_t {
    record_t game;
    std::vector<result_t> results; // one per position
    int next_position = 0;
    int pending = 0; // positions sent and not answered
    bool failed = false;
};

// Positions that need no search: mate and stalemate.
void settle_terminal(work_t* work) {
    for (size_t i = 0; i < work->game.boards.size(); ++i) {
        const board_t* board = &work->game.boards[i];
        if (board_can_play(board)) continue;
        result_t& r = work->results[i];
        r.done = true;
        r.score = board_is_check(board) ? -MateValue : 0;
        r.shallower = r.score;
    }
}

// The position command: the position up to HistoryReach plies back (or its last capture or
// pawn move) and the moves since, so the engine's search is the one it makes after every move
// of the game (the repetitions it may see, the last move's square).
std::string position_command(const record_t& game, int index) {
    // The last move is always sent: the engine extends a recapture on its square.
    int base = index > 0 ? index - 1 : 0;
    while (base > 0 && index - base < HistoryReach && !game.plies[base - 1].capture_or_pawn) --base;
    char fen[FenSize];
    board_to_fen(&game.boards[base], fen, sizeof fen);
    std::string command = "position fen ";
    command += fen;
    if (base < index) {
        command += " moves";
        for (int i = base; i < index; ++i) command += " " + game.plies[i].can;
    }
    return command;
}

// --- The engines.

enum { ChildStarting, ChildIdle, ChildBusy, ChildDead };

struct child_t {
    pid_t pid = -1;
    int to_fd = -1;
    int from_fd = -1;
    int state = ChildDead;
    std::string buffer;
    work_t* work = nullptr;
    int position = -1;
    result_t current;
    bool have_score = false;
};

std::string ProgramPath;
std::string EngineName = "VESK Chess";

bool write_all(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool child_start(child_t* child) {
    int to[2], from[2];
    if (pipe(to) != 0) return false;
    if (pipe(from) != 0) {
        close(to[0]);
        close(to[1]);
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        close(to[0]);
        close(to[1]);
        close(from[0]);
        close(from[1]);
        return false;
    }
    if (pid == 0) {
        dup2(to[0], STDIN_FILENO);
        dup2(from[1], STDOUT_FILENO);
        close(to[0]);
        close(to[1]);
        close(from[0]);
        close(from[1]);
        // The engine's messages are its own; a signal meant for the annotator (^C) ends it too.
        execl(ProgramPath.c_str(), ProgramPath.c_str(), "--uci", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(to[0]);
    close(from[1]);
    fcntl(to[1], F_SETFD, FD_CLOEXEC);
    fcntl(from[0], F_SETFD, FD_CLOEXEC);
    child->pid = pid;
    child->to_fd = to[1];
    child->from_fd = from[0];
    child->buffer.clear();
    child->state = ChildStarting;
    child->work = nullptr;
    return write_all(child->to_fd, "uci\nsetoption name OwnBook value false\nisready\n");
}

void child_stop(child_t* child) {
    if (child->to_fd >= 0) {
        write_all(child->to_fd, "quit\n");
        close(child->to_fd);
    }
    if (child->from_fd >= 0) close(child->from_fd);
    child->to_fd = child->from_fd = -1;
    if (child->pid > 0) {
        int status;
        while (waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    child->pid = -1;
    child->state = ChildDead;
}

std::string go_command(const settings_t& settings) {
    if (settings.seconds > 0.0) {
        const long long ms = std::max<long long>(1, std::llround(settings.seconds * 1000.0));
        return format("go movetime %lld", ms);
    }
    if (settings.nodes > 0) return format("go nodes %lld", settings.nodes);
    return format("go depth %d", settings.depth);
}

bool child_send_position(child_t* child, work_t* work, int index, const settings_t& settings) {
    child->work = work;
    child->position = index;
    child->current = result_t{};
    child->have_score = false;
    child->state = ChildBusy;
    ++work->pending;
    const std::string text =
        "ucinewgame\n" + position_command(work->game, index) + "\n" + go_command(settings) + "\n";
    return write_all(child->to_fd, text);
}

// Reads one "info" line's score, depth and line.
void child_read_info(child_t* child, const char* line) {
    std::vector<std::string> words;
    for (const char* p = line; *p != '\0';) {
        while (*p == ' ') ++p;
        const char* start = p;
        while (*p != '\0' && *p != ' ') ++p;
        if (p > start) words.emplace_back(start, p);
    }
    int depth = -1;
    bool scored = false;
    int score = 0;
    std::vector<std::string> pv;
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "depth" && i + 1 < words.size()) {
            depth = std::atoi(words[++i].c_str());
        } else if (words[i] == "score" && i + 2 < words.size()) {
            const int value = std::atoi(words[i + 2].c_str());
            if (words[i + 1] == "cp") {
                score = std::max(-MateBound, std::min(MateBound, value));
                scored = true;
            } else if (words[i + 1] == "mate") {
                score = value > 0 ? MateValue - value : -MateValue - value;
                if (value == 0) score = -MateValue;
                scored = true;
            }
            i += 2;
        } else if (words[i] == "pv") {
            pv.assign(words.begin() + static_cast<long>(i) + 1, words.end());
            break;
        } else if (words[i] == "multipv" && i + 1 < words.size()) {
            if (std::atoi(words[i + 1].c_str()) != 1) return;
            ++i;
        }
    }
    if (!scored) return;
    if (!child->have_score) {
        child->current.shallower = score;
    } else if (depth > child->current.depth) {
        child->current.shallower = child->current.score;
    }
    child->have_score = true;
    child->current.score = score;
    if (depth >= 0) child->current.depth = depth;
    child->current.pv = pv;
}

// --- Writing a game.

class pgn_writer_t {
  public:
    void word(const std::string& w, bool space = true) {
        if (!line_.empty() && line_.size() + (space ? 1 : 0) + w.size() > LineWidth) flush();
        if (!line_.empty() && space && !no_space_) line_ += ' ';
        line_ += w;
        no_space_ = false;
    }
    void open() {
        word("(");
        no_space_ = true;
    }
    void close() { word(")", false); }
    void comment(const std::string& text) {
        if (text.find('}') != std::string::npos) {
            // Only a rest-of-line comment can hold a closing brace.
            word(";" + text);
            flush();
            return;
        }
        std::vector<std::string> units;
        for (size_t i = 0; i < text.size();) {
            if (std::isspace(static_cast<unsigned char>(text[i]))) {
                ++i;
                continue;
            }
            size_t end;
            if (text.compare(i, 2, "[%") == 0 && (end = text.find(']', i)) != std::string::npos) {
                ++end;
            } else {
                end = i;
                while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
                    ++end;
            }
            std::string unit = text.substr(i, end - i);
            for (char& c : unit)
                if (std::isspace(static_cast<unsigned char>(c))) c = ' ';
            units.push_back(unit);
            i = end;
        }
        if (units.empty()) {
            word("{}");
            return;
        }
        units.front() = "{" + units.front();
        units.back() += "}";
        for (const std::string& unit : units) word(unit);
    }
    void flush() {
        if (!line_.empty()) out_ += line_ + "\n";
        line_.clear();
        no_space_ = false;
    }
    std::string& text() { return out_; }

  private:
    std::string out_;
    std::string line_;
    bool no_space_ = false;
};

// Comments read with the move, without the evaluations of an earlier run.
std::string strip_evals(const std::string& text) {
    std::string out = text;
    for (size_t at; (at = out.find("[%eval")) != std::string::npos;) {
        const size_t end = out.find(']', at);
        if (end == std::string::npos) break;
        out.erase(at, end - at + 1);
    }
    return out;
}

bool blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

struct side_summary_t {
    long loss = 0;
    int moves = 0;
    int counts[7] = {};
    int acpl() const { return moves > 0 ? static_cast<int>((loss + moves / 2) / moves) : 0; }
};

struct annotation_t {
    std::vector<int> white_eval; // per position, from White's side
    std::vector<int> mark;       // per ply
    side_summary_t side[2];      // [0] White, [1] Black
    int depth = 0;               // the deepest search of the game
};

int colour_index(const board_t* board) {
    return colour_is_white(board->side_to_move) ? 0 : 1;
}

annotation_t judge(const work_t& work) {
    annotation_t a;
    const record_t& game = work.game;
    for (size_t i = 0; i < work.results.size(); ++i) {
        const int score = work.results[i].score;
        a.white_eval.push_back(colour_index(&game.boards[i]) == 0 ? score : -score);
        a.depth = std::max(a.depth, work.results[i].depth);
    }
    for (size_t k = 0; k < game.plies.size(); ++k) {
        const result_t& before = work.results[k];
        const int best = before.score;
        const int after = -work.results[k + 1].shallower;
        const bool played_best = before.best == game.plies[k].can;
        const double drop =
            played_best ? 0.0 : std::max(0.0, expected_score(best) - expected_score(after));
        int mark = MarkNone;
        if (drop >= BlunderDrop)
            mark = MarkBlunder;
        else if (drop >= MistakeDrop)
            mark = MarkMistake;
        else if (drop >= InaccuracyDrop)
            mark = MarkInaccuracy;
        a.mark.push_back(mark);
        side_summary_t& s = a.side[colour_index(&game.boards[k])];
        s.moves++;
        if (!played_best) s.loss += std::max(0, clamp_loss(best) - clamp_loss(after));
        s.counts[mark]++;
    }
    return a;
}

std::string plural(int n, const char* one, const char* many) {
    return format("%d %s", n, n == 1 ? one : many);
}

std::string summary_text(const annotation_t& a) {
    std::string text = format("%s, depth %d.", EngineName.c_str(), a.depth);
    const char* names[2] = {"White", "Black"};
    for (int s = 0; s < 2; ++s) {
        const side_summary_t& side = a.side[s];
        text += format(" %s: average centipawn loss %d, ", names[s], side.acpl());
        text += plural(side.counts[MarkInaccuracy], "inaccuracy", "inaccuracies") + ", ";
        text += plural(side.counts[MarkMistake], "mistake", "mistakes") + ", ";
        text += plural(side.counts[MarkBlunder], "blunder", "blunders") + ".";
    }
    return text;
}

// The engine's line from the position before ply k, in SAN, with its evaluation.
void write_better_line(pgn_writer_t* out, const work_t& work, const annotation_t& a, size_t k) {
    const result_t& r = work.results[k];
    board_t board = work.game.boards[k];
    const int first = r.pv.empty() ? MoveNone : move_from_can(r.pv.front().c_str(), &board);
    if (first == MoveNone || !move_is_legal(first, &board)) return;
    out->open();
    int plies = 0;
    for (const std::string& can : r.pv) {
        if (plies >= VariationPlies) break;
        const int move = move_from_can(can.c_str(), &board);
        if (move == MoveNone || !move_is_legal(move, &board)) break;
        const int number = board.fullmove_number + 1;
        char san[16];
        move_to_san(move, &board, san, sizeof san);
        // A move number stays on the line of its move.
        if (colour_is_white(board.side_to_move))
            out->word(format("%d. %s", number, san));
        else if (plies == 0)
            out->word(format("%d... %s", number, san));
        else
            out->word(san);
        if (plies == 0) out->comment(eval_text(a.white_eval[k]));
        move_do(&board, move);
        ++plies;
    }
    out->comment(format("%s depth %d", EngineName.c_str(), r.depth));
    out->close();
}

void write_variation(pgn_writer_t* out, const std::vector<token_t>& tokens) {
    for (const token_t& tok : tokens) {
        switch (tok.kind) {
        case TokOpen: out->open(); break;
        case TokClose: out->close(); break;
        case TokNag: out->word("$" + tok.text); break;
        case TokComment:
        case TokLineComment: out->comment(tok.text); break;
        default: out->word(tok.text); break;
        }
    }
}

const char* const SummaryTags[] = {
    "WhiteACPL",     "BlackACPL",         "WhiteInaccuracies", "WhiteMistakes",
    "WhiteBlunders", "BlackInaccuracies", "BlackMistakes",     "BlackBlunders",
};

std::string annotated_text(const work_t& work, const annotation_t& a) {
    const record_t& game = work.game;
    std::vector<tag_t> tags;
    for (const tag_t& tag : game.tags) {
        bool ours = false;
        for (const char* name : SummaryTags) ours = ours || tag.name == name;
        if (!ours) tags.push_back(tag);
    }
    if (tag_value(game, "Annotator") == nullptr) tags.push_back({"Annotator", EngineName});
    const bool analysed = !game.plies.empty();
    if (analysed) {
        const int values[8] = {
            a.side[0].acpl(),
            a.side[1].acpl(),
            a.side[0].counts[MarkInaccuracy],
            a.side[0].counts[MarkMistake],
            a.side[0].counts[MarkBlunder],
            a.side[1].counts[MarkInaccuracy],
            a.side[1].counts[MarkMistake],
            a.side[1].counts[MarkBlunder],
        };
        for (int i = 0; i < 8; ++i) tags.push_back({SummaryTags[i], format("%d", values[i])});
    }
    std::string text;
    for (const tag_t& tag : tags) text += "[" + tag.name + " \"" + tag_escape(tag.value) + "\"]\n";
    text += "\n";

    pgn_writer_t out;
    for (const std::string& comment : game.intro) out.comment(comment);
    for (size_t k = 0; k < game.plies.size(); ++k) {
        const ply_t& ply = game.plies[k];
        const board_t& board = game.boards[k];
        const int number = board.fullmove_number + 1;
        out.word(format(colour_is_white(board.side_to_move) ? "%d. %s" : "%d... %s", number,
                        ply.san.c_str()));
        bool assessed = false;
        for (int nag : ply.nags) assessed = assessed || (nag >= 1 && nag <= 6);
        if (a.mark[k] != MarkNone && !assessed) out.word(format("$%d", a.mark[k]));
        for (int nag : ply.nags) out.word(format("$%d", nag));
        out.comment(eval_text(a.white_eval[k + 1]));
        for (const std::string& comment : ply.comments) {
            const std::string kept = strip_evals(comment);
            if (!blank(kept) || blank(comment)) out.comment(kept);
        }
        if (a.mark[k] != MarkNone && !work.results[k].pv.empty())
            write_better_line(&out, work, a, k);
        for (const auto& variation : ply.variations) write_variation(&out, variation);
    }
    if (analysed) out.comment(summary_text(a));
    out.word(game.result);
    out.flush();
    text += out.text();
    text += "\n";
    return text;
}

// --- The evaluation graph.

std::string svg_text(const work_t& work, const annotation_t& a) {
    const record_t& game = work.game;
    constexpr int Width = 800, Height = 360;
    constexpr int Left = 60, Right = 20, Top = 56, Bottom = 50;
    constexpr int PlotW = Width - Left - Right, PlotH = Height - Top - Bottom;
    const int plies = static_cast<int>(game.plies.size());
    auto x_of = [&](int i) { return Left + (plies > 0 ? double(PlotW) * i / plies : 0.0); };
    auto y_of = [&](int white_score) { return Top + (1.0 - expected_score(white_score)) * PlotH; };
    auto tag = [&](const char* name) {
        const std::string* value = tag_value(game, name);
        return value != nullptr && !value->empty() ? *value : std::string("?");
    };
    const std::string title = tag("White") + " - " + tag("Black") + ", " + game.result;
    std::string subtitle;
    for (const char* name : {"Event", "Site", "Date", "Round"}) {
        const std::string* value = tag_value(game, name);
        if (value == nullptr || value->empty() || *value == "?" || value->find('?') == 0) continue;
        if (!subtitle.empty()) subtitle += ", ";
        subtitle += *value;
    }

    std::string s;
    s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s += format("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                "viewBox=\"0 0 %d %d\" font-family=\"sans-serif\">\n",
                Width, Height, Width, Height);
    s += "<title>" + xml_escape(title) + "</title>\n";
    s += format("<rect x=\"0\" y=\"0\" width=\"%d\" height=\"%d\" fill=\"#ffffff\"/>\n", Width,
                Height);
    s += format("<text x=\"%d\" y=\"22\" font-size=\"16\" font-weight=\"bold\">%s</text>\n", Left,
                xml_escape(title).c_str());
    s += format("<text x=\"%d\" y=\"40\" font-size=\"12\" fill=\"#555555\">%s</text>\n", Left,
                xml_escape(subtitle.empty() ? EngineName + ", depth " + std::to_string(a.depth)
                                            : subtitle + " - " + EngineName + ", depth " +
                                                  std::to_string(a.depth))
                    .c_str());
    // Black's half shaded, White's half white: the curve is White's expected score.
    s += format("<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#f4f4f4\" "
                "stroke=\"#999999\"/>\n",
                Left, Top, PlotW, PlotH);
    s += format("<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#d9d9d9\"/>\n", Left,
                Top + PlotH / 2, PlotW, PlotH - PlotH / 2);
    for (int pct : {0, 25, 50, 75, 100}) {
        const double y = Top + (100 - pct) / 100.0 * PlotH;
        s += format("<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"#999999\" "
                    "stroke-width=\"%s\"%s/>\n",
                    Left, y, Left + PlotW, y, pct == 50 ? "1" : "0.5",
                    pct == 50 ? "" : " stroke-dasharray=\"3,3\"");
        s += format("<text x=\"%d\" y=\"%.1f\" font-size=\"11\" text-anchor=\"end\">%d%%</text>\n",
                    Left - 6, y + 4, pct);
    }
    s += format("<text x=\"14\" y=\"%d\" font-size=\"11\" text-anchor=\"middle\" "
                "transform=\"rotate(-90 14 %d)\">White's expected score</text>\n",
                Top + PlotH / 2, Top + PlotH / 2);

    // Move numbers on the axis, at White's moves, about ten of them.
    int moves = (plies + 1) / 2;
    int step = 1;
    for (int candidate : {1, 2, 5, 10, 20, 25, 50, 100, 200, 500, 1000, 2000, 5000}) {
        step = candidate;
        if (moves / candidate <= 12) break;
    }
    for (int k = 0; k < plies; ++k) {
        const board_t& board = game.boards[k];
        const int number = board.fullmove_number + 1;
        const bool first = k == 0;
        if (!first && (!colour_is_white(board.side_to_move) || number % step != 0)) continue;
        const double x = x_of(k + 1);
        s += format("<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" stroke=\"#999999\"/>\n", x,
                    Top + PlotH, x, Top + PlotH + 4);
        s += format("<text x=\"%.1f\" y=\"%d\" font-size=\"11\" "
                    "text-anchor=\"middle\">%d</text>\n",
                    x, Top + PlotH + 16, number);
    }
    s += format("<text x=\"%d\" y=\"%d\" font-size=\"11\" text-anchor=\"middle\">move</text>\n",
                Left + PlotW / 2, Top + PlotH + 32);

    if (plies > 0) {
        s += "<polyline fill=\"none\" stroke=\"#1f4e99\" stroke-width=\"2\" points=\"";
        for (int i = 0; i <= plies; ++i) {
            s += format("%s%.1f,%.1f", i == 0 ? "" : " ", x_of(i), y_of(a.white_eval[i]));
        }
        s += "\"/>\n";
    }
    struct mark_style_t {
        int mark;
        const char* colour;
        const char* name;
        const char* sign;
    };
    const mark_style_t styles[] = {
        {MarkInaccuracy, "#e0b000", "inaccuracy", "?!"},
        {MarkMistake, "#e06000", "mistake", "?"},
        {MarkBlunder, "#cc0000", "blunder", "??"},
    };
    for (int k = 0; k < plies; ++k) {
        for (const mark_style_t& style : styles) {
            if (a.mark[k] != style.mark) continue;
            const board_t& board = game.boards[k];
            const std::string move = format(colour_is_white(board.side_to_move) ? "%d. " : "%d... ",
                                            board.fullmove_number + 1) +
                                     game.plies[k].san + style.sign;
            s += format("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"5\" fill=\"%s\" stroke=\"#000000\" "
                        "stroke-width=\"0.5\"><title>%s, %s</title></circle>\n",
                        x_of(k + 1), y_of(a.white_eval[k + 1]), style.colour,
                        xml_escape(move).c_str(), style.name);
        }
    }
    int lx = Left + PlotW - 300;
    for (const mark_style_t& style : styles) {
        s += format("<circle cx=\"%d\" cy=\"%d\" r=\"5\" fill=\"%s\" stroke=\"#000000\" "
                    "stroke-width=\"0.5\"/>\n",
                    lx, Height - 10, style.colour);
        s += format("<text x=\"%d\" y=\"%d\" font-size=\"11\">%s %s</text>\n", lx + 9, Height - 6,
                    xml_escape(style.sign).c_str(), style.name);
        lx += 100;
    }
    s += "</svg>\n";
    return s;
}

// --- Files.

bool write_file_atomically(const std::string& path, const std::string& text, std::string* why) {
    std::string temp = path + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    set_temp(TempSvg, name.data());
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    bool ok = write_all(fd, text);
    if (!ok) *why = std::strerror(errno);
    if (close(fd) != 0 && ok) {
        ok = false;
        *why = std::strerror(errno);
    }
    if (ok && rename(name.data(), path.c_str()) != 0) {
        ok = false;
        *why = std::strerror(errno);
    }
    if (!ok) unlink(name.data());
    clear_temp(TempSvg);
    return ok;
}

// --- The command line.

void usage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: zeruzariz --annotate IN.pgn [-o OUT.pgn] [--time SECONDS | --depth N |\n"
                 "                 --nodes N] [--jobs N] [--svg DIR]\n"
                 "Annotates every game of IN.pgn with evaluations, mistakes and better lines.\n"
                 "  -o, --output OUT.pgn  write there (through a temporary file) instead of\n"
                 "                        standard output; OUT.pgn must not be IN.pgn\n"
                 "  --depth N             search every position to depth N (default %d)\n"
                 "  --time SECONDS        search every position for SECONDS\n"
                 "  --nodes N             search every position for N nodes\n"
                 "  --jobs N              annotate N games at once (default: the cores)\n"
                 "  --svg DIR             write an evaluation graph per game into DIR\n",
                 DefaultDepth);
}

bool parse_number(const char* text, long long low, long long high, long long* value) {
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || n < low || n > high) return false;
    *value = n;
    return true;
}

// 0 when the settings are complete, otherwise the exit status.
int parse_command_line(int argc, char* argv[], settings_t* settings) {
    static const struct option options[] = {
        {"annotate", required_argument, nullptr, 'a'},
        {"output", required_argument, nullptr, 'o'},
        {"time", required_argument, nullptr, 't'},
        {"depth", required_argument, nullptr, 'd'},
        {"nodes", required_argument, nullptr, 'n'},
        {"jobs", required_argument, nullptr, 'j'},
        {"svg", required_argument, nullptr, 's'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    int limits = 0;
    optind = 1;
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":o:h", options, nullptr)) != -1;) {
        long long n = 0;
        switch (c) {
        case 'a': settings->input = optarg; break;
        case 'o': settings->output = optarg; break;
        case 's': settings->svg_dir = optarg; break;
        case 'd':
            if (!parse_number(optarg, 1, MaxDepth, &n)) {
                message("--depth wants a whole number from 1 to %d, not \"%s\"", MaxDepth, optarg);
                return 1;
            }
            settings->depth = static_cast<int>(n);
            ++limits;
            break;
        case 'n':
            if (!parse_number(optarg, 1, LLONG_MAX, &n)) {
                message("--nodes wants a whole number above 0, not \"%s\"", optarg);
                return 1;
            }
            settings->nodes = n;
            ++limits;
            break;
        case 'j':
            if (!parse_number(optarg, 1, MaxJobs, &n)) {
                message("--jobs wants a whole number from 1 to %d, not \"%s\"", MaxJobs, optarg);
                return 1;
            }
            settings->jobs = static_cast<int>(n);
            break;
        case 't': {
            char* end = nullptr;
            errno = 0;
            const double seconds = std::strtod(optarg, &end);
            if (errno != 0 || end == optarg || *end != '\0' || !(seconds > 0.0) ||
                seconds > 86400.0) {
                message("--time wants seconds above 0, not \"%s\"", optarg);
                return 1;
            }
            settings->seconds = seconds;
            ++limits;
            break;
        }
        case 'h': usage(stdout); return 1;
        case ':':
            message("%s wants a value", argv[optind - 1]);
            usage(stderr);
            return 1;
        default:
            message("unknown option \"%s\"", argv[optind - 1]);
            usage(stderr);
            return 1;
        }
    }
    if (optind < argc) {
        message("unexpected \"%s\" on the command line", argv[optind]);
        usage(stderr);
        return 1;
    }
    if (settings->input.empty()) {
        message("--annotate wants the PGN file to read");
        return 1;
    }
    if (limits > 1) {
        message("give one of --time, --depth and --nodes");
        return 1;
    }
    if (limits == 0) settings->depth = DefaultDepth;
    if (settings->jobs == 0) {
        const long cores = sysconf(_SC_NPROCESSORS_ONLN);
        settings->jobs = static_cast<int>(std::max(1L, std::min<long>(cores, MaxJobs)));
    }
    return 0;
}

std::string duration_text(double seconds) {
    const long s = std::lround(std::max(0.0, seconds));
    return format("%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
}

// --- The run.

class annotator_t {
  public:
    explicit annotator_t(const settings_t& settings) : settings_(settings) {}

    int run() {
        std::FILE* in = std::fopen(settings_.input.c_str(), "rb");
        if (in == nullptr) {
            message("cannot read %s: %s", settings_.input.c_str(), std::strerror(errno));
            return 1;
        }
        struct stat in_stat;
        if (fstat(fileno(in), &in_stat) != 0 || S_ISDIR(in_stat.st_mode)) {
            message("cannot read %s: it is a directory", settings_.input.c_str());
            std::fclose(in);
            return 1;
        }
        if (!text_file(in)) {
            std::fclose(in);
            return 1;
        }
        total_ = count_games(in);
        if (total_ == 0) {
            message("%s holds no game", settings_.input.c_str());
            std::fclose(in);
            return 1;
        }
        if (!open_output(in_stat)) {
            std::fclose(in);
            return 1;
        }
        if (!settings_.svg_dir.empty() && !make_svg_dir()) {
            abandon_output();
            std::fclose(in);
            return 1;
        }
        children_.resize(static_cast<size_t>(std::min<long>(settings_.jobs, total_)));
        for (child_t& child : children_) {
            if (!child_start(&child)) {
                message("cannot start the engine %s: %s", ProgramPath.c_str(),
                        std::strerror(errno));
                stop_all();
                abandon_output();
                std::fclose(in);
                return 1;
            }
        }
        game_splitter_t splitter(in);
        start_time_ = now();
        const bool ok = loop(&splitter);
        std::fclose(in);
        stop_all();
        if (!ok) {
            abandon_output();
            return 1;
        }
        if (!close_output()) return 1;
        clear_progress();
        const double elapsed = now() - start_time_;
        message("%ld %s annotated, %ld copied unchanged, %ld positions in %.1f s (%.0f a second)",
                annotated_, annotated_ == 1 ? "game" : "games", copied_, positions_, elapsed,
                elapsed > 0 ? positions_ / elapsed : 0.0);
        return copied_ > 0 || svg_failed_ ? 2 : 0;
    }

  private:
    bool text_file(std::FILE* in) {
        std::vector<char> probe(BinaryProbe);
        const size_t got = std::fread(probe.data(), 1, probe.size(), in);
        const void* nul = std::memchr(probe.data(), '\0', got);
        if (nul != nullptr) {
            message("%s is not a PGN file (binary data at byte %ld)", settings_.input.c_str(),
                    static_cast<long>(static_cast<const char*>(nul) - probe.data()));
            return false;
        }
        std::rewind(in);
        return true;
    }

    long count_games(std::FILE* in) {
        game_splitter_t splitter(in);
        chunk_t chunk;
        long count = 0;
        while (splitter.next(&chunk)) ++count;
        std::rewind(in);
        return count;
    }

    bool open_output(const struct stat& in_stat) {
        if (settings_.output.empty()) {
            out_fd_ = STDOUT_FILENO;
            return true;
        }
        struct stat out_stat;
        if (stat(settings_.output.c_str(), &out_stat) == 0) {
            if (out_stat.st_dev == in_stat.st_dev && out_stat.st_ino == in_stat.st_ino) {
                message("-o %s names the input; the input is never overwritten",
                        settings_.output.c_str());
                return false;
            }
            if (S_ISDIR(out_stat.st_mode)) {
                message("-o %s is a directory", settings_.output.c_str());
                return false;
            }
        }
        temp_path_ = settings_.output + ".XXXXXX";
        std::vector<char> name(temp_path_.begin(), temp_path_.end());
        name.push_back('\0');
        out_fd_ = mkstemp(name.data());
        if (out_fd_ < 0) {
            message("cannot write %s: %s", settings_.output.c_str(), std::strerror(errno));
            return false;
        }
        temp_path_ = name.data();
        set_temp(TempPgn, temp_path_);
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(out_fd_, 0666 & ~mask);
        return true;
    }

    void abandon_output() {
        if (temp_path_.empty()) return;
        close(out_fd_);
        unlink(temp_path_.c_str());
        clear_temp(TempPgn);
        temp_path_.clear();
    }

    bool close_output() {
        if (temp_path_.empty()) return true;
        if (fsync(out_fd_) != 0 && errno != EINVAL) {
            message("cannot write %s: %s", settings_.output.c_str(), std::strerror(errno));
            abandon_output();
            return false;
        }
        if (close(out_fd_) != 0 || rename(temp_path_.c_str(), settings_.output.c_str()) != 0) {
            message("cannot write %s: %s", settings_.output.c_str(), std::strerror(errno));
            unlink(temp_path_.c_str());
            clear_temp(TempPgn);
            return false;
        }
        clear_temp(TempPgn);
        temp_path_.clear();
        return true;
    }

    bool make_svg_dir() {
        struct stat st;
        if (stat(settings_.svg_dir.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) return true;
            message("--svg %s is not a directory", settings_.svg_dir.c_str());
            return false;
        }
        if (mkdir(settings_.svg_dir.c_str(), 0777) != 0) {
            message("cannot make the directory %s: %s", settings_.svg_dir.c_str(),
                    std::strerror(errno));
            return false;
        }
        return true;
    }

    void stop_all() {
        for (child_t& child : children_) child_stop(&child);
    }

    // Reads games while there is room: games waiting for their turn to be written, and
    // games in analysis, are at most a few per job.
    bool fill(game_splitter_t* splitter) {
        const size_t window = children_.size() * 4 + 8;
        while (!input_done_ && queue_.size() < children_.size() &&
               queue_.size() + owned_.size() + ready_.size() < window) {
            chunk_t chunk;
            if (!splitter->next(&chunk)) {
                input_done_ = true;
                break;
            }
            progressed_ = true;
            auto work = std::make_unique<work_t>();
            record_t& game = work->game;
            game.number = chunk.number;
            game.first_line = chunk.first_line;
            game.raw.swap(chunk.text);
            if (chunk.too_large) {
                message("%s:%d: game %ld is larger than %zu MB and is left out",
                        settings_.input.c_str(), game.first_line, game.number, MaxGameBytes >> 20);
                ++copied_;
                ++games_done_;
                ready_[game.number] = "";
                continue;
            }
            if (!parse_game(&game)) {
                message("%s:%d: game %ld: %s; the game is copied unchanged",
                        settings_.input.c_str(), game.error_line, game.number, game.error.c_str());
                ++copied_;
                ++games_done_;
                std::string raw = game.raw;
                if (!raw.empty() && raw.back() != '\n') raw += '\n';
                ready_[game.number] = raw + "\n";
                continue;
            }
            work->results.resize(game.boards.size());
            settle_terminal(work.get());
            // A game without moves has nothing to search.
            if (game.plies.empty()) {
                finish(work.get());
                continue;
            }
            queue_.push_back(std::move(work));
        }
        return true;
    }

    // Hands out positions: each game stays with the engine that started it.
    bool dispatch() {
        for (child_t& child : children_) {
            if (child.state != ChildIdle) continue;
            work_t* work = child.work;
            if (work == nullptr) {
                if (queue_.empty()) continue;
                owned_.push_back(std::move(queue_.front()));
                queue_.erase(queue_.begin());
                work = owned_.back().get();
            }
            int index = work->next_position;
            while (index < static_cast<int>(work->results.size()) && work->results[index].done)
                ++index;
            work->next_position = index + 1;
            if (index >= static_cast<int>(work->results.size())) {
                child.work = nullptr;
                finish(work);
                release(work);
                continue;
            }
            if (!child_send_position(&child, work, index, settings_)) child_died(&child);
        }
        return true;
    }

    void finish(work_t* work) {
        const record_t& game = work->game;
        std::string text;
        if (work->failed) {
            ++copied_;
            text = game.raw;
            if (!text.empty() && text.back() != '\n') text += '\n';
            text += "\n";
        } else {
            const annotation_t a = judge(*work);
            text = annotated_text(*work, a);
            ++annotated_;
            if (!settings_.svg_dir.empty()) {
                const std::string path =
                    settings_.svg_dir + "/" + format("game-%04ld.svg", game.number);
                std::string why;
                if (!write_file_atomically(path, svg_text(*work, a), &why)) {
                    message("cannot write %s: %s", path.c_str(), why.c_str());
                    svg_failed_ = true;
                }
            }
        }
        ++games_done_;
        progressed_ = true;
        if (!ProgressOnTerminal) {
            auto tag = [&](const char* name) {
                const std::string* value = tag_value(game, name);
                return value != nullptr ? clean_text(*value) : std::string("?");
            };
            std::fprintf(stderr, "zeruzariz: game %ld/%ld: %s - %s %s, %zu plies%s\n", game.number,
                         total_, tag("White").c_str(), tag("Black").c_str(), game.result.c_str(),
                         game.plies.size(), work->failed ? ", copied unchanged" : "");
        }
        ready_[game.number] = std::move(text);
    }

    void release(work_t* work) {
        for (auto it = owned_.begin(); it != owned_.end(); ++it) {
            if (it->get() == work) {
                owned_.erase(it);
                break;
            }
        }
    }

    void child_died(child_t* child) {
        work_t* work = child->work;
        int status = 0;
        if (child->pid > 0) {
            kill(child->pid, SIGKILL);
            while (waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
            }
            child->pid = -1;
        }
        if (child->to_fd >= 0) close(child->to_fd);
        if (child->from_fd >= 0) close(child->from_fd);
        child->to_fd = child->from_fd = -1;
        child->state = ChildDead;
        child->work = nullptr;
        if (work != nullptr) {
            message("%s:%d: game %ld: the engine stopped; the game is copied unchanged",
                    settings_.input.c_str(), work->game.first_line, work->game.number);
            work->failed = true;
            finish(work);
            release(work);
        }
        if (++restarts_ > static_cast<int>(children_.size()) + 3 || !child_start(child)) {
            fatal_ = true;
            message("the engine keeps stopping; giving up");
        }
    }

    void child_line(child_t* child, const char* line) {
        if (std::strncmp(line, "id name ", 8) == 0) {
            EngineName = clean_text(line + 8);
        } else if (std::strcmp(line, "readyok") == 0) {
            if (child->state == ChildStarting) child->state = ChildIdle;
        } else if (std::strncmp(line, "info ", 5) == 0) {
            if (child->state == ChildBusy) child_read_info(child, line);
        } else if (std::strncmp(line, "bestmove", 8) == 0 && child->state == ChildBusy) {
            work_t* work = child->work;
            result_t& r = work->results[child->position];
            r = child->current;
            r.done = true;
            char best[16] = "";
            std::sscanf(line, "bestmove %15s", best);
            r.best = best;
            if (r.pv.empty() || r.pv.front() != r.best) r.pv.assign(1, r.best);
            if (!child->have_score) r.score = r.shallower = 0;
            --work->pending;
            ++positions_;
            child->state = ChildIdle;
        }
    }

    void read_child(child_t* child) {
        char buffer[8192];
        const ssize_t got = read(child->from_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) return;
        if (got <= 0) {
            child_died(child);
            return;
        }
        child->buffer.append(buffer, static_cast<size_t>(got));
        size_t start = 0;
        for (size_t end; (end = child->buffer.find('\n', start)) != std::string::npos;
             start = end + 1) {
            std::string line = child->buffer.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            child_line(child, line.c_str());
            if (child->state == ChildDead) return;
        }
        child->buffer.erase(0, start);
        if (child->buffer.size() > EngineLineMax) child->buffer.clear();
    }

    bool write_ready() {
        for (auto it = ready_.begin(); it != ready_.end() && it->first == next_to_write_;
             it = ready_.erase(it)) {
            if (!write_all(out_fd_, it->second)) {
                message("cannot write %s: %s",
                        settings_.output.empty() ? "the output" : settings_.output.c_str(),
                        std::strerror(errno));
                return false;
            }
            ++next_to_write_;
        }
        return true;
    }

    void show_progress() {
        if (!ProgressOnTerminal) return;
        const double t = now();
        if (t < last_progress_ + ProgressInterval) return;
        last_progress_ = t;
        const double elapsed = t - start_time_;
        // Games under analysis count with the share of their positions done.
        double done = double(games_done_);
        for (const auto& work : owned_) {
            int settled = 0;
            for (const result_t& r : work->results) settled += r.done ? 1 : 0;
            done += double(settled) / double(work->results.size());
        }
        std::string left = "?";
        if (done > 0.0) left = duration_text(elapsed / done * (double(total_) - done));
        std::fprintf(stderr, "\r\033[K%ld/%ld games, %.0f positions a second, %s left", games_done_,
                     total_, elapsed > 0 ? positions_ / elapsed : 0.0, left.c_str());
        ProgressShown = true;
    }

    bool loop(game_splitter_t* splitter) {
        for (;;) {
            progressed_ = false;
            fill(splitter);
            dispatch();
            if (fatal_) return false;
            if (!write_ready()) return false;
            show_progress();
            if (input_done_ && queue_.empty() && owned_.empty() && ready_.empty()) break;
            // After a game was read or finished there may be room for more: look again at once.
            const int timeout = progressed_ ? 0 : ProgressOnTerminal ? 250 : -1;
            std::vector<struct pollfd> fds;
            std::vector<child_t*> owners;
            for (child_t& child : children_) {
                if (child.state == ChildDead) continue;
                fds.push_back({child.from_fd, POLLIN, 0});
                owners.push_back(&child);
            }
            if (fds.empty()) {
                if (!queue_.empty() || !owned_.empty()) {
                    message("no engine is left to analyse with");
                    return false;
                }
                continue;
            }
            const int ready = poll(fds.data(), fds.size(), timeout);
            if (ready < 0) {
                if (errno == EINTR) continue;
                message("poll(): %s", std::strerror(errno));
                return false;
            }
            for (size_t i = 0; i < fds.size(); ++i)
                if (fds[i].revents != 0) read_child(owners[i]);
            if (fatal_) return false;
        }
        return true;
    }

    settings_t settings_;
    long total_ = 0;
    std::vector<child_t> children_;
    std::vector<std::unique_ptr<work_t>> queue_; // read, not started
    std::vector<std::unique_ptr<work_t>> owned_; // in analysis
    std::map<long, std::string> ready_;          // finished, waiting for their turn
    long next_to_write_ = 1;
    bool input_done_ = false;
    bool fatal_ = false;
    bool progressed_ = false;
    bool svg_failed_ = false;
    int restarts_ = 0;
    int out_fd_ = -1;
    std::string temp_path_;
    long games_done_ = 0;
    long annotated_ = 0;
    long copied_ = 0;
    long positions_ = 0;
    double start_time_ = 0.0;
    double last_progress_ = 0.0;
};

} // namespace

bool annotate_wanted(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        if (std::strcmp(argv[i], "--annotate") == 0 ||
            std::strncmp(argv[i], "--annotate=", 11) == 0)
            return true;
    }
    return false;
}

int annotate_main(int argc, char* argv[]) {
    settings_t settings;
    const int status = parse_command_line(argc, argv, &settings);
    if (status != 0) return status;
    adapter_tables_init();
    char path[4096];
    const ssize_t len = readlink("/proc/self/exe", path, sizeof path - 1);
    if (len > 0) {
        path[len] = '\0';
        ProgramPath = path;
    } else {
        ProgramPath = argv[0];
    }
    ProgressOnTerminal = isatty(STDERR_FILENO) != 0;
    signal(SIGPIPE, SIG_IGN);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, remove_temporaries);
    annotator_t annotator(settings);
    return annotator.run();
}

} // namespace adapter
