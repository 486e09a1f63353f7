#pragma once
// Where a request's time goes, phase by phase, for the benchmarks (bench/cloud/flush_tail.sh): off unless
// the server is started with VELQUOR_CLOUD_PHASES=1 in its environment, and then printed to stderr as the
// server stops. Each phase is a histogram of relaxed counters, so timing costs a clock read and an add.
#include <cstdint>
#include <ostream>

namespace velquor::cloud::phases {

enum Phase : int {
    Queued,    // the request's bytes in the kernel's socket buffer until a request thread reads them
    Read,      // its first bytes read until the whole request is parsed
    Handler,   // the handler's own work on the request thread
    Answer,    // parsed until the answer is handed back (for a write: the queue, the commit, the flush)
    ToThread,  // the answer handed back until its connection's thread takes it up
    Write,     // the answer's write until it completes
    Client,    // the answer written until the next request on the connection arrives (the client's own time)
    Total,     // arrival until the answer is written: what the client should see, less the loopback
    COUNT
};

bool enabled();
int64_t now_ns();  // the steady clock
void add(Phase phase, int64_t ns);
void print(std::ostream& out);

}  // namespace velquor::cloud::phases
