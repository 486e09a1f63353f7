/*
 * Hands waiting jobs from the pushing threads to one thread, in the order they came and in batches
 * of bounded size.
 */
#include "cloud/storage/WriteQueue.h"

#include <chrono>

namespace velquor::cloud {

// _thread is declared last in the class, so the mutex, condition and queue exist before loop()
// starts using them.
WriteQueue::WriteQueue(BatchRunner run_batch, size_t max_batch)
    : _run_batch(std::move(run_batch)), _max_batch(max_batch), _thread([this] { loop(); }) {}

WriteQueue::~WriteQueue() { stop(); }

void WriteQueue::push(WriteJob job) {
    {
        std::lock_guard lock(_mutex);
        if (!_stopping) {
            _jobs.push_back(std::move(job));
            _wake.notify_one();
            return;
        }
    }
    // Called on the pusher's thread and outside the lock, so a callback that pushes again does not
    // deadlock.
    job.done(false);
}

void WriteQueue::stop() {
    {
        std::lock_guard lock(_mutex);
        if (_stopping && !_thread.joinable()) return;
        _stopping = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
}

void WriteQueue::loop() {
    std::vector<WriteJob> batch;
    for (;;) {
        {
            std::unique_lock lock(_mutex);
            // Wake at least once a second with an empty batch so that the runner can fold in background work.
            _wake.wait_for(lock, std::chrono::seconds(1), [this] { return _stopping || !_jobs.empty(); });
            if (_stopping && _jobs.empty()) return;
            // What exceeds the limit waits for the next turn: five jobs with a limit of two run as
            // 2, 2 and 1.
            while (!_jobs.empty() && batch.size() < _max_batch) {
                batch.push_back(std::move(_jobs.front()));
                _jobs.pop_front();
            }
        }
        _run_batch(batch);
        batch.clear();
    }
}

}  // namespace velquor::cloud
