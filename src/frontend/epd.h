// Setting up the front end's board from FEN or EPD text.
#pragma once

// The "id" and "bm" operations of the last position read; empty when absent.
extern char id[32];
extern char solution[64];

// Sets up the board from FEN/EPD text: 0 when read and valid, 1 when the text
// is malformed or the position fails ValidateBoard; the board is then as before.
int ParseEPD(const char* text);
