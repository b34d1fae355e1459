/*
 * Makes a uniquely named directory with mkdtemp, joins the names its methods are given to that
 * path, and deletes the tree in the destructor.
 */
#include "fakes/temp_folder.hpp"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace zv::test {

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp overwrites the six X's in place, so it needs a writable buffer ending in a NUL.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempFolder::~TempFolder() {
    // The error_code overloads report failure without throwing, which would end the program from a
    // destructor.
    std::error_code ec;
    // A test may have taken the owner's rights away to make the folder unwritable.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

bool TempFolder::exists(const std::string& name) const {
    std::error_code ec;
    // symlink_status does not follow links, so a broken link still counts as existing.
    return fs::exists(fs::symlink_status(path_ / name, ec));
}

std::string TempFolder::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void TempFolder::write(const std::string& name, const std::string& bytes) const {
    fs::path p = path_ / name;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace zv::test
