#pragma once
// One writer thread that takes every write waiting at the moment and commits them as one group: a
// durable commit costs one log write whatever the number of writes in it, so acknowledged writes per
// second grow with the load instead of being capped by the disk's commit rate.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "cloud/storage/Storage.h"

namespace velquor::cloud {

struct WriteJob {
    std::function<void(WriteTransaction&)> apply;
    std::function<void(bool committed)> done;
};

class WriteQueue {
public:
    // run_batch gets every job taken together and calls each job's done.
    using BatchRunner = std::function<void(std::vector<WriteJob>&)>;
    WriteQueue(BatchRunner run_batch, size_t max_batch);
    ~WriteQueue();

    void push(WriteJob job);
    // Runs the jobs still queued, then ends the thread. Pushes after this fail at once.
    void stop();

private:
    void loop();

    BatchRunner _run_batch;
    size_t _max_batch;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<WriteJob> _jobs;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace velquor::cloud
