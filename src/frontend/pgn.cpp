// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgn.h"

#include "common.h"
#include "epd.h"
#include "init.h"
#include "lexpgn.h"
#include "output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>

// Writes the current game as PGN text and reads one back into the global board and move list. Tag
// values and comments live in the owned strings below: PGNStoreTag and append_comment fill them
// during a load, and GameText uses them at the next save. A load first moves the present game into
// a Saved record and then scans the file. Success frees the old texts with DiscardState; failure
// puts the whole game back with RestoreState. Saving builds the complete text in memory and writes
// it in one go.
char *pgn_event, *pgn_site, *pgn_date, *pgn_round, *pgn_white, *pgn_black, *pgn_result;
char *pgn_whiteELO, *pgn_blackELO;
char* pgn_othertags;
char* initial_comments;
int data_dest;

namespace {

constexpr char program_name[] = "VESK Chess";
constexpr char program_version[] = "6.0.1";
constexpr size_t MAXFEN = 82;
constexpr size_t LINE_WIDTH = 79;

// Clearing, saving and restoring all loop over this table, so an owned text global left out of it
// would survive ClearPGNTags and mix into the next game.
char** const kept_texts[] = {&pgn_event,    &pgn_site,      &pgn_date,        &pgn_round,
                             &pgn_white,    &pgn_black,     &pgn_result,      &pgn_whiteELO,
                             &pgn_blackELO, &pgn_othertags, &initial_comments};

// Returns a new malloc'd string and leaves old alone, so the caller still has to free old; a null
// old counts as empty. Running out of memory ends the program, which is why callers do not check
// for null.
char* return_append_str(char* old, const char* text) {
    const size_t a = old ? std::strlen(old) : 0, b = std::strlen(text);
    char* joined = static_cast<char*>(std::malloc(a + b + 1));
    if (!joined) {
        std::printf("Out of memory for PGN text\n");
        std::exit(1);
    }
    if (old) std::memcpy(joined, old, a);
    // The extra byte copies the terminator along with the text.
    std::memcpy(joined + a, text, b + 1);
    return joined;
}

void SetText(char** target, const char* value) {
    // The old string goes first, so value must not point into it. A tag that comes twice keeps its
    // last value.
    std::free(*target);
    *target = return_append_str(nullptr, value);
}

bool IsResult(const std::string& s) {
    return s == "1-0" || s == "0-1" || s == "1/2-1/2" || s == "*";
}

// A tag value from the program itself (the opponent's name), escaped.
std::string Escaped(const char* text) {
    std::string s;
    for (; *text; ++text) {
        // A bare quote would end the tag value early: A"B is written as A\"B.
        if (*text == '"' || *text == '\\') s += '\\';
        s += *text;
    }
    return s;
}

std::string TagLine(const char* tag, const std::string& value) {
    return std::string("[") + tag + " \"" + value + "\"]\n";
}

// The movetext in lines of at most LINE_WIDTH characters, broken between moves.
class Movetext {
  public:
    void Add(const std::string& token) {
        // The 1 is the joining blank. After 75 characters a token of 3 still fits (79), while one
        // of 4 starts a new line. A token longer than the width gets a line to itself and is not
        // split.
        if (!line_.empty() && line_.size() + 1 + token.size() > LINE_WIDTH) EndLine();
        if (!line_.empty()) line_ += ' ';
        line_ += token;
    }
    // Comment text goes on lines of its own, as it was read.
    void AddComment(const char* text) {
        // The moves gathered so far must go out first, or the comment would land in front of them.
        if (!line_.empty()) EndLine();
        out_ += text;
        // The newline keeps the next move off the comment's last line; testing *text first avoids
        // indexing before an empty string.
        if (*text && text[std::strlen(text) - 1] != '\n') out_ += '\n';
    }
    std::string Finish() {
        if (!line_.empty()) EndLine();
        return out_;
    }

