// zarnu-demo FOLDER: writes a small library of short tagged pieces into FOLDER.

#include "fixtures/Fixtures.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zarnu-demo FOLDER\n");
        return 2;
    }
    const auto paths = zarnu::fixtures::MakeDemoLibrary(argv[1]);
    if (paths.empty()) {
        std::fprintf(stderr, "zarnu-demo: could not write the demo library into %s\n", argv[1]);
        return 1;
    }
    for (const auto& path : paths)
        std::printf("%s\n", path.c_str());
    return 0;
}
