// SPDX-License-Identifier: GPL-3.0-or-later
// The engine thread's entry point.
#pragma once

namespace engine {

// Opens the engine's streams on its pipes, builds the engine's tables and
// serves UCI until "quit" or the end of input, which end the process.
[[noreturn]] void main_engine(int argc, char* argv[]);

} // namespace engine
