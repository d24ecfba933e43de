// SPDX-License-Identifier: GPL-3.0-or-later
// Line channels.
#include "io.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "posix.h"
#include "util.h"

namespace adapter {

// Turns the bytes of a pipe into lines and sends assembled lines the other way. io_get_update
// reads into in_buf and io_get_line takes lines off its front, with io_line_ready telling whether
// a read is needed first. Output gathers in out_buf until io_send ends the line and writes it.
// Input that arrives while a write waits goes through the spill buffer; it is older than what is
// still in the pipe, so it is passed on first.
xboard_t XBoard;

// Longest piece of text formatted at once.
constexpr int FormatSize = 4096;
// Room for the text of one line: the line feed and the end mark need the last two bytes.
constexpr int LineRoom = BufferSize - 2;

bool io_is_ok(const io_t* io) {
    return io != nullptr && io->name != nullptr && io->in_len >= 0 && io->in_len <= BufferSize &&
           io->out_len >= 0 && io->out_len <= BufferSize;
}

void io_init(io_t* io) {
    io->at_eof = false;
    io->in_len = 0;
    io->out_len = 0;
    io->spill_len = 0;
    // A spill buffer from earlier use is kept with its size; without one, size 0 makes io_take_in
    // allocate at its first call.
    if (io->spill == nullptr) io->spill_size = 0;
}

// Moves what fits of the input taken in earlier to the line buffer.
static void io_refill(io_t* io) {
    // With in_len 16000 and 1000 bytes spilled, 384 bytes move over and the other 616 slide to the
    // front of the spill.
    int n = BufferSize - io->in_len;
    if (n > io->spill_len) n = io->spill_len;
    if (n <= 0) return;
    std::memcpy(io->in_buf + io->in_len, io->spill, static_cast<size_t>(n));
    io->in_len += n;
    io->spill_len -= n;
    std::memmove(io->spill, io->spill + n, static_cast<size_t>(io->spill_len));
}

// One read of whatever the peer has written, kept for later.
static void io_take_in(io_t* io) {
    constexpr int Chunk = 65536;
    // Each read gets at least 65536 bytes of room. With 100000 of 131072 bytes used, only 31072
    // are free, so the buffer grows to 231072.
    if (io->spill_size - io->spill_len < Chunk) {
        io->spill_size = io->spill_len + 2 * Chunk;
        io->spill = static_cast<char*>(my_realloc(io->spill, static_cast<size_t>(io->spill_size)));
    }
    int n = my_read(io->read_fd, io->spill + io->spill_len, io->spill_size - io->spill_len);
    if (n == 0) {
        io->at_eof = true;
    } else {
        io->spill_len += n;
    }
    io_refill(io);
}

// Writes everything; while the peer's pipe is full, reads the peer's input instead.
static void io_write(io_t* io, const char* data, int size) {
    if (io->write_fd < 0) {
        my_write(io->write_fd, data, size); // reports the closed channel
        return;
    }
    while (size > 0) {
        // poll skips a negative descriptor. An ended input would otherwise be reported as ready
        // again and again, and the loop would spin while the output is full.
        pollfd fds[2] = {{io->write_fd, POLLOUT, 0}, {io->at_eof ? -1 : io->read_fd, POLLIN, 0}};
        if (poll(fds, 2, -1) == -1) {
            if (errno == EINTR) continue;
            my_fatal("io_write(): poll(): %s\n", std::strerror(errno));
        }
        // Any event counts, errors included, so a broken pipe reaches my_write instead of being
        // polled for ever.
        if (fds[0].revents != 0) {
            // Room for at least this much once the pipe reports it writable.
            int n = size < PIPE_BUF ? size : PIPE_BUF;
            my_write(io->write_fd, data, n);
            data += n;
            size -= n;
        } else if (fds[1].revents != 0) {
            io_take_in(io);
        }
    }
}

void io_close(io_t* io) {
    my_log("> %s EOF\n", io->name);
    if (close(io->write_fd) == -1) my_fatal("io_close(): close(): %s\n", std::strerror(errno));
    // Only the write side is gone: input can still be read, and a later io_write takes its
    // closed-channel branch.
    io->write_fd = -1;
}

bool io_line_ready(const io_t* io) {
    return io->at_eof || std::memchr(io->in_buf, '\n', static_cast<size_t>(io->in_len)) != nullptr;
}

void io_get_update(io_t* io) {
    if (io->spill_len > 0 && io->in_len < BufferSize) {
        io_refill(io);
        return;
    }
    int free_space = BufferSize - io->in_len;
    // A read of zero bytes would return 0 and pass for the end of input, so a full buffer has to
    // stop here.
    if (free_space <= 0) my_fatal("io_get_update(): buffer overflow\n");
    int n = my_read(io->read_fd, io->in_buf + io->in_len, free_space);
    if (n == 0) {
        io->at_eof = true;
    } else {
        io->in_len += n;
    }
}

bool io_get_line(io_t* io, char line[], int size) {
    int src = 0, dst = 0;
    for (;;) {
        if (src >= io->in_len) {
            // Text after the last line feed is not handed out as a line when the input ends.
            if (io->at_eof) {
                my_log("< %s EOF\n", io->name);
                return false;
            }
            my_fatal("io_get_line(): no EOL in buffer\n");
        }
        // Tested before each character, which leaves room for the end mark: with size 4, "abc"
        // fits and a fourth character is fatal.
        if (dst >= size) my_fatal("io_get_line(): buffer overflow\n");
        char c = io->in_buf[src++];
        if (c == '\n') break;
        if (c != '\r') line[dst++] = c;
    }
    line[dst] = '\0';
    io->in_len -= src;
    std::memmove(io->in_buf, io->in_buf + src, static_cast<size_t>(io->in_len));
    // Refilling at once matters after the end of input: the next call would otherwise find in_buf
    // empty and report the end with lines still in the spill.
    io_refill(io);
    my_log("< %s %s\n", io->name, line);
    return true;
}

// Appends finished text to the line being assembled.
static void io_append(io_t* io, const char* text, const char* caller) {
    int len = static_cast<int>(std::strlen(text));
    if (io->out_len + len > LineRoom) my_fatal("%s(): buffer overflow\n", caller);
    std::memcpy(io->out_buf + io->out_len, text, static_cast<size_t>(len));
    io->out_len += len;
}

void io_send_queue(io_t* io, const char* format, ...) {
    char piece[FormatSize];
    va_list ap;
    va_start(ap, format);
    // A piece is cut at 4095 characters, so longer lines have to be queued in several pieces.
    std::vsnprintf(piece, sizeof(piece), format, ap);
    va_end(ap);
    io_append(io, piece, "io_send_queue");
}

void io_send(io_t* io, const char* format, ...) {
    char piece[FormatSize];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(piece, sizeof(piece), format, ap);
    va_end(ap);
    io_append(io, piece, "io_send");
    // This end mark serves the log only; the line feed then takes its place, so no zero byte is
    // sent.
    io->out_buf[io->out_len] = '\0';
    my_log("> %s %s\n", io->name, io->out_buf);
    io->out_buf[io->out_len++] = '\n';
    io_write(io, io->out_buf, io->out_len);
    io->out_len = 0;
}

void xboard_send(xboard_t* xboard, const char* format, ...) {
    char text[FormatSize];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    // The finished text goes through "%s" so that a percent sign in it is not read as a format
    // again.
    io_send(&xboard->io, "%s", text);
}

} // namespace adapter
