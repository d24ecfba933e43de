// SPDX-License-Identifier: GPL-3.0-or-later
#include "players.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

// Keeps results per opponent in a text file, one line with a name and three counters each, using
// this array as the working copy. DBUpdatePlayer reloads the file, changes or adds one record and
// rewrites everything; it gives up when the load reports a fault, because the rewrite would drop
// whatever was not loaded. DBListPlayer only loads, sorts and prints. Entries count up to
// totalplayers, and sorting moves them in place, so an index or reference names the same player
// only until the next sort.
Player playerdb[MAXPLAYERS];
int totalplayers;

namespace {

constexpr char database[] = "players.dat";
// Lies in the same directory as the database, so that rename can replace the old file in one step.
constexpr char temporary[] = "players.dat.tmp";

// The counters are as large as the file says: sums are taken in 64 bits.
long long Games(const Player& p) {
    return static_cast<long long>(p.wins) + p.losses + p.draws;
}
// Percentage and quotient of the two orders; a record without games scores 0.
long long ScorePercent(const Player& p) {
    // A draw is half a point, halved in whole numbers: 3 wins, 1 loss and 1 draw give (3 + 0) *
    // 100 / 5 = 60. DBListPlayer computes with fractions and prints 70 for that record.
    return Games(p) ? (p.wins + p.draws / 2LL) * 100 / Games(p) : 0;
}
long long ScoreQuotient(const Player& p) {
    // Whole-number division leaves 1 for a record of wins only and 0 for all others, which
    // therefore tie in the "reverse" order.
    return Games(p) ? (p.wins + p.draws / 2LL) / Games(p) : 0;
}
// One more result; a counter at its largest stays there instead of wrapping.
void Count(int& counter) {
    if (counter < INT_MAX) ++counter;
}

// A counter of the file: digits only, and no larger than an int holds (scanf's
// %d would silently make another number of a larger one).
bool ParseCounter(const char* text, int& counter) {
    // strtoll would also take leading blanks and a sign; this refuses "-3" and "+3".
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old value must go
    // first.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    // 2147483647 passes with a 32-bit int, 2147483648 does not; the test on end refuses "12x".
    if (errno == ERANGE || value > INT_MAX || *end != '\0') return false;
    counter = static_cast<int>(value);
    return true;
}

// One record of the file: a name and three counters, nothing else.
bool ParseRecord(const char* line, Player& p) {
    // The name buffer is larger than the field, so an overlong name shows in the length check: 49
    // characters fit, 50 are refused.
    char name[64], counters[3][32], rest[2];
    // The fifth field is there to catch surplus: an extra word makes the count 5, a missing one
    // makes it less than 4, and both are refused.
    if (std::sscanf(line, "%63s %31s %31s %31s %1s", name, counters[0], counters[1], counters[2],
                    rest) != 4)
        return false;
    // A longer name would have been cut.
    if (std::strlen(name) > sizeof p.player_name - 1) return false;
    std::snprintf(p.player_name, sizeof p.player_name, "%s", name);
    return ParseCounter(counters[0], p.wins) && ParseCounter(counters[1], p.losses) &&
           ParseCounter(counters[2], p.draws);
}

} // namespace

bool DBReadPlayer() {
    totalplayers = 0;
    FILE* f = std::fopen(database, "r");
    if (!f) return true;
    bool sound = true;
    std::string line;
    int number = 0;
    // c is an int so that EOF differs from every character. A last line without a newline is still
    // handled before the loop ends.
    for (int c = 0; c != EOF;) {
        line.clear();
        while ((c = std::getc(f)) != EOF && c != '\n') line += static_cast<char>(c);
        if (c == EOF && line.empty()) break;
        ++number;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        Player p{};
        if (!ParseRecord(line.c_str(), p)) {
            std::printf("%s: line %d is damaged: %s\n", database, number, line.c_str());
            sound = false;
            continue;
        }
        // Reached only with one more good record in hand, so a file of exactly MAXPLAYERS records
        // is still sound.
        if (totalplayers == MAXPLAYERS) {
            std::printf("%s: more than %d players; the rest is not read\n", database, MAXPLAYERS);
            sound = false;
            break;
        }
        playerdb[totalplayers++] = p;
    }
    if (std::ferror(f)) {
        std::printf("%s: cannot be read: %s\n", database, std::strerror(errno));
        sound = false;
    }
    std::fclose(f);
    return sound;
}

