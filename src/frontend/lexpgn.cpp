// SPDX-License-Identifier: GPL-3.0-or-later
#include "lexpgn.h"

#include "common.h"
#include "move.h"
#include "pgn.h"

#include <cstring>
#include <string>

namespace {

// Scans one PGN game token by token and plays it on the global board as it goes. ScanPGN runs a
// Scanner, whose Movetext loop looks at the next byte through Input and passes the token to Tag,
// BraceComment, Variation or Move. Moves go through ValidateMove and MakeMove, so each is read
// against the position its predecessors left. Comments, NAGs and whole variations go to
// append_comment, tags to PGNStoreTag. The scanner undoes nothing on an error: moves made before
// it stay on the board.
constexpr size_t MAXTAGNAME = 78;

// Bytes of the file with as much look-ahead as a pattern needs.
class Input {
  public:
    explicit Input(std::FILE* f) : file_(f) {}

    // Reads from the file until k + 1 unread bytes are buffered, consuming none of them. Bytes
    // come back as unsigned values, so 0xFF is not mistaken for EOF.
    int peek(size_t k = 0) {
        while (buffer_.size() - pos_ <= k) {
            const int c = std::getc(file_);
            if (c == EOF) return EOF;
            // A zero byte is no text: kept, it would end a comment's text early
            // and the game saved again could not be read back.
            if (c == '\0') continue;
            buffer_ += static_cast<char>(c);
        }
        return static_cast<unsigned char>(buffer_[pos_ + k]);
    }
    int get() {
        const int c = peek();
        if (c == EOF) return EOF;
        ++pos_;
        // Only '\n' counts a line, so "\r\n" counts once; either byte marks a line start.
        if (c == '\n') ++line_;
        at_line_start_ = c == '\n' || c == '\r';
        // Consumed bytes are dropped in batches. Look-ahead is indexed from pos_, so the erase and
        // the reset must go together.
        if (pos_ > 4096) {
            buffer_.erase(0, pos_);
            pos_ = 0;
        }
        return c;
    }
    // Stops at the first mismatch, so it looks no further ahead than the comparison needs. Near
    // the end of the file peek returns EOF, which equals no byte of the text.
    bool starts_with(const char* text) {
        for (size_t k = 0; text[k]; ++k)
            if (peek(k) != static_cast<unsigned char>(text[k])) return false;
        return true;
    }
    void skip(size_t n) {
        while (n-- > 0) get();
    }
    int line() const { return line_; }
    bool at_line_start() const { return at_line_start_; }

  private:
    std::FILE* file_;
    std::string buffer_;
    // Index of the next unread byte in buffer_. What lies from here on has already been taken from
    // file_, so the stream's own position can be ahead of the scan.
    size_t pos_ = 0;
    int line_ = 1;
    bool at_line_start_ = true;
};

bool IsBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// The test for zero is needed because strchr also finds the terminator of its string.
bool IsMoveChar(int c) {
    return IsLetter(c) || IsDigit(c) || (c && std::strchr("!#+,-=?", c));
}
bool IsTagNameChar(int c) {
    return IsLetter(c) || IsDigit(c) || c == '_';
}

// A line end inside a comment, in any of its forms, is kept as one newline.
void TakeLineEnd(Input& in, int c, std::string& text) {
    // "\r\n" and "\n\r" give one newline, while "\n\n" gives two, because the second '\n' is not
    // the partner of the first and stays unread.
    const int pair = c == '\r' ? '\n' : '\r';
    if (in.peek() == pair) in.get();
    text += '\n';
}

class Scanner {
  public:
    explicit Scanner(std::FILE* f) : in_(f) {}

    ScanResult Run() {
        // A UTF-8 byte order mark is skipped at the start only; in the movetext its first byte
        // would be an invalid character.
        if (in_.starts_with("\xEF\xBB\xBF")) in_.skip(3);
        const ScanResult r = Movetext();
        line = in_.line();
        return r;
    }
    int line = 1;

  private:
    ScanResult Movetext();
    bool Tag();
    bool BraceComment(std::string& text);
    bool Variation();
    bool Move(const std::string& text);

