/*
 * Makes pseudo-random numbers from four 64-bit words of state, which splitmix64 fills from a
 * single seed and next_u64 steps; the other draws are built on next_u64. With a fixed seed the
 * same calls in the same order give the same numbers; without one the seed comes from
 * random_device and the clocks. While _seeded is set, randomize does nothing, so a seeded run
 * stays repeatable.
 */
#include <platform/Random.h>

#include <cassert>
#include <chrono>
#include <cmath>
#include <random>

namespace platform {

namespace {

uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t clock_bits() {
    auto mono = std::chrono::steady_clock::now().time_since_epoch();
    auto wall = std::chrono::system_clock::now().time_since_epoch();
    auto ns = [](auto d) { return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()); };
    return ns(mono) ^ rotl(ns(wall), 32);
}

uint64_t entropy_seed() {
    std::random_device device;
    uint64_t seed = (static_cast<uint64_t>(device()) << 32) ^ device();
    // Some platforms' random_device is weak or deterministic; the clock keeps two starts apart.
    return seed ^ clock_bits();
}

}  // namespace

Random::Random(std::optional<uint64_t> seed) : _seeded(seed.has_value()), _seeded_at_start(seed.has_value()) {
    seed_state(seed ? *seed : entropy_seed());
}

// Without a seed the state stays as it is; only the permission to randomize goes back to what the
// constructor set.
void Random::set_run_seed(std::optional<uint64_t> seed) {
    if (seed) {
        seed_state(*seed);
        _seeded = true;
    } else {
        _seeded = _seeded_at_start;
    }
}

void Random::seed_state(uint64_t seed) {
    for (auto& word : _state) word = splitmix64(seed);
}

// An all-zero state is refused before anything is changed, since next_u64 would then return 0 for
// ever.
bool Random::set_state(const State& s) {
    if ((s.words[0] | s.words[1] | s.words[2] | s.words[3]) == 0) return false;
    _state = s.words;
    _reseeds = s.reseeds;
    _seeded = s.seeded;
    return true;
}

void Random::randomize() {
    if (_seeded) return;
    // Counting _reseeds makes two calls within one clock tick mix in different values.
    uint64_t x = clock_bits() ^ (++_reseeds * 0xD1B54A32D192ED03ULL);
    for (auto& word : _state) word ^= splitmix64(x);
    // The all-zero state is the generator's one fixed point.
    if ((_state[0] | _state[1] | _state[2] | _state[3]) == 0) _state[0] = 1;
}

uint64_t Random::next_u64() {
    const uint64_t result = rotl(_state[1] * 5, 7) * 9;
    const uint64_t t = _state[1] << 17;
    _state[2] ^= _state[0];
    _state[3] ^= _state[1];
    _state[1] ^= _state[2];
    _state[0] ^= _state[3];
    _state[2] ^= t;
    _state[3] = rotl(_state[3], 45);
    return result;
}

// The top 53 bits fill a double exactly, so the result is at least 0 and below 1.
double Random::randf() { return static_cast<double>(next_u64() >> 11) * 0x1.0p-53; }

double Random::uniform(double a, double b) {
    double r = a + (b - a) * randf();
    // Rounding can land exactly on b; the draw is half-open, and a truncated draw in [1, 5) must
    // never give 5.
    if (b > a && r >= b) r = std::nextafter(b, a);
    return r;
}

int64_t Random::trunc_uniform(double a, double b) { return static_cast<int64_t>(uniform(a, b)); }

// n must not be 0. The threshold is 2^64 mod n: for n = 10 it is 6, so draws 0 to 5 are thrown
// away.
uint64_t Random::below(uint64_t n) {
    // Rejection of the short top slice of the 64-bit range keeps every residue equally likely.
    const uint64_t threshold = (0 - n) % n;
    for (;;) {
        uint64_t r = next_u64();
        if (r >= threshold) return r % n;
    }
}

int64_t Random::int_inclusive(int64_t a, int64_t b) {
    assert(a <= b && "int_inclusive needs a <= b");
    if (b < a) return a;
    const uint64_t span = static_cast<uint64_t>(b) - static_cast<uint64_t>(a);
    // Over the full int64 range span + 1 would wrap to 0, which below cannot take.
    const uint64_t offset = span == UINT64_MAX ? next_u64() : below(span + 1);
    return static_cast<int64_t>(static_cast<uint64_t>(a) + offset);
}

}  // namespace platform
