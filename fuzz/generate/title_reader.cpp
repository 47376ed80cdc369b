// Writes the seeds of the title reader's fuzz target into the folder named
// on the command line: a short tagged file of each format the readers know,
// made by the fixture generator, and the damaged copies the bad-input tests
// read.
#include "fixtures/Damaged.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::filesystem::create_directories(folder);
    const auto good = zarnu::fixtures::GoodTitleFiles((folder / ".scratch").string());
    std::filesystem::remove_all(folder / ".scratch");
    if (good.empty()) {
        std::fprintf(stderr, "an encoder failed\n");
        return 1;
    }
    auto files = zarnu::fixtures::DamagedTitleFiles(good);
    files.insert(files.end(), good.begin(), good.end());
    for (const auto& file : files) {
        std::ofstream out(folder / file.name, std::ios::binary | std::ios::trunc);
        out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
        if (!out)
            return 1;
    }
    std::printf("%zu seeds in %s\n", files.size(), folder.c_str());
    return 0;
}
