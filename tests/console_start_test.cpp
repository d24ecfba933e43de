// SPDX-License-Identifier: GPL-3.0-or-later
// The console's start-up commands from the command line, and "Thinking..."
// after a user move at the console.
#include "console_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace console_test;

TEST(ConsoleStart, StartUpCommandsInOrder) {
    struct Case {
        Lines args;
        Lines sent; // the adapter's first lines from the front end
    };
    const std::vector<Case> cases = {
        {{"-q"}, {}},
        {{"-q", "--easy"}, {"easy"}},
        {{"-q", "--memory", "32"}, {"memory 32"}},
        {{"-q", "--memory=0"}, {}},
        {{"-q", "-M", "-5"}, {}},
        {{"-q", "--post"}, {"post"}},
        {{"-q", "post"}, {}},
        {{"-q", "--manual"}, {"force"}},
        {{"-q", "--manual", "--post", "-M", "8", "--easy"}, {"easy", "memory 8", "post", "force"}},
    };
    for (const Case& k : cases) {
        std::string name;
        for (const std::string& a : k.args) name += " " + a;
        SCOPED_TRACE("arguments:" + name);
        Console c(k.args);
        c.sync();
        EXPECT_EQ(c.received(), k.sent);
    }
}

// "Thinking..." once after each user move, not in manual mode (from the
// command line or from "force").
TEST(ConsoleStart, ThinkingOnlyWhenTheComputerReplies) {
    auto thinking = [](const Lines& lines) {
        int n = 0;
        for (const std::string& l : lines) n += l == "Thinking...";
        return n;
    };
    {
        Console c;
        c.run("depth 1");
        c.send("e4");
        EXPECT_EQ(thinking(c.until("My move is : ")), 1);
        EXPECT_EQ(thinking(c.sync()), 0);
        c.run("force");
        EXPECT_EQ(thinking(c.run("d4")), 0);
    }
    {
        Console c({"-q", "--manual"});
        EXPECT_EQ(thinking(c.run("e4")), 0);
        EXPECT_EQ(thinking(c.run("e5")), 0);
        // In manual mode the prompt follows the side to move at once.
        c.send("Nf3");
        ASSERT_TRUE(c.process().read_until("2. Nf3"));
        c.process().close_input();
        const Lines rest = c.process().read_all();
        ASSERT_FALSE(rest.empty());
        EXPECT_EQ(rest.back(), "Black (2) : ");
    }
}
