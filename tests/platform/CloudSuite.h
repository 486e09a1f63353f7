#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "CloudPeers.h"

// A suite whose tests share one velquor-cloud: started before its first test, stopped after its last.
class CloudSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new CloudServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(server->ok()) << server->log(); }

    // An address no other test or test process uses.
    static std::string fresh_email(const std::string& who) {
        static int n = 0;
        return who + std::to_string(++n) + "." + std::to_string(::getpid()) + "@example.com";
    }

    static inline CloudServer* server = nullptr;
};
