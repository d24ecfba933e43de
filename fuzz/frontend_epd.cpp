// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the front end's FEN/EPD reader, one position a line, and its
// EPD file reader on the same text. A refused line must leave the board as it
// was; a taken one must give a valid board with its "id" and "bm" texts ended
// within their buffers, whose FEN reads back as the same board and is taken by
// the adapter's and the engine's readers, which the front end passes it to.
#include <cstring>
#include <string>

#include "adapter_setup.h"
#include "engine/fen.h"
#include "engine/option.h"
#include "engine/protocol.h"

#include "frontend/common.h"
#include "frontend/epd.h"
#include "frontend/genmove.h"
#include "frontend/init.h"
#include "frontend/util.h"
#include "guard.h"
#include "scratch.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_stdout();
    Initialize();
    fuzz::adapter_tables_init();
    engine::option_init();
    engine::engine_tables_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    InitVars();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const Board before = board;
        int before_cboard[64];
        std::memcpy(before_cboard, cboard, sizeof cboard);
        if (ParseEPD(line.c_str()) != 0) {
            if (std::memcmp(&board, &before, sizeof(Board)) != 0 ||
                std::memcmp(cboard, before_cboard, sizeof cboard) != 0)
                fuzz::finding("a refused line changed the board", line, data, size);
            continue;
        }
        if (!ValidateBoard()) fuzz::finding("board taken but not valid", line, data, size);
        if (std::memchr(id, '\0', sizeof(id)) == nullptr ||
            std::memchr(solution, '\0', sizeof(solution)) == nullptr)
            fuzz::finding("operation text past its buffer", line, data, size);
        char fen[128];
        PositionToFEN(fen, sizeof fen);
        const Board taken = board;
        if (ParseEPD(fen) != 0 || std::memcmp(&board, &taken, sizeof(Board)) != 0)
            fuzz::finding("own FEN reads back as another board", fen, data, size);
        static adapter::board_t adapter_board;
        if (fuzz::read_adapter_fen(&adapter_board, fen).exited)
            fuzz::finding("the adapter refuses the FEN passed on", fen, data, size);
        static engine::board_t engine_board;
        int bad_pos = 0;
        if (!engine::board_try_from_fen(&engine_board, fen, &bad_pos))
            fuzz::finding("the engine refuses the FEN passed on", fen, data, size);
        NewPosition();
        TreePtr[2] = TreePtr[1];
        GenMoves(1);
        FilterIllegalMoves(1);
    }

    // The same text as an EPD file, read position by position, then loaded by number.
    static const std::string path = fuzz::scratch_path("positions.epd");
    fuzz::write_file(path, data, size);
    ReadEPDFile(path.c_str(), EPD_RESET);
    for (int n = 0; n < 1000 && ReadEPDFile(path.c_str(), EPD_SILENT); n++) {
        if (!ValidateBoard()) fuzz::finding("file position not valid", epd_line, data, size);
        if (std::memchr(epd_line, '\0', sizeof(epd_line)) == nullptr)
            fuzz::finding("file line past its buffer", "", data, size);
    }
    ReadEPDFile(path.c_str(), EPD_RESET);
    LoadEPD((path + " 2").c_str());
    if (!ValidateBoard()) fuzz::finding("loaded position not valid", "", data, size);
    ReadEPDFile(path.c_str(), EPD_RESET);
    return 0;
}
