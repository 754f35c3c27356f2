// A program left running while a test drives it, ended when the object
// goes if it has not ended by itself.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace foodweb::testing {

class BackgroundProgram {
public:
    // Starts the program in `directory`, standard input empty, standard
    // output into `outputFile`. running() tells whether it started.
    BackgroundProgram(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                      const std::filesystem::path& outputFile);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    bool started() const { return process_ > 0; }
    pid_t processId() const { return process_; }

    // The exit status once the program has ended, nullopt if it is still
    // running after the timeout; -1 when it was killed by a signal.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);

private:
    pid_t process_ = -1;
    std::optional<int> exitStatus_;
};

}  // namespace foodweb::testing