// The sorts are stable: records that tie keep the order they had.
void DBSortPlayer(const char* order) {
    Player* const first = playerdb;
    Player* const last = playerdb + totalplayers;
    if (std::strncmp(order, "score", 5) == 0)
        std::stable_sort(first, last, [](const Player& a, const Player& b) {
            return ScorePercent(a) > ScorePercent(b);
        });
    else if (std::strncmp(order, "name", 4) == 0)
        std::stable_sort(first, last, [](const Player& a, const Player& b) {
            return std::strcmp(a.player_name, b.player_name) < 0;
        });
    else if (std::strncmp(order, "reverse", 7) == 0)
        std::stable_sort(first, last, [](const Player& a, const Player& b) {
            return ScoreQuotient(a) > ScoreQuotient(b);
        });
}

bool DBWritePlayer() {
    DBSortPlayer("reverse");
    FILE* f = std::fopen(temporary, "w");
    if (!f) {
        std::printf("Cannot write %s: %s; players database not updated\n", temporary,
                    std::strerror(errno));
        return false;
    }
    for (int i = 0; i < totalplayers; ++i) {
        const Player& p = playerdb[i];
        std::fprintf(f, "%s %d %d %d\n", p.player_name, p.wins, p.losses, p.draws);
    }
    // The old file is replaced only by a complete new one.
    bool ok = std::fflush(f) == 0 && !std::ferror(f) && fsync(fileno(f)) == 0;
    // Kept now because fclose may change errno before the message is printed.
    const int error = errno;
    // fclose stands first so that it runs even when the write has already failed.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temporary, database) != 0) {
        std::printf("Cannot write %s: %s; players database not updated\n", database,
                    std::strerror(ok ? errno : error));
        std::remove(temporary);
        return false;
    }
    return true;
}

void DBUpdatePlayer(const char* name, const char* result) {
    char key[sizeof playerdb[0].player_name];
    size_t n = 0;
    // Blanks are dropped because ParseRecord splits at them: "A B" is stored as "AB" and shares
    // its record. Names are cut at 49 characters.
    for (const char* p = name; *p && n < sizeof key - 1; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p))) key[n++] = *p;
    key[n] = '\0';
    if (n == 0) {
        std::printf("No opponent name: players database not updated\n");
        return;
    }
    totalplayers = 0;
    std::memset(playerdb, 0, sizeof playerdb);
    if (!DBReadPlayer()) {
        std::printf("%s left as it is: mend it, then record the result again\n", database);
        return;
    }
    int i = 0;
    while (i < totalplayers && std::strcmp(playerdb[i].player_name, key) != 0) ++i;
    // Not found: the new record is added at index totalplayers, which is i, so the lookup below
    // finds it too.
    if (i == totalplayers) {
        if (totalplayers == MAXPLAYERS) {
            std::printf("%s is full (%d players): result for %s not recorded\n", database,
                        MAXPLAYERS, key);
            return;
        }
        Player& p = playerdb[totalplayers++];
        p = Player{};
        std::snprintf(p.player_name, sizeof p.player_name, "%s", key);
    }
    Player& p = playerdb[i];
    if (std::strncmp(result, "1-0", 3) == 0)
        Count(p.wins);
    else if (std::strncmp(result, "0-1", 3) == 0)
        Count(p.losses);
    else
        Count(p.draws);
    // This sorts the array, so p may name another player afterwards.
    DBWritePlayer();
}

void DBListPlayer(const char* order) {
    // The result is ignored on purpose of listing: good records are shown even when other lines
    // are damaged.
    DBReadPlayer();
    DBSortPlayer(order);
    bool input_open = true;
    for (int i = 0; i < totalplayers; ++i) {
        const Player& p = playerdb[i];
        const long long games = Games(p);
        const double score = games ? (p.draws * 0.5 + p.wins) * 100 / games : 0.0;
        std::printf("%s %2.0f%% %d %d %d\n", p.player_name, score, p.wins, p.losses, p.draws);
        if ((i + 1) % 10 == 0) {
            std::printf("[Type a character to continue.]\n");
            std::fflush(stdout);
            if (!input_open) continue;
            // Read straight from the descriptor, so that no typed-ahead line
            // disappears into a stdio buffer; the rest of the line goes too.
            char c = '\0';
            ssize_t got;
            while ((got = read(0, &c, 1)) == 1 && c != '\n') {
            }
            // End of input or a read error stops the waiting; the remaining records are still
            // printed.
            if (got <= 0) input_open = false;
        }
    }
}
