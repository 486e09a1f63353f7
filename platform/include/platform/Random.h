#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

// The one random generator of a game: xoshiro256** seeded through splitmix64. The algorithm is our
// own rather than a std:: distribution so that a seeded run replays bit for bit under libstdc++ and
// under Emscripten's libc++.
class Random {
public:
    explicit Random(std::optional<uint64_t> seed);  // nullopt: seeded from OS entropy

    bool is_seeded() const { return _seeded; }

    // Everything the next draws depend on, so that a run kept on disk continues with the very numbers
    // it would have drawn.
    struct State {
        std::array<uint64_t, 4> words{};
        uint64_t reseeds = 0;
        bool seeded = false;
    };
    State state() const { return {_state, _reseeds, _seeded}; }
    // False, and nothing changed, for the all-zero words (the generator would draw zeros for ever).
    bool set_state(const State& s);

    // Reseed from the clock. A fixed seed turns this into a no-op so that seeded runs replay.
    // Unseeded, the clock and a counter are mixed into the state rather than replacing it, so two
    // reseeds within one clock tick still lead to different numbers.
    void randomize();

    // A run every player plays alike (the daily challenge): the state restarts from seed and reseeds
    // become no-ops until the run ends. nullopt ends it: a generator seeded at start stays seeded.
    void set_run_seed(std::optional<uint64_t> seed);

    uint64_t next_u64();
    double randf();                               // uniform real in [0, 1), 53 bits
    double uniform(double a, double b);           // uniform real in [a, b)
    int64_t trunc_uniform(double a, double b);    // uniform real in [a, b), fraction dropped toward zero
    int64_t int_inclusive(int64_t a, int64_t b);  // whole number in [a, b], unbiased

    template <class T>
    void shuffle(std::vector<T>& v) {
        for (size_t i = v.size(); i > 1; --i) {
            size_t j = static_cast<size_t>(below(i));
            using std::swap;
            swap(v[i - 1], v[j]);
        }
    }

private:
    void seed_state(uint64_t seed);
    uint64_t below(uint64_t n);  // uniform in [0, n), n > 0

    std::array<uint64_t, 4> _state{};
    uint64_t _reseeds = 0;
    bool _seeded = false;
    bool _seeded_at_start = false;
};

}  // namespace platform
