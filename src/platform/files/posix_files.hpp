#pragma once
// The files service on the real file system, and the error codes its failures give.
#include <map>
#include <memory>
#include <string>

#include "platform/files/files.hpp"

namespace zv {

// Files on the real file system, names relative to the current directory.
class PosixFiles : public Files {
public:
    // How long an append opened with openAppend waits at close for another copy of
    // the program (its purge or append) or another program to let go of the log.
    static constexpr double AppendLockWait = 10;

    explicit PosixFiles(double appendLockWait = AppendLockWait);
    ~PosixFiles() override;
    using Files::openInput;
    FileHandle openInput(const std::string& name, LineEnds ends) override;
    FileHandle openOutput(const std::string& name) override;
    FileHandle openAppend(const std::string& name) override;
    std::string readLine(FileHandle h) override;
    bool readPart(FileHandle h, std::string& part, std::size_t most) override;
    bool atEnd(FileHandle h) override;
    void writeLine(FileHandle h, const std::string& text) override;
    void write(FileHandle h, std::string_view text) override;
    void close(FileHandle h) override;
    void abandon(FileHandle h) override;
    void closeAll() override;
    void remove(const std::string& name) override;
    void rename(const std::string& from, const std::string& to) override;
    std::optional<FileStamp> stamp(const std::string& name) override;
    FileStamp stampOf(FileHandle h) override;
    FileHandle openReplacement(const std::string& name) override;
    void commitReplacement(FileHandle h) override;
    std::string_view readBlock(FileHandle h) override;
    std::optional<FileHandle> createNew(const std::string& name) override;
    void keepOwnerAndMode(FileHandle from, FileHandle to) override;
    bool lockForChange(FileHandle h, double waitSeconds) override;
    bool appendNow(const std::string& name, const std::vector<std::string>& lines) override;
    FileStatus statusOf(FileHandle h) override;
    FileStatus statusAt(const std::string& name) override;

    struct Open;

private:
    FileHandle add(std::unique_ptr<Open> f);
    Open& get(FileHandle h);
    void forget(FileHandle h);
    std::map<FileHandle, std::unique_ptr<Open>> open_;
    double appendLockWait_;
    FileHandle next_ = 1;
    FileHandle lastHandle_ = 0;
    Open* lastOpen_ = nullptr;
};

// The program's error code for an errno value met on the named file.
int errorCodeFor(int errnoValue, const std::string& name);

}  // namespace zv
