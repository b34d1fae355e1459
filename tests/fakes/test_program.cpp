/*
 * Makes a new temporary folder the current directory, and goes back before the base class deletes
 * it.
 */
#include "fakes/test_program.hpp"

#include <system_error>

namespace zv::test {

WorkFolder::WorkFolder() : TempFolder("zadovazi-test-") {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path());
}

WorkFolder::~WorkFolder() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
}

}  // namespace zv::test
