// SPDX-License-Identifier: GPL-3.0-or-later
// The UCI client: handshake, options, and digesting the engine's lines.
#include "protocol_fixture.h"

#include "adapter/main.h"
#include "adapter/move.h"
#include "adapter/move_do.h"

namespace {

using adapter::Uci;
using protocol_test::contains;
using protocol_test::ProtocolTest;

// Tests of the UCI client against a scripted engine whose handshake the base fixture has already
// completed. A test sets the search state directly or through search_started, hands single engine
// lines to uci_parse, and checks the returned event bits and the fields of the shared Uci object.
// What the client sends comes back through engine_lines, which yields just the lines sent since
// its last call, so a test has to collect after each step it wants to tell apart.
class AdapterUci : public ProtocolTest {
  protected:
    // The state right after the play logic has started a search from the start position.
    static void search_started() {
        // Moves in the engine's lines are read against search_board, so it must hold the right
        // position before any line with moves is parsed.
        adapter::board_start(&Uci.search_board);
        adapter::uci_clear(&Uci);
        Uci.search_live = true;
        // go_pending counts searches whose "bestmove" is still to come. No "go" is really sent
        // here, so engine_lines stays empty.
        Uci.go_pending = 1;
    }
    static std::string move_text(int move) {
        char text[8];
        // A move that can't be written gives "?", which equals no move text, so the comparison in
        // the test fails visibly.
        if (!adapter::move_to_can(move, &Uci.search_board, text, sizeof(text))) return "?";
        return text;
    }
};

TEST_F(AdapterUci, HandshakeKeepsNamesAndDeclaredOptions) {
    EXPECT_STREQ(Uci.engine_name, "Fake Engine 1.0");
    EXPECT_STREQ(Uci.engine_author, "Test Bench");
    ASSERT_EQ(Uci.option_count, 2);
    EXPECT_STREQ(Uci.engine_options[0].name, "Hash");
    // Values are kept as text, even for numbers. The declared default counts as the current value
    // until another is sent.
    EXPECT_STREQ(Uci.engine_options[0].value, "32");
    EXPECT_STREQ(Uci.engine_options[1].name, "NullMove Pruning");
    EXPECT_STREQ(Uci.engine_options[1].value, "Fail High");
    EXPECT_EQ(adapter::HashSize, 32);
    EXPECT_TRUE(adapter::uci_option_exist(&Uci, "hash"));
    EXPECT_FALSE(adapter::uci_option_exist(&Uci, "Ponder"));
}

TEST_F(AdapterUci, OptionsAreSentOnlyWhenDeclaredAndChanged) {
    // The engine holds 32 already, so there is nothing to send. Each value sent becomes the one
    // the next call is compared with.
    adapter::uci_send_option(&Uci, "Hash", "%d", 32);
    EXPECT_TRUE(engine_lines().empty());
    adapter::uci_send_option(&Uci, "Hash", "%d", 64);
    EXPECT_EQ(engine_lines(), std::vector<std::string>{"setoption name Hash value 64"});
    // Names match in any letter case; the caller's spelling is sent.
    adapter::uci_send_option(&Uci, "hash", "%d", 128);
    EXPECT_EQ(engine_lines(), std::vector<std::string>{"setoption name hash value 128"});
    // The engine never declared this option, so the request is dropped without an error.
    adapter::uci_send_option(&Uci, "Ponder", "%s", "true");
    EXPECT_TRUE(engine_lines().empty());
}

TEST_F(AdapterUci, OptionChangesWaitUntilTheSearchStops) {
    search_started();
    adapter::uci_send_option(&Uci, "Hash", "%d", 64);
    // A second change to a held option replaces the first: only 256 goes out, in the place where
    // Hash was first held.
    adapter::uci_send_option(&Uci, "Hash", "%d", 256);
    adapter::uci_send_option(&Uci, "NullMove Pruning", "%s", "Never");
    EXPECT_TRUE(engine_lines().empty()) << "the engine ignores options while it searches";
    // The stored value changes when the option is sent, not when it is asked for.
    EXPECT_STREQ(Uci.engine_options[0].value, "32");
    // Stopping is enough to release held options, without waiting for "bestmove". They follow
    // "stop" in the stream, so the engine reads them after it.
    adapter::uci_send_stop(&Uci);
    const std::vector<std::string> expected = {"stop", "setoption name Hash value 256",
                                               "setoption name NullMove Pruning value Never"};
    EXPECT_EQ(engine_lines(), expected);
    EXPECT_STREQ(Uci.engine_options[0].value, "256");
}

TEST_F(AdapterUci, HeldOptionsGoOutWhenTheSearchAnswers) {
    search_started();
    adapter::uci_send_option(&Uci, "Hash", "%d", 64);
    EXPECT_TRUE(engine_lines().empty());
    EXPECT_EQ(adapter::uci_parse(&Uci, "bestmove e2e4"), adapter::EventBestMove);
    EXPECT_EQ(engine_lines(), std::vector<std::string>{"setoption name Hash value 64"});
}

TEST_F(AdapterUci, InfoLinesFillTheSearchState) {
    search_started();
    int event = adapter::uci_parse(
        &Uci, "info depth 7 seldepth 12 score mate 3 nodes 12345 time 1500 pv e2e4 e7e5");
    EXPECT_EQ(event, adapter::EventPv | adapter::EventDepth);
    // Mate scores count half-moves: mate in 3 is 2 * 3 - 1 = 5 half-moves away, hence 10000 - 5 =
    // 9995. Being mated in 2 takes 2 * 2 = 4, hence -(10000 - 4) = -9996.
    EXPECT_EQ(Uci.pv_score, 9995);
    EXPECT_EQ(Uci.pv_depth, 7);
    EXPECT_EQ(Uci.pv_seldepth, 12);
    EXPECT_EQ(Uci.nodes, 12345);
    // The engine reports milliseconds and the field holds seconds.
    EXPECT_DOUBLE_EQ(Uci.elapsed, 1.5);
    ASSERT_EQ(adapter::line_length(Uci.pv_line), 2);
    EXPECT_EQ(move_text(Uci.pv_line[0]), "e2e4");

    // Same depth again: no depth event; a negative mate; bounds change nothing.
    event = adapter::uci_parse(&Uci, "info depth 7 score mate -2 lowerbound pv d2d4");
    EXPECT_EQ(event, adapter::EventPv);
    EXPECT_EQ(Uci.pv_score, -(10000 - 4));
    // Without a PV or a new depth the line raises no event, though its figures are still stored.
    EXPECT_EQ(adapter::uci_parse(&Uci, "info score cp -35 nodes 99 nps 5000 hashfull 250"), 0);
    EXPECT_EQ(Uci.info_score, -35);
    EXPECT_EQ(Uci.pv_score, -(10000 - 4)) << "only lines with a PV change the PV score";
    EXPECT_DOUBLE_EQ(Uci.nps, 5000.0);
    // Hash use arrives in thousandths: 250 becomes 0.25.
    EXPECT_DOUBLE_EQ(Uci.hash_full, 0.25);
    adapter::uci_parse(&Uci, "info score mate 0");
    // Mate in 0 is stored as a plain 0 and doesn't go through the mate formula.
    EXPECT_EQ(Uci.info_score, 0);

    // Free text after "string" ends at the next keyword; a bad move ends the PV.
    event = adapter::uci_parse(&Uci, "info string hello world depth 9 pv g1f3 e2e5 d7d5");
    EXPECT_EQ(event, adapter::EventPv | adapter::EventDepth);
    EXPECT_EQ(Uci.info_depth, 9);
    EXPECT_EQ(adapter::line_length(Uci.pv_line), 1);

    adapter::uci_parse(&Uci, "info currmove d2d4 currmovenumber 5");
    EXPECT_EQ(move_text(Uci.curr_move), "d2d4");
    // The engine numbers root moves from 1 and the field from 0, so 5 becomes 4.
    EXPECT_EQ(Uci.curr_move_index, 4);
    adapter::uci_parse(&Uci, "info currmovenumber 21 depth -3 nodes -5");
    EXPECT_EQ(Uci.curr_move_index, 4) << "beyond the 20 root moves";
    EXPECT_EQ(Uci.info_depth, 9);
    // Negative depths and node counts are ignored, and the last good values stay.
    EXPECT_EQ(Uci.nodes, 99);
}

TEST_F(AdapterUci, MateScoresFollowTheMateScoreOption) {
    // The option is read when the score is parsed, so it must be set first. Mate in 1 is then
    // 20000 - 1 = 19999.
    adapter::option_set("MateScore", "20000");
    search_started();
    adapter::uci_parse(&Uci, "info depth 1 score mate 1 pv e2e4");
    EXPECT_EQ(Uci.pv_score, 19999);
}

TEST_F(AdapterUci, AbsurdScoresStayDefined) {
    search_started();
    adapter::uci_parse(&Uci, "info depth 1 score mate 99999999999999999999 pv e2e4");
    // The distance is limited to a million moves either way before it is doubled, which keeps the
    // arithmetic inside an int: 10000 - 2000000 + 1 = -1989999. Centipawn scores are limited to a
    // thousand million.
    EXPECT_EQ(Uci.pv_score, 10000 - 2 * 1000000 + 1) << "the distance is bounded first";
    adapter::uci_parse(&Uci, "info depth 1 score mate -99999999999999999999 pv e2e4");
    EXPECT_EQ(Uci.pv_score, 2 * 1000000 - 10000);
    adapter::uci_parse(&Uci, "info depth 1 score cp -99999999999999 pv e2e4");
    EXPECT_EQ(Uci.pv_score, -1000000000);
}

TEST_F(AdapterUci, StoppedSearchAnswersAreStale) {
    search_started();
    adapter::uci_parse(&Uci, "info depth 3 score cp 10 pv e2e4");
    adapter::uci_send_stop(&Uci);
    // After a stop the old search's lines may still arrive. They must not overwrite the PV already
    // shown.
    EXPECT_EQ(adapter::uci_parse(&Uci, "info depth 9 score cp 99 pv d2d4"), 0);
    EXPECT_EQ(Uci.pv_depth, 3);
    // The late answer only reports that the engine has stopped. Its move is thrown away, or it
    // could be played in a position it wasn't meant for.
    EXPECT_EQ(adapter::uci_parse(&Uci, "bestmove d2d4"), adapter::EventStop);
    EXPECT_EQ(Uci.bestmove, adapter::MoveNone);
    EXPECT_EQ(Uci.go_pending, 0);

    // A new search started before the old answer came: only the second answer is live.
    search_started();
    adapter::uci_send_stop(&Uci);
    Uci.search_live = true;
    // This stands for a second search begun with the first still unanswered. The first "bestmove"
    // lowers the count to 1 without an event, and the next one belongs to the live search.
    Uci.go_pending = 2;
    EXPECT_EQ(adapter::uci_parse(&Uci, "bestmove a2a3"), 0);
    EXPECT_EQ(Uci.go_pending, 1);
    EXPECT_EQ(adapter::uci_parse(&Uci, "bestmove e2e4 ponder e7e5"), adapter::EventBestMove);
    EXPECT_EQ(move_text(Uci.bestmove), "e2e4");
}

TEST_F(AdapterUci, BestMoveWithPonderMove) {
    search_started();
    EXPECT_EQ(adapter::uci_parse(&Uci, "bestmove e2e4 ponder e7e5"), adapter::EventBestMove);
    EXPECT_FALSE(Uci.search_live);
    EXPECT_EQ(move_text(Uci.bestmove), "e2e4");
    adapter::board_t after = Uci.search_board;
    // The ponder move is a reply, so it can be written only on a board where the best move has
    // been made.
    adapter::move_do(&after, Uci.bestmove);
    char text[8];
    ASSERT_TRUE(adapter::move_to_can(Uci.pondermove, &after, text, sizeof(text)));
    EXPECT_STREQ(text, "e7e5");

    search_started();
    // After g1f3 it is Black's turn, so the white move e2e4 can't be the reply.
    adapter::uci_parse(&Uci, "bestmove g1f3 ponder e2e4");
    EXPECT_EQ(Uci.pondermove, adapter::MoveNone) << "an impossible reply is no prediction";
}

TEST_F(AdapterUci, NoMoveFromTheEngineIsNotAnError) {
    // Mated and stalemated engines answer in these forms. The search still ends with the normal
    // event, and a ponder move after no move is dropped.
    for (const char* line : {"bestmove 0000", "bestmove (none)", "bestmove 0000 ponder e7e5"}) {
        search_started();
        EXPECT_EQ(adapter::uci_parse(&Uci, line), adapter::EventBestMove) << line;
        EXPECT_EQ(Uci.bestmove, adapter::MoveNone);
        EXPECT_EQ(Uci.pondermove, adapter::MoveNone);
    }
}

TEST_F(AdapterUci, UnreadableBestMoveIsFatal) {
    search_started();
    // Each death check runs in a child process, so the search started above is still live for the
    // second one.
    EXPECT_DEATH(adapter::uci_parse(&Uci, "bestmove [none]"),
                 "parse_bestmove\\(\\): not a move \"\\[none\\]\"");
    EXPECT_DEATH(adapter::uci_parse(&Uci, "bestmove"), "parse_bestmove\\(\\): missing argument");
}

TEST_F(AdapterUci, ReadyOkAnswersTheLastIsReady) {
    EXPECT_EQ(adapter::uci_parse(&Uci, "readyok"), 0) << "nothing was asked";
    adapter::uci_send_isready(&Uci);
    adapter::uci_send_isready(&Uci);
    EXPECT_EQ(engine_lines(), (std::vector<std::string>{"isready", "isready"}));
    EXPECT_EQ(adapter::uci_parse(&Uci, "readyok"), 0);
    // Two requests are open, so the first "readyok" is only counted. The event comes with the
    // answer to the last one, when the engine has read everything sent before it.
    EXPECT_EQ(adapter::uci_parse(&Uci, "readyok"), adapter::EventReadyOk);
    EXPECT_EQ(adapter::uci_parse(&Uci, "readyok"), 0);
}

TEST_F(AdapterUci, UnknownWordsAreLoggedAndSkipped) {
    EXPECT_EQ(adapter::uci_parse(&Uci, "copyprotection ok"), 0);
    EXPECT_EQ(adapter::uci_parse(&Uci, ""), 0);
    adapter::uci_parse(&Uci, "id nickname fake");
    search_started();
    // An unknown word counts only where a keyword could stand.
    adapter::uci_parse(&Uci, "info wobble 3 depth 2 score cp 5 pv e2e4");
    // The score was read although an unknown word came earlier in the line, so one extension
    // doesn't cost the rest.
    EXPECT_EQ(Uci.pv_score, 5);
    auto log = log_lines();
    EXPECT_TRUE(contains(log, "KORBIDEX unknown option \"nickname\" for command \"id\""));
    EXPECT_TRUE(contains(log, "KORBIDEX unknown option \"wobble\" for command \"info\""));
}

TEST_F(AdapterUci, NewGameOnlyForNewerProtocolVersions) {
    adapter::uci_send_ucinewgame(&Uci);
    EXPECT_EQ(engine_lines(), std::vector<std::string>{"ucinewgame"});
    adapter::option_set("UCIVersion", "1");
    adapter::uci_send_ucinewgame(&Uci);
    EXPECT_TRUE(engine_lines().empty());
}

TEST_F(AdapterUci, QuitStopsALiveSearch) {
    // With no search running nothing may be sent.
    adapter::uci_quit_stop(&Uci);
    EXPECT_TRUE(engine_lines().empty());
    search_started();
    adapter::uci_quit_stop(&Uci);
    EXPECT_EQ(engine_lines(), std::vector<std::string>{"stop"});
    EXPECT_TRUE(contains(log_lines(), "KORBIDEX STOP SEARCH"));
}

} // namespace
