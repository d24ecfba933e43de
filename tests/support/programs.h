// SPDX-License-Identifier: GPL-3.0-or-later
// Finds the installed programs that tests run beside ours (pgn-extract and
// the like), the same way for every test.
#pragma once

#include <string>

namespace zz_test {

// The path of an executable program of that name: the first found on the
// search path, then in /usr/games and /usr/bin (where Debian puts games
// whatever the path says); "" when there is none.
std::string find_program(const std::string& name);

} // namespace zz_test
