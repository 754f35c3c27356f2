// A fresh directory for the files one test writes, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace foodweb::test {

// The name joins process id, suite and test, so test processes running side by side keep apart.
// Two objects in one test would share a directory, the second emptying the first's.
class ScratchDirectory {
public:
    ScratchDirectory() {
        // gtest has a current test only while one runs, so construct this inside a test or its
        // fixture.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "foodweb-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name();
        std::replace(name.begin(), name.end(), '/', '_');  // parameterised test names hold '/'
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDirectory() { std::filesystem::remove_all(path_); }
    // A copy's destructor would delete the directory under the original.
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace foodweb::test
