/*
 * Looks up the real user ID in the password database and copies name and home, leaving null fields
 * empty.
 */
#include "util/UserAccount.h"

#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace zarnu {

std::optional<UserAccount> CurrentUserAccount() {
    const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 1024);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    // ERANGE means the buffer was too small: 1024 bytes become 2048, then 4096, and so on.
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) ==
           ERANGE)
        buffer.resize(buffer.size() * 2);
    if (error != 0 || found == nullptr)
        return std::nullopt;
    // The entry's strings point into buffer, so they are copied before it goes.
    UserAccount account;
    if (entry.pw_name != nullptr)
        account.name = entry.pw_name;
    if (entry.pw_dir != nullptr)
        account.home = entry.pw_dir;
    return account;
}

} // namespace zarnu
