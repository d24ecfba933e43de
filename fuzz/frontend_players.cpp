// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the players database, "players.dat". The input is the file. It
// is read and sorted each way, then one more result is recorded: a sound file
// must come back sound with that result added, a damaged one must be left
// exactly as it was.
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "frontend/players.h"
#include "guard.h"
#include "scratch.h"

namespace {

constexpr char Opponent[] = "Fuzz Opponent";
constexpr char OpponentKey[] = "FuzzOpponent"; // blanks left out

std::string file_text(const char* path) {
    std::string text;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return text;
    int c;
    while ((c = std::fgetc(file)) != EOF) text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

// The opponent's wins summed over its records (a file edited by hand may hold
// a name twice), or -1 when the opponent has no record.
long long wins_of_opponent() {
    long long wins = -1;
    for (int i = 0; i < totalplayers; i++)
        if (std::strcmp(playerdb[i].player_name, OpponentKey) == 0)
            wins = (wins < 0 ? 0 : wins) + playerdb[i].wins;
    return wins;
}

// The wins of the opponent's first record in the file, which a result goes to.
int first_wins_of_opponent() {
    for (int i = 0; i < totalplayers; i++)
        if (std::strcmp(playerdb[i].player_name, OpponentKey) == 0) return playerdb[i].wins;
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_stdout();
    // The database lives in the current folder.
    fuzz::scratch_path("players.dat");
    const std::string folder = fuzz::scratch_path("");
    if (chdir(folder.c_str()) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::write_file("players.dat", data, size);
    const bool sound = DBReadPlayer();
    if (totalplayers < 0 || totalplayers > MAXPLAYERS)
        fuzz::finding("record count out of bounds", "", data, size);
    for (int i = 0; i < totalplayers; i++)
        if (std::memchr(playerdb[i].player_name, '\0', sizeof playerdb[i].player_name) == nullptr)
            fuzz::finding("name past its buffer", "", data, size);
    const int first_wins = first_wins_of_opponent();
    for (const char* order : {"score", "name", "reverse"}) DBSortPlayer(order);
    const int count = totalplayers;
    const long long wins = wins_of_opponent();

    DBUpdatePlayer(Opponent, "1-0");
    if (!sound) {
        if (file_text("players.dat") != std::string(reinterpret_cast<const char*>(data), size))
            fuzz::finding("a damaged file was changed", "", data, size);
        return 0;
    }
    if (count == MAXPLAYERS && wins < 0) return 0; // full: not recorded
    if (!DBReadPlayer()) fuzz::finding("the file written reads as damaged", "", data, size);
    if (totalplayers != count + (wins < 0 ? 1 : 0))
        fuzz::finding("records lost or gained", "", data, size);
    if (wins_of_opponent() != (wins < 0 ? 1 : first_wins == INT_MAX ? wins : wins + 1))
        fuzz::finding("the result was not recorded", "", data, size);
    return 0;
}
