#pragma once

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

namespace zarnu::test {

// Makes folder the working directory while it lives, as the jukebox is
// started from the folder of its configuration; goes back afterwards.
class WorkingDirectory {
  public:
    explicit WorkingDirectory(const std::string& folder) {
        char buffer[4096];
        previous_ = getcwd(buffer, sizeof buffer) ? buffer : "";
        EXPECT_EQ(chdir(folder.c_str()), 0);
    }
    ~WorkingDirectory() {
        if (!previous_.empty()) {
            EXPECT_EQ(chdir(previous_.c_str()), 0);
        }
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  private:
    std::string previous_;
};

} // namespace zarnu::test
