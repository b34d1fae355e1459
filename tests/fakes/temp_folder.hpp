#pragma once
// A fresh temporary folder for a test, removed with everything in it at the end.
#include <filesystem>
#include <string>

namespace zv::test {

class TempFolder {
public:
    // The folder's name starts with the prefix, in the system's temporary folder.
    explicit TempFolder(const std::string& prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    bool exists(const std::string& name) const;
    // Whole contents of a file in the folder ("" when missing).
    std::string read(const std::string& name) const;
    // Writes the bytes as they are (creating folders on the way).
    void write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

}  // namespace zv::test
