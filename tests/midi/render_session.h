#pragma once

// A host session for render tests: the plug-ins of the build's package can be found, and each
// test has an empty folder of its own for the files it writes, removed after it.

#include "host_session.h"
#include "orvel_host/host.h"

#include <filesystem>
#include <random>
#include <string>

class RenderSession : public orvel_host::testing::HostSession {
protected:
    void SetUp() override {
        HostSession::SetUp();
        orvel_host::add_search_folder(ZOR_EXTERNALS_DIR);
        folder = std::filesystem::temp_directory_path() / ("zor-render-test-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        HostSession::TearDown();
    }

    std::filesystem::path folder;
};
