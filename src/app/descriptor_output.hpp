#pragma once
// The watch mode's standard output: a stream buffer over a descriptor that tells a
// failed write as a failed stream (with the system's reason kept), never as the
// end of the program. A write to a pipe whose reader has gone raises SIGPIPE,
// whose default ends the process: that one signal is held back around the write
// and taken away again, so that the events stop and the calls go on. A SIGPIPE
// sent by another process still ends the program as before.
#include <streambuf>
#include <string>

namespace zv {

class DescriptorOutput final : public std::streambuf {
public:
    explicit DescriptorOutput(int fd) : fd_(fd) {}
    // The errno of the write that failed; 0 while every write went through.
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override;

private:
    bool writeAll(const char* bytes, std::size_t count);

    int fd_;
    int error_ = 0;
    std::string pending_;
};

}  // namespace zv
