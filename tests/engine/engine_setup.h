// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up for engine tests: the engine's tables and its one-time
// initialisation, done once per test program, with output kept off stdout.
#pragma once

#include <string>

// Builds the tables and runs the lazy initialisation once (own book off).
void engine_test_setup();

// Starts capturing everything the engine sends; engine_capture_end returns it.
void engine_capture_begin();
std::string engine_capture_end();

// Queues a line on the engine's input, read by the search's periodic check.
void engine_input_line(const std::string& line);
