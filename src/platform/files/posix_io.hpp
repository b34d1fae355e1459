#pragma once
// The system calls beneath the files service, shared by its parts: a failure
// raised with the program's code, opening a regular file without waiting, writing
// and reading at a place until all is done, and a file's lock.
#include <sys/types.h>

#include <string>
#include <string_view>

namespace zv::posix {

// Raises the failure errno `e` met on the named file, with the program's code.
[[noreturn]] void fail(int e, const std::string& name);

// Refuses (64) a name no file can have.
void checkName(const std::string& name);

// Opens without waiting (a FIFO would block until someone writes to it) and
// refuses anything but a regular file (75).
int openFd(const std::string& name, int flags);

// 0, or the errno of a write that failed. `at` < 0: at the descriptor's place.
int writeAll(int fd, std::string_view bytes, off_t at = -1);

// Up to `bytes` bytes from `at` into `into`; fewer at the file's end.
std::size_t readAt(int fd, const std::string& name, char* into, std::size_t bytes, off_t at);

// Flushes the file to the disk; a file system that cannot (EINVAL, EROFS) has
// nothing to flush. 0, or the errno.
int flushToDisk(int fd);

// Takes the file's exclusive flock, trying every 10 ms for up to `waitSeconds`
// (0: once). False while another holds it. A file system without flocks is taken
// as locked: nobody can lock it there.
bool lockFile(int fd, double waitSeconds);
void unlockFile(int fd);

}  // namespace zv::posix
