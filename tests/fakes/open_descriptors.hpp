#pragma once
// How many descriptors this test program holds open: a routine that leaves a file
// open shows as one more after it than before.
#include <filesystem>
#include <iterator>

namespace zv::test {

inline long openDescriptors() {
    return static_cast<long>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

}  // namespace zv::test
