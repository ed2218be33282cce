// A test on a private sound server of each kind: the server started before
// the test and stopped after it, in server_.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/pulse_server.h"

namespace sortdemo::audio {

class ServerTest : public ::testing::TestWithParam<ServerKind> {
protected:
    void SetUp() override {
        if (!PulseServer::Installed(GetParam()))
            GTEST_SKIP() << Name(GetParam()) << " is not installed (scripts/ensure-deps.sh test)";
        server_ = std::make_unique<PulseServer>(GetParam());
        ASSERT_TRUE(server_->Up()) << server_->Error();
    }
    std::unique_ptr<PulseServer> server_;
};

}  // namespace sortdemo::audio