  private:
    void EndLine() {
        out_ += line_ + '\n';
        line_.clear();
    }
    std::string line_, out_;
};

// The Result tag's value and the text that ends the movetext.
void ResultTexts(const char* result, std::string& tag, std::string& ending) {
    const std::string text = result ? result : "";
    // The brace is a delimiter too, so both "1-0 {mate}" and "1-0{mate}" give the word "1-0" for
    // the tag, while the ending keeps the whole text.
    const size_t word_end = text.find_first_of(" \t{");
    const std::string word = text.substr(0, word_end);
    std::string rest = word_end == std::string::npos ? "" : text.substr(word_end);
    rest.erase(0, rest.find_first_not_of(" \t"));
    if (IsResult(word)) {
        tag = word;
        ending = text;
    } else if (!text.empty()) {
        // Not a result: the text is kept as a comment and the game stays open.
        std::string comment;
        // PGN brace comments do not nest, so an inner closing brace would end the comment early:
        // "stopped {move 40}" becomes "{stopped move 40} *".
        for (char c : text)
            if (c != '{' && c != '}') comment += c;
        tag = "*";
        ending = "{" + comment + "} *";
    } else {
        // With no result passed in, the one read from a file stands, provided it is one of the
        // four PGN results.
        tag = pgn_result && IsResult(pgn_result) ? pgn_result : "*";
        ending = tag;
    }
}

std::string GameText(const char* result) {
    std::string out;
    out += TagLine("Event", pgn_event ? pgn_event : "");
    out += TagLine("Site", pgn_site ? pgn_site : "");
    if (pgn_date) {
        out += TagLine("Date", pgn_date);
    } else {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char date[32];
        // tm_year counts from 1900 and tm_mon from 0; zero padding gives the PGN form, such as
        // 2024.03.05.
        std::snprintf(date, sizeof date, "%4d.%02d.%02d", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday);
        out += TagLine("Date", date);
    }
    out += TagLine("Round", pgn_round ? pgn_round : "");
    const std::string program = std::string(program_name) + " " + program_version;
    if (pgn_white)
        out += TagLine("White", pgn_white);
    else
        out += TagLine("White", computer != white ? Escaped(name) : program);
    if (pgn_black)
        out += TagLine("Black", pgn_black);
    else
        out += TagLine("Black", computer == black ? program : Escaped(name));
    // PGNStoreTag compares tag names without regard to case, so this spelling is read back into
    // pgn_whiteELO.
    out += TagLine("WhiteELO", pgn_whiteELO
                                   ? pgn_whiteELO
                                   : std::to_string(computer == white ? myrating : opprating));
    out += TagLine("BlackELO", pgn_blackELO
                                   ? pgn_blackELO
                                   : std::to_string(computer == white ? opprating : myrating));
    std::string result_tag, ending;
    ResultTexts(result, result_tag, ending);
    out += TagLine("Result", result_tag);
    // A game from a set-up position can only be replayed from that position.
    if (game_origin.setup) {
        out += TagLine("SetUp", "1");
        out += TagLine("FEN", game_origin.fen);
    }
    // These are complete tag lines with their newlines, so they are added as they stand. The blank
    // line after them ends the tag section.
    if (pgn_othertags) out += pgn_othertags;
    out += '\n';
    if (initial_comments && *initial_comments) {
        out += initial_comments;
        if (initial_comments[std::strlen(initial_comments) - 1] != '\n') out += '\n';
    }

    Movetext text;
    bool after_comment = false;
    // GameCnt is the index of the last move and is negative before the first one; the movetext is
    // then just the ending.
    for (int i = 0; i <= GameCnt; ++i) {
        // When Black starts, the even indexes are Black's moves and the numbering shifts by half a
        // move. From Black to move at 12, i = 0 gives "12... ", i = 1 gives (1 + 1) / 2 = 1 more,
        // so "13. ", and i = 2 is Black's reply, still 13.
        const bool black_moves = ((game_origin.side == black) ^ (i & 1)) != 0;
        const int number = game_origin.move_number + (i + (game_origin.side == black)) / 2;
        std::string token;
        if (!black_moves)
            token = std::to_string(number) + ". ";
        else if (i == 0 || after_comment)
            token = std::to_string(number) + "... ";
        token += Game[i].san;
        // Number and move go in as one token, so that a line break cannot part them.
        text.Add(token);
        after_comment = Game[i].comments && *Game[i].comments;
        if (after_comment) text.AddComment(Game[i].comments);
    }
    text.Add(ending);
    return out + text.Finish() + '\n';
}

// Everything a load replaces, kept until the load has succeeded.
struct Saved {
    Board board;
    int cboard[64];
    // While a load runs, the comment strings in these entries belong to this record, as do the
    // texts below.
    GameEntry game[MAXGAME];
    int game_cnt, real_game_cnt, computer, flags;
    int16_t real_side;
    float search_time;
    GameOrigin origin;
    int halfmove, fullmove;
    char* texts[sizeof kept_texts / sizeof kept_texts[0]];
};

// Takes the state out of the globals; the comments and texts move with it.
void SaveState(Saved& s) {
    s.board = board;
    std::memcpy(s.cboard, cboard, sizeof cboard);
    for (int i = 0; i < MAXGAME; ++i) {
        s.game[i] = Game[i];
        // Ownership passes to s here. If the global kept the pointer too, a free through one would
        // leave the other dangling.
        Game[i].comments = nullptr;
    }
    s.game_cnt = GameCnt;
    s.real_game_cnt = RealGameCnt;
    s.real_side = RealSide;
    s.computer = computer;
    s.flags = flags;
    s.search_time = SearchTime;
    s.origin = game_origin;
    s.halfmove = epd_halfmove;
    s.fullmove = epd_fullmove;
    for (size_t i = 0; i < sizeof kept_texts / sizeof kept_texts[0]; ++i) {
        s.texts[i] = *kept_texts[i];
        *kept_texts[i] = nullptr;
    }
}

void RestoreState(Saved& s) {
    // Frees what the failed load collected. It has to run before the last loop puts the old
    // pointers back, or it would free those instead.
    ClearPGNTags();
    board = s.board;
    std::memcpy(cboard, s.cboard, sizeof cboard);
    for (int i = 0; i < MAXGAME; ++i) {
        std::free(Game[i].comments);
        Game[i] = s.game[i];
    }
    GameCnt = s.game_cnt;
    RealGameCnt = s.real_game_cnt;
    RealSide = s.real_side;
    computer = s.computer;
    flags = s.flags;
    SearchTime = s.search_time;
    game_origin = s.origin;
    epd_halfmove = s.halfmove;
    epd_fullmove = s.fullmove;
    for (size_t i = 0; i < sizeof kept_texts / sizeof kept_texts[0]; ++i)
        *kept_texts[i] = s.texts[i];
}

// Ends a successful load. It is an alternative to RestoreState, not a follow-up: after a restore
// the globals own these same strings.
void DiscardState(Saved& s) {
    for (GameEntry& e : s.game) std::free(e.comments);
    for (char* t : s.texts) std::free(t);
}

} // namespace