    Input in_;
    bool movetext_seen_ = false;
    bool moves_seen_ = false; // moves or move numbers, not only comments
    bool tags_seen_ = false;
};

// Each pass handles one token, chosen by its first byte. Results are tried before numbers and
// moves because they share first characters: "1-0" would otherwise start as a move number and
// "0-1" as a move, while "0-0" matches no result and reaches the move branch.
ScanResult Scanner::Movetext() {
    static const char* const results[] = {"1/2-1/2", "1-0", "0-1", "*"};
    for (;;) {
        const int c = in_.peek();
        // A file with nothing but comments counts as a game here; one with only blanks and escape
        // lines gives Nothing.
        if (c == EOF)
            return movetext_seen_ || tags_seen_ ? ScanResult::InputEnd : ScanResult::Nothing;
        if (IsBlank(c)) {
            in_.get();
            continue;
        }
        if (c == '%') { // an escape line
            while (in_.peek() != EOF && in_.peek() != '\n' && in_.peek() != '\r') in_.get();
            continue;
        }
        if (c == '[') {
            // The next game's tags; comments before the first tags (a file's
            // header) belong to this game.
            if (moves_seen_) return ScanResult::GameEnd;
            in_.get();
            tags_seen_ = true;
            if (!Tag()) return ScanResult::Error;
            continue;
        }
        bool result = false;
        for (const char* r : results)
            if (in_.starts_with(r)) {
                in_.skip(std::strlen(r));
                result = true;
                break;
            }
        // Blanks after the result are consumed too, so the reported line is that of the next text.
        if (result) {
            while (IsBlank(in_.peek())) in_.get();
            return ScanResult::GameEnd;
        }
        movetext_seen_ = true;
        if (c == ';') {
            std::string text;
            while (in_.peek() != EOF && in_.peek() != '\n' && in_.peek() != '\r')
                text += static_cast<char>(in_.get());
            // The loop stopped before the line end, so the newline that closes this kind of
            // comment is added by hand. The real one is then skipped as a blank.
            append_comment((text + "\n").c_str());
        } else if (c == '{') {
            std::string text;
            if (!BraceComment(text)) return ScanResult::Error;
            append_comment(text.c_str());
        } else if (c == '$') {
            std::string text(1, static_cast<char>(in_.get()));
            while (IsDigit(in_.peek())) text += static_cast<char>(in_.get());
            // Size 1 means that no digit followed the sign.
            if (text.size() == 1) {
                std::printf("Invalid character $ in input stream.\n");
                return ScanResult::Error;
            }
            append_comment(text.c_str());
        } else if (c >= '1' && c <= '9') {
            // The number's value is not checked. In "1... e5" this branch takes "1." and the next
            // pass takes the two remaining periods.
            moves_seen_ = true;
            // A move number: the moves are made for the board's side to move.
            while (IsDigit(in_.peek())) in_.get();
            if (in_.peek() == '.') in_.get();
        } else if (c == '.' && in_.peek(1) == '.') {
            moves_seen_ = true;
            while (in_.peek() == '.') in_.get();
        } else if (IsLetter(c) || c == '0') {
            moves_seen_ = true;
            std::string text;
            while (IsMoveChar(in_.peek())) text += static_cast<char>(in_.get());
            if (!Move(text)) return ScanResult::Error;
        } else if (c == '(') {
            moves_seen_ = true;
            if (!Variation()) return ScanResult::Error;
        } else {
            std::printf("Invalid character %c in input stream.\n", c);
            return ScanResult::Error;
        }
    }
}

// After "[": the name, the quoted value and "]".
bool Scanner::Tag() {
    std::string name;
    while (IsTagNameChar(in_.peek())) name += static_cast<char>(in_.get());
    if (name.empty()) {
        // "[]" and a "[" right before a newline are accepted as empty and store nothing.
        const int c = in_.get();
        if (c == ']' || c == '\n') return true;
        std::printf("Bad character as tag name: %c\n", c == EOF ? ' ' : c);
        return false;
    }
    if (name.size() > MAXTAGNAME) {
        std::printf("Error, tagname too long: %s\n", name.c_str());
        return false;
    }
    if (in_.peek() != ' ' && in_.peek() != '\t') {
        const int c = in_.peek();
        std::printf("Bad character as tag separator: %c\n", c == EOF || c == '\n' ? ' ' : c);
        return false;
    }
    while (in_.peek() == ' ' || in_.peek() == '\t') in_.get();
    if (in_.peek() != '"') {
        const int c = in_.peek();
        std::printf("Bad character as tag separator: %c\n", c == EOF || c == '\n' ? ' ' : c);
        return false;
    }
    in_.get();
    // The value is kept as written, escapes included.
    std::string value;
    for (;;) {
        const int c = in_.peek();
        // The line end is not consumed, so the reported line is still the one with the faulty tag.
        if (c == EOF || c == '\n' || c == '\r') {
            std::printf("Error: tag value without its closing quote: %s\n", value.c_str());
            return false;
        }
        in_.get();
        if (c == '"') break;
        value += static_cast<char>(c);
        // The character after a backslash is copied without being tested, so an escaped quote does
        // not end the value: a\"b is stored as these four characters.
        if (c == '\\' && in_.peek() != EOF && in_.peek() != '\n' && in_.peek() != '\r')
            value += static_cast<char>(in_.get());
    }
    while (in_.peek() == ' ' || in_.peek() == '\t') in_.get();
    if (in_.peek() != ']') {
        std::printf("Error: tag %s is not closed by ]\n", name.c_str());
        return false;
    }
    in_.get();
    // With another data_dest the tag is still checked for form but then dropped. A refusal by
    // PGNStoreTag ends the scan as an error.
    return data_dest != 1 || PGNStoreTag(name.c_str(), value.c_str());
}

// From "{" to "}" inclusive, line ends made newlines.
bool Scanner::BraceComment(std::string& text) {
    // Kept for the message, since an unclosed comment runs to the end of the file and the
    // scanner's line is by then the last one.
    const int opened = in_.line();
    text += static_cast<char>(in_.get());
    for (;;) {
        const int c = in_.get();
        if (c == EOF) {
            std::printf("Error: comment opened on line %d is not closed\n", opened);
            return false;
        }
        if (c == '\r' || c == '\n') {
            TakeLineEnd(in_, c, text);
            continue;
        }
        text += static_cast<char>(c);
        if (c == '}') return true;
    }
}

// A variation is kept as comment text, nested ones and their comments included.
bool Scanner::Variation() {
    const int opened = in_.line();
    std::string text(1, static_cast<char>(in_.get()));
    int depth = 1;
    while (depth > 0) {
        const int c = in_.peek();
        // Only "[White" at a line start is taken as the next game's tag; any other "[" is
        // variation text.
        if (c == EOF || (c == '[' && in_.at_line_start() && in_.starts_with("[White"))) {
            std::printf("Error: variation opened on line %d is not closed\n", opened);
            return false;
        }
        // Comments are copied whole, so their parentheses do not count: in "(d4 {a)} d5)" the
        // depth stays 1 until the last character.
        if (c == '{') {
            if (!BraceComment(text)) return false;
            continue;
        }
        in_.get();
        if (c == '\r' || c == '\n') {
            TakeLineEnd(in_, c, text);
            continue;
        }
        text += static_cast<char>(c);
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == ';') { // to the end of the line, where a ")" means nothing
            while (in_.peek() != EOF && in_.peek() != '\n' && in_.peek() != '\r')
                text += static_cast<char>(in_.get());
        }
    }
    // Added in one piece once the depth is back at 0; after an error nothing of the variation is
    // stored.
    append_comment(text.c_str());
    return true;
}

