#pragma once

// Whether the tests run under ThreadSanitizer (-DZADOVAZI_SANITIZE=thread), and why
// some of them skip themselves there.
//
// The sanitizer's runtime keeps a thread of its own in every process, its signals
// not blocked. A signal sent to a process (kill, a resize's SIGWINCH) may be given
// to that thread, and the sanitizer, which runs a handler only when the thread that
// took the signal next calls into it, never runs the program's: the program on the
// pseudo-terminal then waits on, unaware of the signal, until the test gives up. The
// handlers are the same code in the plain and the AddressSanitizer builds, where
// these tests run.

namespace zv::test {

#if defined(__SANITIZE_THREAD__)
inline constexpr bool UnderThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool UnderThreadSanitizer = true;
#else
inline constexpr bool UnderThreadSanitizer = false;
#endif
#else
inline constexpr bool UnderThreadSanitizer = false;
#endif

inline constexpr const char* SignalLostUnderThreadSanitizer =
    "under ThreadSanitizer a signal sent to the process may be taken by the sanitizer's own thread and never "
    "reach the program's handler (tests/fakes/thread_sanitizer.hpp)";

}  // namespace zv::test