void ClearPGNTags() {
    for (char** t : kept_texts) {
        std::free(*t);
        *t = nullptr;
    }
}

void append_str(char** target, const char* text) {
    // The old string is freed only after the join, so text may point into it.
    char* joined = return_append_str(*target, text);
    std::free(*target);
    *target = joined;
}

void append_comment(const char* text) {
    if (data_dest != 1) return;
    // Successive pieces are joined with nothing between them; blanks and newlines must come with
    // the text.
    append_str(GameCnt < 0 ? &initial_comments : &Game[GameCnt].comments, text);
}

bool PGNStoreTag(const char* tag, const char* value) {
    struct Named {
        const char* tag;
        char** target;
    };
    static const Named named[] = {
        {"Event", &pgn_event},   {"Site", &pgn_site},         {"Date", &pgn_date},
        {"Round", &pgn_round},   {"White", &pgn_white},       {"Black", &pgn_black},
        {"Result", &pgn_result}, {"WhiteElo", &pgn_whiteELO}, {"BlackElo", &pgn_blackELO},
    };
    for (const Named& n : named)
        if (strcasecmp(tag, n.tag) == 0) {
            SetText(n.target, value);
            return true;
        }
    if (strcasecmp(tag, "WhiteTitle") == 0 || strcasecmp(tag, "BlackTitle") == 0) {
        append_str(&pgn_othertags,
                   TagLine(strcasecmp(tag, "WhiteTitle") == 0 ? "WhiteTitle" : "BlackTitle", value)
                       .c_str());
        return true;
    }
    // The writer gives a set-up game its SetUp and FEN tags from the position.
    if (strcasecmp(tag, "SetUp") == 0) return true;
    if (strcasecmp(tag, "FEN") == 0) {
        // 82 characters pass and 83 are refused, before the parser sees the text.
        if (std::strlen(value) > MAXFEN) {
            std::printf("Error: FEN too long: %s\n", value);
            return false;
        }
        if (ParseEPD(value) != 0) {
            std::printf("Error: not a valid position: %s\n", value);
            return false;
        }
        NewPosition();
        return true;
    }
    // Tags without a field of their own collect in the order read, and a repeated one is kept
    // twice.
    append_str(&pgn_othertags, TagLine(tag, value).c_str());
    return true;
}

void PGNSaveToFile(const char* file, const char* result) {
    FILE* f = std::fopen(file, "a");
    if (!f) {
        std::printf("Cannot write to file %s\n", file);
        return;
    }
    const std::string text = GameText(result);
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered text may fail to reach the disk only at fclose, so its result counts too. It stands
    // first in the condition so that the file is closed even after a short write.
    if (std::fclose(f) != 0 || !written) std::printf("Error writing file %s\n", file);
}

bool PGNReadFromFile(const char* file) {
    FILE* f = std::fopen(file, "r");
    if (!f) {
        std::printf("Cannot open file %s\n", file);
        return false;
    }
    static Saved saved; // large; one load at a time
    // Comes after the open, so a missing file leaves the game untouched, and before InitVars,
    // which clears the kept texts: by then the old strings belong to saved.
    SaveState(saved);
    InitVars();
    data_dest = 1;
    int line = 0;
    ScanResult r = ScanPGN(f, line);
    // Tested before fclose, while the stream is still valid. A read error overrules the scan
    // result, since a file cut short could pass for a finished game.
    if (std::ferror(f)) {
        std::printf("Error reading file %s: %s\n", file, std::strerror(errno));
        r = ScanResult::Error;
    }
    std::fclose(f);
    data_dest = 0;
    if (r == ScanResult::Error || r == ScanResult::Nothing) {
        if (r == ScanResult::Nothing)
            std::printf("No game found in %s\n", file);
        else
            std::printf("Error on line %d of %s: the game was not loaded\n", line, file);
        RestoreState(saved);
        return false;
    }
    DiscardState(saved);
    // The loaded game's last move and side to move become the real ones; after a failure
    // RestoreState has already put back the former values.
    RealGameCnt = GameCnt;
    RealSide = board.side;
    ShowBoard();
    return true;
}