// Annotation signs after a move and the NAGs that stand for them.
const char* NagOf(const std::string& signs) {
    static const char* const table[][2] = {{"!", "$1"},  {"?", "$2"},  {"!!", "$3"},
                                           {"??", "$4"}, {"!?", "$5"}, {"?!", "$6"}};
    for (const auto& row : table)
        if (signs == row[0]) return row[1];
    return nullptr;
}

bool Scanner::Move(const std::string& text) {
    // Annotation signs are no part of the move; a text too long for the game
    // record keeps them as the matching NAG.
    const size_t signs = text.find_last_not_of("!?") + 1;
    std::string move = text.substr(0, signs);
    const std::string annotation = text.substr(signs);
    const char* nag = nullptr;
    // SANSIZE includes the terminator, so a text of exactly SANSIZE characters is already too
    // long. It is accepted only if the move alone fits and its signs have a NAG.
    if (text.size() >= SANSIZE) {
        nag = NagOf(annotation);
        if (move.size() >= SANSIZE || (!annotation.empty() && !nag)) {
            std::printf("Error: move too long: %s\n", text.c_str());
            return false;
        }
    }
    MoveEntry* found = move.empty() ? nullptr : ValidateMove(move.c_str());
    if (!found) {
        std::printf("Invalid move: %s\n", text.c_str());
        return false;
    }
    // A copy, because MakeMove writes the captured piece into the code it is given.
    int m = found->move;
    if (!MakeMove(board.side, &m)) return false;
    // MakeMove has advanced GameCnt and cleared the new entry's text and comments, so the text and
    // the NAG can only be stored after it.
    std::snprintf(Game[GameCnt].san, SANSIZE, "%s", nag ? move.c_str() : text.c_str());
    if (nag) append_comment(nag);
    return true;
}

} // namespace

// line is set for every result, errors included.
ScanResult ScanPGN(std::FILE* in, int& line) {
    Scanner scanner(in);
    const ScanResult r = scanner.Run();
    line = scanner.line;
    return r;
}
