// What the seed writers share: writing one seed file, and the program's entry (one argument, the
// folder; the seeds land in <folder>/<target>).
#pragma once

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace seeds {

inline void write(const std::filesystem::path& folder, const char* target, const char* name, const std::string& bytes) {
    std::filesystem::create_directories(folder / target);
    std::ofstream out(folder / target / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error(std::string("cannot write ") + (folder / target / name).string());
}

// Runs `writeAll(folder)`; 2 on a wrong command line, 1 when a seed cannot be written.
template <class WriteAll>
int run(int argc, char** argv, const char* program, WriteAll writeAll) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    try {
        writeAll(std::filesystem::path(argv[1]));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
        return 1;
    }
    return 0;
}

}  // namespace seeds
