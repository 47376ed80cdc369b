#pragma once

#include <optional>
#include <string>

namespace zarnu {

// The password database's entry for the user this process runs as.
struct UserAccount {
    std::string name;
    std::string home;
};

// Nothing when the user has no entry; safe to ask from any thread (getpwuid
// hands every thread the same entry).
std::optional<UserAccount> CurrentUserAccount();

} // namespace zarnu
