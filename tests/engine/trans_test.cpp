// SPDX-License-Identifier: GPL-3.0-or-later
// Transposition table: sizing, store/retrieve rules, replacement, dates, fill figure.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/option.h"
#include "engine/trans.h"
#include "engine/value.h"
#include "engine_setup.h"

using namespace engine;

namespace {

class EngineTrans : public ::testing::Test {
  protected:
    void SetUp() override {
        engine_test_setup();
        option_set("Hash", "4");
        trans_init(&tt);
        trans_alloc(&tt);
    }
    void TearDown() override { trans_free(&tt); }

    // Keys that share a cluster (same low bits) but differ in their lock.
    static uint64_t key_in_cluster(uint32_t cluster, uint32_t lock) {
        return (uint64_t(lock) << 32) | cluster;
    }

    trans tt;
};

TEST(EngineTransSize, EntriesFollowHashOption) {
    engine_test_setup();
    struct Case {
        const char* hash;
        uint64_t size;
    };
    const Case cases[] = {
        {"16", 1048579}, {"4", 262147}, {"0", 1048579}, {"3", 1048579}, {"100", 4194307},
    };
    for (const Case& c : cases) {
        option_set("Hash", c.hash);
        trans t;
        trans_init(&t);
        trans_alloc(&t);
        EXPECT_EQ(t.size, c.size) << "Hash " << c.hash;
        EXPECT_EQ(t.mask, c.size - 4) << "Hash " << c.hash;
        trans_free(&t);
        EXPECT_EQ(t.table, nullptr);
    }
    // Beyond the advertised maximum the size is held to 65536 MB instead of wrapping.
    EXPECT_EQ(trans_byte_size(1024), uint64_t(1) << 30);
    EXPECT_EQ(trans_byte_size(65536), uint64_t(1) << 36);
    EXPECT_EQ(trans_byte_size(100000), uint64_t(1) << 36);
}

TEST_F(EngineTrans, EmptyTableMissesAndBoundlessMoveIsKept) {
    int move = 7, min_depth = 7, max_depth = 7, min_value = 7, max_value = 7;
    EXPECT_FALSE(trans_retrieve(&tt, 0x123456789ABCDEF0ULL, &move, &min_depth, &max_depth,
                                &min_value, &max_value));
    EXPECT_EQ(move, 7); // outputs untouched on a miss

    const uint64_t key = 0x0BADF00D12345678ULL;
    trans_store(&tt, key, 1234, -127, -30000, 30000);
    ASSERT_TRUE(trans_retrieve(&tt, key, &move, &min_depth, &max_depth, &min_value, &max_value));
    EXPECT_EQ(move, 1234);
    EXPECT_EQ(min_depth, -128);
    EXPECT_EQ(max_depth, -128);
    EXPECT_EQ(min_value, -30000);
    EXPECT_EQ(max_value, 30000);
}

TEST_F(EngineTrans, DeeperBoundsWinAndEqualDepthOverwrites) {
    const uint64_t key = 0x1111222233334444ULL;
    int move, min_depth, max_depth, min_value, max_value;

    trans_store(&tt, key, 100, 5, 40, 30000);
    trans_store(&tt, key, 200, 3, 90, 30000); // shallower: bound and move kept
    ASSERT_TRUE(trans_retrieve(&tt, key, &move, &min_depth, &max_depth, &min_value, &max_value));
    EXPECT_EQ(min_depth, 5);
    EXPECT_EQ(min_value, 40);
    EXPECT_EQ(move, 100);

    trans_store(&tt, key, 300, 5, 70, 120); // equal depth: replaced; upper bound added
    ASSERT_TRUE(trans_retrieve(&tt, key, &move, &min_depth, &max_depth, &min_value, &max_value));
    EXPECT_EQ(min_value, 70);
    EXPECT_EQ(max_value, 120);
    EXPECT_EQ(max_depth, 5);
    EXPECT_EQ(move, 300);

    trans_store(&tt, key, 0, 9, -30000, 30000); // no move, no bound: items unchanged
    ASSERT_TRUE(trans_retrieve(&tt, key, &move, &min_depth, &max_depth, &min_value, &max_value));
    EXPECT_EQ(move, 300);
    EXPECT_EQ(min_value, 70);
    EXPECT_EQ(max_value, 120);
}

TEST_F(EngineTrans, ReplacesShallowestCurrentEntryThenOldestDate) {
    const uint32_t cluster = 0x100;
    const int depths[4] = {10, 3, 3, 7};
    for (int i = 0; i < 4; i++)
        trans_store(&tt, key_in_cluster(cluster, 1 + i), 10 + i, depths[i], 0, 30000);

    int move, min_depth, max_depth, min_value, max_value;
    trans_store(&tt, key_in_cluster(cluster, 99), 50, 1, 0, 30000);
    EXPECT_FALSE(trans_retrieve(&tt, key_in_cluster(cluster, 2), &move, &min_depth, &max_depth,
                                &min_value, &max_value));
    for (uint32_t lock : {1u, 3u, 4u, 99u})
        EXPECT_TRUE(trans_retrieve(&tt, key_in_cluster(cluster, lock), &move, &min_depth,
                                   &max_depth, &min_value, &max_value))
            << lock;

    // A new date: entries refreshed by a retrieve become current, and the one left
    // old is the victim although it is the deepest.
    trans_inc_date(&tt);
    for (uint32_t lock : {3u, 4u, 99u})
        ASSERT_TRUE(trans_retrieve(&tt, key_in_cluster(cluster, lock), &move, &min_depth,
                                   &max_depth, &min_value, &max_value));
    trans_store(&tt, key_in_cluster(cluster, 77), 60, 0, 0, 30000);
    EXPECT_FALSE(trans_retrieve(&tt, key_in_cluster(cluster, 1), &move, &min_depth, &max_depth,
                                &min_value, &max_value));
    for (uint32_t lock : {3u, 4u, 77u, 99u})
        EXPECT_TRUE(trans_retrieve(&tt, key_in_cluster(cluster, lock), &move, &min_depth,
                                   &max_depth, &min_value, &max_value))
            << lock;
}

TEST_F(EngineTrans, DateWrapsAfterSixteenSearches) {
    const uint32_t cluster = 0x2000;
    for (int i = 0; i < 4; i++)
        trans_store(&tt, key_in_cluster(cluster, 1 + i), 0, 20 - i, 0, 30000);
    for (int i = 0; i < 16; i++) trans_inc_date(&tt);
    EXPECT_EQ(tt.date, 0);
    // All four look current again, so the shallowest (the last) is the victim.
    trans_store(&tt, key_in_cluster(cluster, 50), 0, 1, 0, 30000);
    int move, min_depth, max_depth, min_value, max_value;
    EXPECT_FALSE(trans_retrieve(&tt, key_in_cluster(cluster, 4), &move, &min_depth, &max_depth,
                                &min_value, &max_value));
    EXPECT_TRUE(trans_retrieve(&tt, key_in_cluster(cluster, 1), &move, &min_depth, &max_depth,
                               &min_value, &max_value));
}

TEST_F(EngineTrans, UsedCountsOnlyClaimsUnderTheCurrentDate) {
    // Right after a clear every entry carries the table's date: no claim counts.
    EXPECT_FALSE(trans_store(&tt, 0x1000000010ULL, 1, 1, 0, 30000));

    trans_inc_date(&tt);
    EXPECT_TRUE(trans_store(&tt, 0x2000000020ULL, 1, 1, 0, 30000));  // claims an old entry
    EXPECT_FALSE(trans_store(&tt, 0x2000000020ULL, 2, 2, 0, 30000)); // same entry, already current
    EXPECT_TRUE(trans_store(&tt, 0x1000000010ULL, 1, 2, 0, 30000));  // refresh of an old one

    trans_clear(&tt);
    EXPECT_EQ(tt.date, 0);
    int move, min_depth, max_depth, min_value, max_value;
    EXPECT_FALSE(trans_retrieve(&tt, 0x2000000020ULL, &move, &min_depth, &max_depth, &min_value,
                                &max_value));
}

TEST_F(EngineTrans, MateScoresSurviveAChangeOfHeight) {
    // A mate found 3 plies below a node at height 4 is stored relative to the node and
    // read back as the same distance from a node at height 8.
    struct Case {
        int value, store_height, read_height, expected;
    };
    const Case cases[] = {
        {30000 - 7, 4, 8, 30000 - 11},
        {-(30000 - 7), 4, 8, -(30000 - 11)},
        {250, 4, 8, 250},
        {-29744, 2, 9, -29744},
    };
    uint32_t lock = 1;
    for (const Case& c : cases) {
        const uint64_t key = key_in_cluster(0x40 * lock, lock);
        trans_store(&tt, key, 0, 6, value_to_trans(c.value, c.store_height), 30000);
        int move, min_depth, max_depth, min_value, max_value;
        ASSERT_TRUE(
            trans_retrieve(&tt, key, &move, &min_depth, &max_depth, &min_value, &max_value));
        EXPECT_EQ(value_from_trans(min_value, c.read_height), c.expected) << c.value;
        lock++;
    }
}

TEST_F(EngineTrans, FillReportCountsTheCurrentSearchOnly) {
    trans_inc_date(&tt);
    int64_t used = 0;
    engine_capture_begin();
    trans_stats(&tt, used);
    EXPECT_EQ(engine_capture_end(), "info hashfull 0\n");

    // 1000 positions in 1000 different clusters: 1000 / 262147 entries.
    for (uint32_t i = 0; i < 1000; i++)
        used += trans_store(&tt, key_in_cluster(i * 8, i + 1), 0, 1, 0, 30000);
    engine_capture_begin();
    trans_stats(&tt, used);
    EXPECT_EQ(engine_capture_end(), "info hashfull 4\n");

    // Four positions for every cluster start claim every entry, the last three too.
    for (int round = 0; round < 2; round++)
        for (uint32_t c = 0; c <= tt.mask; c++)
            for (uint32_t lock = 1; lock <= 4; lock++)
                used += trans_store(&tt, key_in_cluster(c, 0x10000 * lock + c), 0, 2, 0, 30000);
    EXPECT_EQ(used, static_cast<int64_t>(tt.size));
    engine_capture_begin();
    trans_stats(&tt, used);
    EXPECT_EQ(engine_capture_end(), "info hashfull 1000\n");

    // Threads that claim the same entry at once may both count it: the figure stops at 1000.
    engine_capture_begin();
    trans_stats(&tt, used + 5000);
    EXPECT_EQ(engine_capture_end(), "info hashfull 1000\n");
}

} // namespace
