/*
 * Collects the bytes written into a named pipe and hands them out as whole lines: open() makes or
 * adopts the pipe, and takeLines() drains it and keeps an unfinished last line in partial_ for the
 * next call.
 */
#include "control_fifo.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace hayes {

ControlFifo::~ControlFifo() {
    if (fd_ >= 0) ::close(fd_);
    if (made_) ::unlink(path_.c_str());
}

bool ControlFifo::open(const std::string& path, std::string& error) {
    path_ = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (::mkfifo(path.c_str(), 0600) != 0) {
            error = "cannot make " + path + ": " + std::strerror(errno);
            return false;
        }
        made_ = true;
    } else if (!S_ISFIFO(st.st_mode)) {
        error = path + " exists and is not a FIFO";
        return false;
    }
    // O_NONBLOCK is what ends the read loop in takeLines(): on an empty pipe read() returns -1
    // instead of waiting for more.
    fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) error = "cannot open " + path + ": " + std::strerror(errno);
    return fd_ >= 0;
}

std::vector<std::string> ControlFifo::takeLines() {
    char buf[512];
    ssize_t n;
    while ((n = ::read(fd_, buf, sizeof buf)) > 0) partial_.append(buf, static_cast<std::size_t>(n));
    std::vector<std::string> lines;
    std::size_t end;
    while ((end = partial_.find('\n')) != std::string::npos) {
        std::string line = partial_.substr(0, end);
        partial_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines are dropped here, so "call 3\r\n\r\n" comes out as the single line "call 3".
        if (!line.empty()) lines.push_back(std::move(line));
    }
    if (partial_.size() > LineLimit) partial_.clear();  // no end in sight: not a control line
    return lines;
}

}  // namespace hayes
