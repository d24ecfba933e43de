// TEMPORARY: the declarations of the front end's file modules (EPD, PGN,
// players, solver) until those modules are in this branch; then this header
// and pending_files.cpp go, and the callers include epd.h, pgn.h, players.h
// and solve.h instead.
#pragma once

#include <cstddef>
#include <cstdint>

extern char epd_line[128];
int16_t ReadEPDFile(const char* file, int mode);
bool LoadEPD(const char* args);
bool SaveEPD(const char* args);
void PositionToFEN(char* out, size_t size);

void Solve(const char* file);

void PGNSaveToFile(const char* file, const char* result);
bool PGNReadFromFile(const char* file);

void DBUpdatePlayer(const char* name, const char* result);
void DBListPlayer(const char* order);
