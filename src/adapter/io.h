// SPDX-License-Identifier: GPL-3.0-or-later
// Line channels: a buffered reader that splits a pipe's bytes into lines and
// a writer that sends whole lines; every line is logged with the channel name.
#pragma once

namespace adapter {

constexpr int BufferSize = 16384;

// One channel to a peer over a pair of descriptors.
struct io_t {
    int read_fd;
    int write_fd;     // -1 after io_close
    const char* name; // "ENGINE" or "XBOARD"
    bool at_eof;
    int in_len;
    int out_len;
    char in_buf[BufferSize];
    char out_buf[BufferSize];
    // Input taken in while a write had to wait, not yet moved to in_buf.
    char* spill;
    int spill_len;
    int spill_size;
};

// The link to the front end.
struct xboard_t {
    io_t io;
};

// The adapter's link to the front end (wired by the command loop).
extern xboard_t XBoard;

bool io_is_ok(const io_t* io);
// Clears the state; set the descriptors and name first (spill null or from an earlier io_init).
void io_init(io_t* io);
// Logs and closes the write side.
void io_close(io_t* io);
// A whole line can be taken without reading (or the input has ended).
bool io_line_ready(const io_t* io);
// One blocking read into the free space (input taken in earlier comes first); fatal when
// the buffer is full.
void io_get_update(io_t* io);
// Takes the first line (at most size - 1 characters); false at end of input.
bool io_get_line(io_t* io, char line[], int size);
// Formats a piece and appends it to the line being assembled.
void io_send_queue(io_t* io, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats the last piece and sends the whole line. While the peer cannot take it, the
// peer's input is taken in meanwhile: a peer that writes before it reads cannot block both.
void io_send(io_t* io, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Sends one formatted line to the front end.
void xboard_send(xboard_t* xboard, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace adapter
