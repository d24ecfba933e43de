// SPDX-License-Identifier: GPL-3.0-or-later
// A book built by the adapter is read by the engine: both components key positions and
// encode moves the same way, through nothing but the file.
#include <string>

#include "adapter/book_fixture.h"
#include "adapter/book_make.h"
#include "support/process.h"

using zz_test::Process;

namespace {

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; i++) out += text;
    return out;
}

// The engine's best move for the position, with its own book on or off.
std::string engine_move(const std::string& book, bool own_book, const std::string& position) {
    Process p({"--uci"});
    p.write_line("uci");
    EXPECT_TRUE(p.read_until("uciok").has_value());
    // Before the first "isready": the engine opens its book once, at its first initialisation.
    p.write_line("setoption name BookFile value " + book);
    p.write_line(std::string("setoption name OwnBook value ") + (own_book ? "true" : "false"));
    p.write_line("isready");
    EXPECT_TRUE(p.read_until("readyok").has_value());
    p.write_line(position);
    p.write_line("go depth 2");
    const auto lines = p.read_until("bestmove", zz_test::SearchSeconds);
    p.write_line("quit");
    p.wait();
    if (!lines.has_value() || lines->empty()) return "<none>";
    const std::string& last = lines->back();
    const size_t end = last.find(' ', 9);
    return last.substr(9, end == std::string::npos ? std::string::npos : end - 9);
}

TEST(ProgramBook, EnginePlaysTheBookTheAdapterBuilt) {
    book_test::init_model();
    adapter::book_clear();
    book_test::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    // Moves no short search would choose, so only the book can explain them.
    const std::string pgn =
        dir.write("games.pgn", repeat("[Result \"1/2-1/2\"]\n1. h4 a5 2. Rh3 Ra6 1/2-1/2\n", 3));
    const std::string book = dir.file("book.bin");
    const char* argv[] = {"make-book", "-pgn", pgn.c_str(), "-bin", book.c_str()};
    testing::internal::CaptureStdout();
    const bool built = adapter::book_make(5, argv);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(built) << out;
    ASSERT_EQ(book_test::read_file(book).size(), 4u * 16);

    const struct {
        const char* position;
        const char* book_move;
    } cases[] = {
        {"position startpos", "h2h4"},
        {"position startpos moves h2h4", "a7a5"},
        {"position startpos moves h2h4 a7a5", "h1h3"},
        {"position fen rnbqkbnr/1ppppppp/8/p7/7P/7R/PPPPPPP1/RNBQKBN1 b Qkq - 1 2", "a8a6"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine_move(book, true, c.position), c.book_move) << c.position;
        // Without its book the engine searches and finds something else.
        EXPECT_NE(engine_move(book, false, c.position), c.book_move) << c.position;
    }
}

} // namespace
