// SPDX-License-Identifier: GPL-3.0-or-later
// The front end's link to the protocol adapter: the user-input and adapter-input
// buffers, the main loop's steps (prompt, one user line, one adapter line, polls)
// and the blocking search used by the position solver.
#pragma once

#include <cstddef>

constexpr size_t BUF_SIZE = 4096;

// Bytes read and not yet taken as lines; NUL-terminated, at most BUF_SIZE - 1.
extern char userinputbuf[BUF_SIZE];
extern char engineinputbuf[BUF_SIZE];
// The user line being interpreted, with its line end.
extern char inputstr[BUF_SIZE];
// What the interpreter left for the adapter for the current line; empty: nothing.
// One byte more than a line, so that SendToEngine can append the line end.
extern char dataToEngine[BUF_SIZE + 1];
extern char zerochar[BUF_SIZE];

// Gates between the interpreter and the prompt (see NextUserCmd).
extern int showprompt;
extern int answerFromEngineExpected;
extern int userInputIsAMove;
extern int changeColor;
extern int autoGo;

// The protocol version a GUI announced with "protover"; 0 before any.
extern int protover;
// A "protover 2" went to the adapter and its "feature done=1" has not come yet.
extern bool featuresPending;

// A GUI said "protover 2" in xboard mode: from then on only protocol lines go to
// standard output (the console's clock lines, echoes and notes are left out).
bool ProtocolOnly();

void InitFrontend();

void ExpectAnswerFromEngine(int value);
void SetUserInputValidMove(int value);
void ChangeColor(int value);
void SetAutoGo(int value);
// Copies text (cut to what the buffer holds) as the message for the adapter.
void SetDataToEngine(const char* text);

// Appends "\n" to text in place (room for one more byte is needed) and writes it
// to the adapter; a failed write stops the program. Returns 1.
int SendToEngine(char* text);
// Takes the first complete line (with its "\n") out of buf into line, which has
// BUF_SIZE bytes; 0 and buf unchanged when buf holds no line end.
int GetNextLine(char* buf, char* line);

// Non-blocking polls that append what is waiting to the two buffers.
// ReadFromEngine returns the poll result (<0 error, 0 nothing, >0 data).
void ReadFromUser();
int ReadFromEngine();

// One buffered user line: interpreted, its message sent.
void NextUserCmd();
// One buffered adapter line: a move is played and announced, others shown.
void NextEngineCmd();
// The move prompt, when one is due.
void ShowPrompt();

// Blocks until either input has something, unless a line or a prompt is
// already waiting: the main loop's idle wait.
void WaitForInput();

// Before the program ends: waits until the adapter has handled every line
// sent to it, so that work it is doing (such as writing a book) is finished.
// In xboard mode its answers (and a pending "feature done=1") are shown, and
// the wait lasts at most two seconds, so that a GUI's "quit" never hangs.
void WaitForAdapter();
// Sends before (such as "force\n", or nothing) and waits until the adapter has
// handled it, taking every line it says meanwhile as NextEngineCmd does: a move
// it made before it read this is played here too.
void SettleWithAdapter(const char* before);

// Sends one EPD position to the adapter, searches it for SearchTime seconds,
// plays the answer on the board and returns it in SAN in bestmove (at least
// SANSIZE bytes).
void SolvePosition(char* bestmove, const char* epd);
