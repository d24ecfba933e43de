// SPDX-License-Identifier: GPL-3.0-or-later
// What the PGN writer writes must read in other chess software: pgn-extract
// replays each saved game without a word of complaint and reaches the same
// final position.
#include "files_support.h"

#include "frontend/atak.h"
#include "frontend/genmove.h"
#include "frontend/init.h"
#include "frontend/pgn.h"
#include "support/programs.h"

#include <random>
#include <vector>

using files_test::Fen;
using files_test::Play;
using files_test::ReadFile;
using files_test::ScratchDir;
using files_test::StartGame;
using model_test::Printed;

namespace {

void RecordMove(int move) {
    SANMove(move, 1);
    char san[SANSIZE];
    std::memcpy(san, SANmv, SANSIZE);
    ASSERT_TRUE(MakeMove(board.side, &move));
    std::memcpy(Game[GameCnt].san, san, SANSIZE);
}

// Random legal moves until the game ends or plies have been made; the result
// text says how it ended when it did.
std::string RandomGame(unsigned seed, int plies) {
    std::mt19937 rng(seed);
    for (int i = 0; i < plies; ++i) {
        TreePtr[2] = TreePtr[1];
        GenMoves(1);
        FilterIllegalMoves(1);
        const auto count = TreePtr[2] - TreePtr[1];
        if (count == 0) {
            const bool mate = SqAtakd(board.king_square[board.side], 1 ^ board.side);
            if (!mate) return "1/2-1/2 {Stalemate}";
            return board.side == white ? "0-1 {Black mates}" : "1-0 {White mates}";
        }
        RecordMove(TreePtr[1][rng() % static_cast<unsigned>(count)].move);
    }
    return "";
}

// The final position of each game pgn-extract wrote: -F puts its FEN in a
// comment after the last move; a game without moves keeps its FEN tag, or
// is the opening position.
std::vector<std::string> FinalFens(const std::string& text) {
    std::vector<std::string> fens;
    size_t at = text.find("[Event ");
    while (at != std::string::npos) {
        const size_t next = text.find("\n[Event ", at + 1);
        const std::string game = text.substr(at, next == std::string::npos ? next : next - at);
        std::string fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
        for (const char* marker : {"[FEN \"", "{ \""}) {
            const size_t found = game.rfind(marker);
            if (found == std::string::npos) continue;
            const size_t start = found + std::strlen(marker);
            fen = game.substr(start, game.find('"', start) - start);
        }
        fens.push_back(fen);
        at = next == std::string::npos ? next : next + 1;
    }
    return fens;
}

TEST(PgnInterop, PgnExtractReplaysEverySavedGame) {
    const std::string tool = zz_test::find_program("pgn-extract");
    if (tool.empty()) GTEST_SKIP() << "pgn-extract is not installed: interoperability not checked";
    ScratchDir dir;
    std::vector<std::string> fens;
    auto save = [&](const char* result) {
        PGNSaveToFile("ours.pgn", result);
        fens.push_back(Fen());
    };
    // Played games, some to their end.
    for (unsigned seed = 1; seed <= 16; ++seed) {
        StartGame();
        const std::string result = RandomGame(seed, seed % 4 ? 160 : 590);
        save(result.c_str());
    }
    // From a set-up position with Black to move.
    StartGame("r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 12");
    ASSERT_TRUE(Play("Nf6 O-O Bc5 c3 O-O d4 exd4 cxd4 Bb4"));
    save("");
    // A set-up position reached by random moves, White to move.
    StartGame("4k3/pp4pp/8/2n5/8/1P3N2/P4PPP/4K2R w K - 0 30");
    RandomGame(99, 40);
    save("1-0 {White wins on time}");
    // Loaded with comments, variations and NAGs, then saved again.
    StartGame();
    bool loaded = false;
    Printed([&] { loaded = PGNReadFromFile(ZZ_TEST_DATA_DIR "/pgn/extracted-annotated.pgn"); });
    ASSERT_TRUE(loaded);
    save("");
    // Loaded from a set-up game whose every move has a comment, saved again.
    StartGame();
    Printed([&] { loaded = PGNReadFromFile(ZZ_TEST_DATA_DIR "/pgn/extracted-fen.pgn"); });
    ASSERT_TRUE(loaded);
    save("");
    // No moves at all, from the opening and from a set-up position.
    StartGame();
    save("");
    StartGame("8/8/4k3/8/8/3K4/4P3/8 b - - 4 57");
    save("1/2-1/2");
    // The opponent's name with quotes and a backslash.
    StartGame();
    std::snprintf(name, sizeof name, "%s", "J. \"Jo\" O\\Neil");
    ASSERT_TRUE(Play("d4 d5 c4 e6 Nc3 Nf6"));
    save("resign");
    name[0] = '\0';

    const std::string command = "'" + tool + "' -s -F -l log.txt -o out.pgn ours.pgn";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(ReadFile("log.txt"), "") << "pgn-extract complained";
    const std::vector<std::string> replayed = FinalFens(ReadFile("out.pgn"));
    ASSERT_EQ(replayed.size(), fens.size()) << ReadFile("out.pgn");
    for (size_t i = 0; i < fens.size(); ++i) EXPECT_EQ(replayed[i], fens[i]) << "game " << i + 1;
}

} // namespace
