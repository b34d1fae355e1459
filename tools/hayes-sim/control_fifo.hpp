#pragma once
// The simulator's control FIFO: lines written into it place incoming calls. It is
// held open for reading and writing, so that a writer closing it never ends it.
#include <string>
#include <vector>

namespace hayes {

class ControlFifo {
public:
    ControlFifo() = default;
    ~ControlFifo();
    ControlFifo(const ControlFifo&) = delete;
    ControlFifo& operator=(const ControlFifo&) = delete;

    // Makes the FIFO at path if there is none and opens it; false and a message in
    // error when that fails or path is something else.
    bool open(const std::string& path, std::string& error);
    // The descriptor to poll; -1 when no FIFO is open.
    int fd() const { return fd_; }
    // The complete lines that have arrived.
    std::vector<std::string> takeLines();

private:
    static constexpr std::size_t LineLimit = 4096;

    int fd_ = -1;
    std::string path_;
    bool made_ = false;  // removed again at the end when it was made here
    std::string partial_;
};

}  // namespace hayes
