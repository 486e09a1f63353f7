#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Json.h"

namespace game {

// The run in progress as kept in the data directory: one header line naming the format, its version,
// the length and a checksum of what follows, then the run as one JSON object. The checksum catches a
// file cut short or damaged on disk; it is no secret, so every value is still checked as it is read.
inline constexpr std::string_view RUN_FILE = "run.json";
inline constexpr int RUN_FORMAT_VERSION = 1;
// A kept run is a few kilobytes; anything much larger is not one of ours.
inline constexpr size_t MAX_RUN_FILE_BYTES = 1024 * 1024;

struct UnsealedRun {
    std::optional<platform::Json> run;  // an object, when the envelope is whole
    std::string problem;                // else why not, for the console line
};
// The envelope of any file the game keeps this way, named by its kind ("velquor-run").
std::string seal_kept(std::string_view kind, int version, const platform::Json& object);
UnsealedRun unseal_kept(std::string_view kind, int version, std::string_view text);

inline std::string seal_run(const platform::Json& run) { return seal_kept("velquor-run", RUN_FORMAT_VERSION, run); }
inline UnsealedRun unseal_run(std::string_view text) { return unseal_kept("velquor-run", RUN_FORMAT_VERSION, text); }

// A screen that holds a piece of the run in progress (a sender's countdown, the inbox's messages, an
// attack under way) writes it when the run is kept and reads it back when a kept run is resumed. The
// run model decides when, and writes the file; members of the group "run_part", keyed by their path.
struct RunPart {
    virtual ~RunPart() = default;
    virtual platform::Json save_run() const = 0;
    // Reads what save_run wrote. False, with nothing changed, when it is not something this part could
    // have written; with apply false it only checks.
    virtual bool load_run(const platform::Json& part, bool apply) = 0;
};

// Checked reads of a kept run's values: nothing when the value is missing, of another type or out of
// range. Money and counts are bounded well inside int64, so no later sum of them can overflow.
namespace kept {
inline constexpr int64_t MONEY_LIMIT = 1'000'000'000'000'000;  // $10^15
inline constexpr size_t TEXT_LIMIT = 4096;
std::optional<int64_t> integer(const platform::Json& object, std::string_view key, int64_t low, int64_t high);
std::optional<int64_t> money(const platform::Json& object, std::string_view key);
std::optional<double> real(const platform::Json& object, std::string_view key, double low, double high);
std::optional<bool> flag(const platform::Json& object, std::string_view key);
std::optional<std::string> text(const platform::Json& object, std::string_view key, size_t limit = TEXT_LIMIT);
// A list of texts, at most `count` of them.
std::optional<std::vector<std::string>> texts(const platform::Json& object, std::string_view key, size_t count);
}  // namespace kept

}  // namespace game
