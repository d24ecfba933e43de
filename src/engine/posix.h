// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's view of its input descriptor.
#pragma once

namespace engine {

// True if a line (or the end of input) is waiting on the engine's input pipe;
// never blocks.
bool input_available();
// Waits until input is waiting or the time (seconds) has passed; true if input is waiting.
bool input_wait(double seconds);

} // namespace engine
