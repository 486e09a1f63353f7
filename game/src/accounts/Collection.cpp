/*
 * Ties one named document collection to signals and optional per-call callbacks. The calls for
 * adding, reading and updating pass through one helper, which emits the matching signal or the
 * shared error signal and then runs the caller's own callback. The top query goes straight to its
 * callback instead. A life token guards the answers, and replacing it drops those still on their
 * way.
 */
#include "game/accounts/Collection.h"

namespace game {

using platform::CloudResult;
using platform::StoredDocument;

Collection::Collection(platform::DocumentClient& client, std::string name) : _client(client), _name(std::move(name)) {}

Collection::~Collection() = default;

template <class T>
std::function<void(CloudResult<T>)> Collection::_answer(engine::Signal<T>& event, Answered answered) {
    std::weak_ptr<const char> life = _life;
    // The signal is held by reference, which is sound because it is a member and the life check
    // comes before its use.
    return [this, life, &event, answered = std::move(answered)](CloudResult<T> r) {
        if (life.expired()) return;
        if (r.ok())
            event.emit(r.value());
        else
            error.emit(r.error().code, r.error().status, r.error().message);
        // Life is checked again because a signal handler may have closed the collection. The
        // callback gets null on success; an error pointer is valid only during the call.
        if (answered && !life.expired()) answered(r.ok() ? nullptr : &r.error());
    };
}

void Collection::add(const std::string& id, const platform::DocumentFields& fields, Answered answered) {
    _client.add(_name, id, fields, _answer(add_document, std::move(answered)));
}

void Collection::get(const std::string& id, Answered answered) { _client.get(_name, id, _answer(get_document, std::move(answered))); }

void Collection::update(const std::string& id, const platform::DocumentFields& fields, Answered answered) {
    _client.update(_name, id, fields, _answer(update_document, std::move(answered)));
}

// No signal is raised here, even on failure, so done must be set and must look at the result
// itself. After a close it is not called.
void Collection::query_top(const std::string& order_by, int limit, std::function<void(CloudResult<std::vector<StoredDocument>>)> done) {
    std::weak_ptr<const char> life = _life;
    _client.query_top(_name, order_by, limit, [life, done = std::move(done)](CloudResult<std::vector<StoredDocument>> r) {
        if (!life.expired()) done(std::move(r));
    });
}

// Callbacks made earlier hold the old token and fall silent, while calls made after this take the
// new one and work as usual.
void Collection::close() { _life = std::make_shared<const char>(0); }

}  // namespace game
