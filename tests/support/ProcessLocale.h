#pragma once

// The number texts must read the same in every locale. The Qt application
// sets the C library's locale from the environment, so the tests set it
// themselves, for one scope.

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace zarnu::test {

// C, then German (decimal comma) and Turkish (dotless i, which breaks case
// folding by the C library). scripts/install-deps.sh generates both.
inline constexpr const char* kLocales[] = {"C", "de_DE.UTF-8", "tr_TR.UTF-8"};

// Sets the process's locale (LC_ALL) and restores the previous one at the end
// of the scope. A locale that is not generated fails the test.
class ProcessLocale {
  public:
    explicit ProcessLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
        active_ = std::setlocale(LC_ALL, name) != nullptr;
        if (!active_)
            ADD_FAILURE() << "locale " << name << " is missing (scripts/install-deps.sh makes it)";
    }
    ~ProcessLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;

    bool Active() const { return active_; }

  private:
    std::string previous_;
    bool active_ = false;
};

} // namespace zarnu::test
