// SPDX-License-Identifier: GPL-3.0-or-later
// Line channels over pipes, the engine link's formatting and the log of every line.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "adapter/engine.h"
#include "adapter/io.h"
#include "adapter/util.h"

using namespace adapter;

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A channel reading from one pipe and writing to another, with its own log.
struct Channel : ::testing::Test {
    // The channel uses in[0] and out[1], the test the other two ends. TearDown skips an end that
    // is -1, so a test that closes one must also set it to -1.
    int in[2] = {-1, -1};  // test -> channel
    int out[2] = {-1, -1}; // channel -> test
    io_t io{};
    std::string log_path;

    void SetUp() override {
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
        io.read_fd = in[0];
        io.write_fd = out[1];
        io.name = "ENGINE";
        io_init(&io);
        char name[] = "/tmp/zz_adapter_io_XXXXXX";
        int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        log_path = name;
        util_init(); // also: a write to a closed pipe fails instead of killing the process
        my_log_open(log_path.c_str());
    }
    void TearDown() override {
        for (int fd : {in[0], in[1], out[0], out[1]}) {
            if (fd >= 0) close(fd);
        }
        if (LogFile != nullptr) std::fclose(LogFile);
        LogFile = nullptr;
        std::remove(log_path.c_str());
    }
    void feed(const std::string& bytes) {
        ASSERT_EQ(write(in[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Closing the one write end lets the channel read what is left in the pipe and then meet the
    // end of file.
    void end_input() {
        close(in[1]);
        in[1] = -1;
    }
    // One read takes whatever is waiting. It blocks while the pipe is empty and its write end
    // open, so call it only after something was sent.
    std::string sent() {
        char buffer[65536];
        ssize_t n = read(out[0], buffer, sizeof(buffer));
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }
    // At the end of input io_line_ready must turn true as well, or the loop would never finish;
    // io_get_line then returns false. The size counts the final zero, and returning through c_str
    // cuts off the padding after it.
    std::string next_line(int size = 256) {
        while (!io_line_ready(&io)) io_get_update(&io);
        std::string line(static_cast<size_t>(size), '\0');
        if (!io_get_line(&io, &line[0], size)) return "<eof>";
        return line.c_str();
    }
};

} // namespace

using AdapterIoChannel = Channel;

TEST_F(AdapterIoChannel, CarriageReturnsVanishAndLinesComeOneByOne) {
    feed("uciok\r\nid na\rme x\nreadyok\n");
    EXPECT_FALSE(io_line_ready(&io)); // nothing read yet
    io_get_update(&io);
    EXPECT_TRUE(io_line_ready(&io));
    EXPECT_EQ(next_line(), "uciok");
    EXPECT_TRUE(io_line_ready(&io));
    EXPECT_EQ(next_line(), "id name x");
    EXPECT_EQ(next_line(), "readyok");
    EXPECT_FALSE(io_line_ready(&io));
    EXPECT_TRUE(io_is_ok(&io));
    EXPECT_EQ(io.in_len, 0);
}

TEST_F(AdapterIoChannel, LastTextWithoutLineFeedIsDroppedAtTheEnd) {
    feed("bestmove e2e4\nunfinished");
    end_input();
    EXPECT_EQ(next_line(), "bestmove e2e4");
    EXPECT_EQ(next_line(), "<eof>");
    EXPECT_TRUE(io.at_eof);
    EXPECT_EQ(read_file(log_path), "< ENGINE bestmove e2e4\n< ENGINE EOF\n");
}

TEST_F(AdapterIoChannel, LinesSentWholeAndLogged) {
    io_send_queue(&io, "position startpos");
    io_send_queue(&io, " moves %s", "e2e4");
    // The first piece has 17 characters and the second 11. They wait in the queue until io_send
    // adds its own text and the line feed, and the log shows the whole as one line.
    EXPECT_EQ(io.out_len, 28);
    io_send(&io, " %s", "e7e5");
    EXPECT_EQ(sent(), "position startpos moves e2e4 e7e5\n");
    EXPECT_EQ(io.out_len, 0);
    feed("ping %n%s\n");
    EXPECT_EQ(next_line(), "ping %n%s");
    io_close(&io);
    // io_close has closed this descriptor through the channel's own copy of the number, so
    // TearDown must not close it again.
    out[1] = -1;
    EXPECT_EQ(io.write_fd, -1);
    EXPECT_EQ(read_file(log_path), "> ENGINE position startpos moves e2e4 e7e5\n"
                                   "< ENGINE ping %n%s\n"
                                   "> ENGINE EOF\n");
}

TEST_F(AdapterIoChannel, FormattedTextIsNeverAFormatAgain) {
    // The engine link and the xboard sender format once, then send the text as data.
    pipefd_e2a[0] = in[0];
    pipefd_a2e[1] = out[1];
    engine_t engine;
    engine_open(&engine);
    EXPECT_TRUE(engine_is_ok(&engine));
    // Formatted a second time, %s would look for an argument that isn't there, and %n would write
    // through one.
    engine_send_queue(&engine, "%s", "setoption name %s");
    engine_send(&engine, " value %s", "%n%n%d");
    EXPECT_EQ(sent(), "setoption name %s value %n%n%d\n");
    XBoard.io.read_fd = in[0];
    XBoard.io.write_fd = out[1];
    XBoard.io.name = "XBOARD";
    io_init(&XBoard.io);
    xboard_send(&XBoard, "%s", "pong %s%n");
    EXPECT_EQ(sent(), "pong %s%n\n");
    feed("ping %s%n\n");
    char line[64];
    engine_get(&engine, line, sizeof(line));
    EXPECT_STREQ(line, "ping %s%n");
    EXPECT_EQ(read_file(log_path), "> ENGINE setoption name %s value %n%n%d\n"
                                   "> XBOARD pong %s%n\n"
                                   "< ENGINE ping %s%n\n");
}

TEST_F(AdapterIoChannel, LineOfSizeMinusOneFits) {
    feed(std::string(15, 'a') + "\n");
    EXPECT_EQ(next_line(16), std::string(15, 'a'));
}

TEST_F(AdapterIoChannel, SendingToAReaderThatHasGoneLosesTheLine) {
    close(out[0]);
    out[0] = -1;
    io_send(&io, "isready");
    io_send(&io, "quit");
    // A failed write still empties the queue, so the second line isn't joined to the first, and
    // the log records both.
    EXPECT_EQ(io.out_len, 0);
    EXPECT_EQ(read_file(log_path), "> ENGINE isready\n> ENGINE quit\n");
}

using AdapterIoChannelDeathTest = Channel;

TEST_F(AdapterIoChannelDeathTest, OverlongLinesAndFullBuffersAreFatal) {
    feed(std::string(16, 'a') + "\n");
    // Sixteen letters need 17 bytes with the final zero, one too many. The statement runs in a
    // child process, so its exit doesn't end the test program.
    EXPECT_EXIT(next_line(16), ::testing::ExitedWithCode(1), "io_get_line\\(\\): buffer overflow");

    io_init(&io);
    // Without a line feed no line can be taken out to make room. The whole text must fit in the
    // pipe, since nothing reads until the write returns.
    EXPECT_EXIT(
        {
            feed(std::string(BufferSize, 'b'));
            while (true) io_get_update(&io);
        },
        ::testing::ExitedWithCode(1), "io_get_update\\(\\): buffer overflow");

    // Five pieces make 20000 characters, and nothing is sent between them, so the queue only
    // grows.
    EXPECT_EXIT(
        {
            std::string piece(4000, 'c');
            for (int i = 0; i < 5; ++i) io_send_queue(&io, "%s", piece.c_str());
        },
        ::testing::ExitedWithCode(1), "io_send_queue\\(\\): buffer overflow");

    // A caller must see io_line_ready first: on an empty buffer io_get_line stops with this
    // message before it uses the null pointer.
    EXPECT_EXIT(
        {
            io_init(&io);
            io_get_line(&io, nullptr, 0);
        },
        ::testing::ExitedWithCode(1), "io_get_line\\(\\): no EOL in buffer");
}
