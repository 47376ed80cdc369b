#pragma once

// Tests of what permission bits forbid. Root passes every such check, and CI
// runs as root, so there the test runs again, whole, in a fresh process of
// the same program as the user "nobody".

namespace zarnu::test {

// As root: runs the current test in a new process of this program, started as
// the user "nobody" before any of its threads, reports a failure when it does
// not pass there, and returns true; the caller then ends its test. Otherwise
// returns false and the test goes on in this process.
bool RanAsUnprivilegedUser();

} // namespace zarnu::test

// The first statement of a test that needs to be refused what its permissions forbid.
#define ZARNU_RUN_UNPRIVILEGED()                                                                   \
    if (::zarnu::test::RanAsUnprivilegedUser())                                                    \
    return
