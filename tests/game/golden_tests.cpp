// Whole seeded runs pinned by their transcripts: every command replayed, every answer compared. A diff
// here is a change of behaviour somewhere in a run; if it is intended, regenerate the transcript with
// tests/golden/make_transcript.py and read the diff before committing it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "GameFixture.h"

namespace {

class Golden : public testing_support::GameFixture {};

TEST_F(Golden, SeededRunReplaysItsTranscriptAnswerForAnswer) {
    const std::filesystem::path file = std::filesystem::path(VELQUOR_GOLDEN_DIR) / "run-seed-7.transcript";
    std::ifstream in(file);
    ASSERT_TRUE(in) << "missing " << file;
    start_in_city = false;
    start(7);
    std::string line, sent;
    int number = 0, compared = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.rfind("> ", 0) == 0) {
            sent = line.substr(2);
        } else if (line.rfind("< ", 0) == 0) {
            ASSERT_FALSE(sent.empty()) << file << ":" << number << ": an answer without a command";
            const std::string answer = driver->handle_line(sent);
            // Stop at the first difference: everything after it follows from it.
            ASSERT_EQ(answer, line.substr(2)) << file << ":" << number << " after " << sent;
            sent.clear();
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
