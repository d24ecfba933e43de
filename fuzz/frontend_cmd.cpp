// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the console's command interpreter with its board. Each line is
// a user line, taken by the front end's own step as typed; a line that starts
// with '<' is instead a line from the adapter (such as "move e7e5"), taken by
// the step that reads the adapter. What the front end sends to the adapter
// goes to /dev/null, and the adapter never answers by itself (its pipe is
// at its end). The files that commands write go to a scratch folder, the
// current one. After every line the board must be sound and the game
// record within its bounds.
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "frontend/cmd.h"
#include "frontend/common.h"
#include "frontend/engine.h"
#include "frontend/init.h"
#include "frontend/util.h"
#include "guard.h"
#include "scratch.h"

int pipefd_f2a[2] = {-1, -1};
int pipefd_a2f[2] = {-1, -1};
int pipefd_a2e[2] = {-1, -1};
int pipefd_e2a[2] = {-1, -1};

namespace {

// Appends the line and its end to the buffer; false when it does not fit.
bool buffer_line(char* buffer, const std::string& line) {
    const size_t used = std::strlen(buffer);
    if (used + line.size() + 2 > BUF_SIZE) return false;
    std::memcpy(buffer + used, line.data(), line.size());
    buffer[used + line.size()] = '\n';
    buffer[used + line.size() + 1] = '\0';
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_stdout();
    const std::string folder = fuzz::scratch_path("");
    if (chdir(folder.c_str()) != 0) std::abort();
    pipefd_f2a[1] = open("/dev/null", O_WRONLY);
    // An adapter that has gone: the solver's wait for an answer ends at once.
    int gone[2];
    if (pipe(gone) != 0) std::abort();
    close(gone[1]);
    pipefd_a2f[0] = gone[0];
    Initialize();
    InitFrontend();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Each input starts without the logs and games of the last ("name" has
    // only a thousand log slots).
    if (ofp != stdout) std::fclose(ofp);
    ofp = stdout;
    fuzz::clear_scratch();
    InitVars();
    flags = 0;
    userinputbuf[0] = engineinputbuf[0] = '\0';
    dataToEngine[0] = '\0';
    size_t start = 0;
    while (start < text.size() && !(flags & QUIT)) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.find('\0') != std::string::npos) continue; // no line of text
        if (!line.empty() && line[0] == '<') {
            if (buffer_line(engineinputbuf, line.substr(1))) NextEngineCmd();
        } else if (buffer_line(userinputbuf, line)) {
            NextUserCmd();
        }
        ShowPrompt();
        if (!ValidateBoard()) fuzz::finding("board not valid", line, data, size);
        if (GameCnt < -1 || GameCnt >= MAXGAME)
            fuzz::finding("game record out of bounds", line, data, size);
        if (std::strlen(dataToEngine) >= BUF_SIZE)
            fuzz::finding("message past its buffer", line, data, size);
    }
    return 0;
}
