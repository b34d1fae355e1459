// Fuzz target: the bytes of a lock file, as the lock file reader turns them into the
// PID of the port's holder. Checks that the answer is no PID or one in 1..the
// largest PID, that a smaller largest PID only turns more locks stale, and that a
// PID taken from the input reads back from every form a program writes it in: ten
// characters and a newline, digits alone, digits and more fields, 4 binary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "platform/uucp_lock.hpp"

namespace {

[[noreturn]] void fail(const char* what) { zv::fuzz::fail("uucp_lock_fuzz", what); }

constexpr long PidMaxes[] = {32768, 4194304};

void checkRange(std::string_view bytes) {
    long before = 0;
    for (long pidMax : PidMaxes) {
        const long pid = zv::lockFilePid(bytes, pidMax);
        if (pid < 0 || pid > pidMax) fail("a PID outside 1..the largest");
        if (before != 0 && pid != before) fail("a larger largest PID changed a PID that was in range");
        before = pid;
    }
}

void checkForms(std::string_view bytes) {
    if (bytes.size() < sizeof(std::int32_t)) return;
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data(), sizeof value);
    for (long pidMax : PidMaxes) {
        const long want = value >= 1 && value <= pidMax ? value : 0;
        char written[32];
        for (const char* form : {"%10ld\n", "%ld", "%ld dialer root\n", "  %ld\r\n"}) {
            std::snprintf(written, sizeof written, form, static_cast<long>(value));
            if (zv::lockFilePid(written, pidMax) != want) fail("an ASCII PID read wrong");
        }
        // Four digits, blanks or line ends are the ASCII form, which no PID in range
        // written in binary can look like.
        const std::string_view four = bytes.substr(0, sizeof value);
        bool text = true;
        for (char c : four) text &= (c >= '0' && c <= '9') || c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (text && want != 0) fail("a PID in range whose binary form reads as text");
        if (!text && zv::lockFilePid(four, pidMax) != want) fail("a binary PID read wrong");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkRange(bytes);
    checkForms(bytes);
    return 0;
}
