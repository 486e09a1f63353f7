#pragma once
// velquor-cloud as one object: the storage, the crypto, the APIs and the HTTP front, started and
// stopped together. main() and the tests both create one.
#include <memory>

#include "cloud/Settings.h"

namespace velquor::cloud {

class CloudServer {
public:
    explicit CloudServer(Settings settings);
    ~CloudServer();
    CloudServer(const CloudServer&) = delete;
    CloudServer& operator=(const CloudServer&) = delete;

    // Opens the data directory (creating keys on first start) and starts listening. Throws with a
    // readable message when something is wrong with the settings, the folder or the port.
    void start();
    uint16_t port() const;
    // Finishes the requests in flight, commits every queued write, then closes the database.
    void stop();

    const Settings& settings() const;

private:
    struct Parts;
    std::unique_ptr<Parts> _parts;
};

}  // namespace velquor::cloud
