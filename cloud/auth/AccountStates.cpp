/*
 * Tells whether a token's account is active, revoked, disabled or deleted, from a sharded
 * in-memory map backed by the storage. A check copies the entry under the shard's lock, reads the
 * storage without holding it when the entry is absent or stale, and merges the result under the
 * lock again. The changed and deleted calls write to the same entries and may run between those
 * two locks.
 */
#include "cloud/auth/AccountStates.h"

#include <functional>

#include "cloud/Clock.h"

namespace velquor::cloud {

namespace {
constexpr size_t MAX_PER_SHARD = 65536;
}

AccountStates::Shard& AccountStates::shard(const std::string& uid) { return _shards[std::hash<std::string>{}(uid) % _shards.size()]; }

AccountState AccountStates::check(const std::string& uid, int64_t token_version) {
    auto& s = shard(uid);
    int64_t now = now_ms();
    Entry e;
    bool known = false;
    {
        std::lock_guard lock(s.mutex);
        auto it = s.entries.find(uid);
        // A deleted entry needs no reload whatever its age, since deletion is final.
        if (it != s.entries.end() && (it->second.deleted || now - it->second.loaded_ms < RELOAD_AFTER_MS)) {
            e = it->second;
            known = true;
        }
    }
    if (!known) {
        auto user = _storage.user_by_id(uid);
        std::lock_guard lock(s.mutex);
        // Forgetting a full shard costs only reads: each account is loaded again at its next
        // check.
        if (s.entries.size() >= MAX_PER_SHARD) s.entries.clear();
        auto& slot = s.entries[uid];
        // A write may have raised the version while this read ran: versions only grow, deletion is for good.
        slot.token_version = std::max(slot.token_version, user ? user->token_version : 0);
        slot.disabled = user && user->disabled;
        slot.deleted = slot.deleted || !user;
        slot.loaded_ms = now;
        e = slot;
    }
    if (e.deleted) return AccountState::Deleted;
    // Revocation is reported ahead of disabling: with version 5 stored, a token of version 4 is
    // Revoked even on a disabled account.
    if (token_version < e.token_version) return AccountState::Revoked;
    if (e.disabled) return AccountState::Disabled;
    return AccountState::Active;
}

void AccountStates::changed(const UserRecord& user) {
    auto& s = shard(user.uid);
    std::lock_guard lock(s.mutex);
    auto& slot = s.entries[user.uid];
    slot.token_version = std::max(slot.token_version, user.token_version);
    slot.disabled = user.disabled;
    slot.loaded_ms = now_ms();
}

void AccountStates::deleted(const std::string& uid) {
    auto& s = shard(uid);
    std::lock_guard lock(s.mutex);
    auto& slot = s.entries[uid];
    slot.deleted = true;
    slot.loaded_ms = now_ms();
}

}  // namespace velquor::cloud
