#pragma once
// What every endpoint that takes an ID token must know of the account behind it: whether it still
// exists, whether it is disabled, and its current token version (raised by a password change or reset).
// Held in memory and loaded once per account, then kept current by the writes that change it, so that a
// revoked token is refused everywhere without a database read per request. Entries are read again after
// a while, so that a change made outside the server (an operator disabling an account) is seen too.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "cloud/storage/Storage.h"

namespace velquor::cloud {

enum class AccountState { Active, Revoked, Disabled, Deleted };

class AccountStates {
public:
    explicit AccountStates(Storage& storage) : _storage(storage) {}

    // The state of the account for a token of `token_version`. Throws when the storage cannot be read.
    AccountState check(const std::string& uid, int64_t token_version);
    // Called inside the write that changes the account, before its commit: a failed commit then errs on
    // the side of refusing.
    void changed(const UserRecord& user);
    void deleted(const std::string& uid);

    static constexpr int64_t RELOAD_AFTER_MS = 30 * 1000;

private:
    struct Entry {
        int64_t token_version = 0;
        bool disabled = false;
        bool deleted = false;
        int64_t loaded_ms = 0;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Entry> entries;
    };
    Shard& shard(const std::string& uid);

    Storage& _storage;
    std::array<Shard, 16> _shards;
};

}  // namespace velquor::cloud
