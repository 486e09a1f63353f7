/*
 * Checks that a random generator replays its stream when seeded and leaves it on every reseed when
 * not, and that each kind of draw keeps its range. The generators under the range and shuffle
 * tests have fixed seeds, so their samples repeat from run to run, and the samples are large
 * enough for both ends of a small range to turn up.
 */
#include <platform/Random.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <set>

#include <gtest/gtest.h>

using platform::Random;

namespace {

std::vector<uint64_t> draws(Random& r, int n) {
    std::vector<uint64_t> out;
    for (int i = 0; i < n; ++i) out.push_back(r.next_u64());
    return out;
}

}  // namespace

TEST(Random, TheSameSeedReplaysAndReseedingIsThenANoOp) {
    Random a(42), b(42), other(43);
    EXPECT_TRUE(a.is_seeded());
    b.randomize();
    b.randomize();
    EXPECT_EQ(draws(a, 100), draws(b, 100));
    // By now a has given 100 values, so its second hundred is compared with the first hundred of
    // seed 43.
    EXPECT_NE(draws(a, 100), draws(other, 100));
}

TEST(Random, UnseededReseedsNeverReplay) {
    Random r(std::nullopt);
    EXPECT_FALSE(r.is_seeded());
    // The copy keeps the stream as it stood before the reseed; if randomize() did nothing, both
    // would give the same four values.
    Random copy = r;
    r.randomize();
    EXPECT_NE(draws(r, 4), draws(copy, 4));
    // Reseeds within one clock tick must still move the stream on.
    std::set<std::vector<uint64_t>> seen;
    for (int i = 0; i < 50; ++i) {
        r.randomize();
        seen.insert(draws(r, 2));
    }
    // Equal pairs of draws collapse in the set, so 50 entries mean that no reseed repeated an
    // earlier stream.
    EXPECT_EQ(seen.size(), 50u);
}

TEST(Random, RealDrawsStayInTheirHalfOpenRange) {
    // Scaling a fraction below 1 can still round up to the open end, above all in a range as
    // narrow as 2.5 to 2.5000001.
    const std::pair<double, double> ranges[] = {{0, 1}, {-3, -1}, {2.5, 2.5000001}, {0.8, 1.3}, {-1e9, 1e9}};
    Random r(7);
    for (auto [a, b] : ranges) {
        for (int i = 0; i < 20000; ++i) {
            double x = r.uniform(a, b);
            ASSERT_GE(x, a);
            ASSERT_LT(x, b);
        }
    }
    for (int i = 0; i < 20000; ++i) {
        double x = r.randf();
        ASSERT_GE(x, 0.0);
        ASSERT_LT(x, 1.0);
    }
}

TEST(Random, TruncatedDrawsDropTheFractionTowardZero) {
    struct Case {
        double a, b;
        int64_t lo, hi;
    };
    const Case cases[] = {
        {1, 5, 1, 4},                          // the game's "1 to 4"
        {0, 1, 0, 0},       {-3, -1, -2, -1},  // -2.5 becomes -2: toward zero, not down; -3 itself is almost never drawn
        {-1.5, 1.5, -1, 1}, {10, 10.5, 10, 10},
    };
    Random r(11);
    for (const auto& c : cases) {
        std::set<int64_t> seen;
        for (int i = 0; i < 20000; ++i) seen.insert(r.trunc_uniform(c.a, c.b));
        EXPECT_EQ(*seen.begin(), c.lo) << c.a << ".." << c.b;
        EXPECT_EQ(*seen.rbegin(), c.hi) << c.a << ".." << c.b;
        // With both ends right, this count rules out gaps: -1.5 to 1.5 must give -1, 0 and 1,
        // three values.
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.hi - c.lo + 1)) << c.a << ".." << c.b;
    }
}

TEST(Random, WholeNumbersCoverBothBounds) {
    const std::pair<int64_t, int64_t> ranges[] = {{0, 0}, {-2, 2}, {5, 6}, {0, 99}};
    Random r(3);
    for (auto [a, b] : ranges) {
        std::set<int64_t> seen;
        for (int i = 0; i < 20000; ++i) seen.insert(r.int_inclusive(a, b));
        EXPECT_EQ(*seen.begin(), a);
        EXPECT_EQ(*seen.rbegin(), b);
        EXPECT_EQ(seen.size(), static_cast<size_t>(b - a + 1));
    }
    // The full range holds 2^64 values, a count that wraps to 0 in 64 bits.
    constexpr auto lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
    bool negative = false, positive = false;
    for (int i = 0; i < 100; ++i) {
        int64_t x = r.int_inclusive(lo, hi);
        negative |= x < 0;
        positive |= x > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(Random, ShuffleIsAUniformPermutation) {
    Random r(5);
    std::vector<int> big(200);
    for (int i = 0; i < 200; ++i) big[i] = i;
    std::vector<int> shuffled = big;
    r.shuffle(shuffled);
    EXPECT_NE(shuffled, big);
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, big);

    // Every order of three appears, each about a sixth of the time.
    std::map<std::vector<int>, int> orders;
    for (int i = 0; i < 60000; ++i) {
        std::vector<int> v{1, 2, 3};
        r.shuffle(v);
        ++orders[v];
    }
    EXPECT_EQ(orders.size(), 6u);
    // The standard deviation is about 91, so 500 allows more than five of them.
    for (const auto& [order, n] : orders) EXPECT_NEAR(n, 10000, 500);

    std::vector<int> empty, one{9};
    r.shuffle(empty);
    r.shuffle(one);
    EXPECT_EQ(one, std::vector<int>{9});
}
