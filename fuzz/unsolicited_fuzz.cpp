// Fuzz target: what a modem says unasked, as the ring monitor will take it. Checks
// that caller ID text is always safe to show, that however the bytes are split the
// same events come out and the caller is as complete, that no ring is counted
// without a line end, that only a caller field begins a caller and only one that
// says something, and that a caller taken starts afresh, incomplete.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "modem/unsolicited.hpp"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "unsolicited_fuzz: %s\n", what);
    std::abort();
}

bool safeText(const std::string& text, std::size_t limit) {
    if (text.size() > limit) return false;
    for (char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

std::size_t limitOf(zv::CallerField field) {
    switch (field) {
    case zv::CallerField::Number: return zv::CallerNumberLimit;
    case zv::CallerField::Name: return zv::CallerNameLimit;
    default: return zv::CallerStampLimit;
    }
}

void checkCaller(const zv::CallerId& c) {
    if (!safeText(c.number, zv::CallerNumberLimit) || !safeText(c.name, zv::CallerNameLimit) ||
        !safeText(c.date, zv::CallerStampLimit) || !safeText(c.time, zv::CallerStampLimit))
        fail("caller text with a control byte or too long");
}

// The bytes fed in pieces whose sizes come from a small generator seeded by `seed`.
std::vector<zv::UnsolicitedEvent> fedInPieces(std::string_view bytes, unsigned seed, zv::UnsolicitedParser& parser) {
    std::vector<zv::UnsolicitedEvent> events;
    unsigned state = seed;
    for (std::size_t at = 0; at < bytes.size();) {
        state = state * 1103515245u + 12345u;
        const std::size_t n = 1 + (state >> 16) % 17;
        for (auto& e : parser.feed(bytes.substr(at, n))) events.push_back(e);
        at += n;
    }
    return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    zv::UnsolicitedParser whole;
    const auto events = whole.feed(bytes);

    int rings = 0;
    for (const auto& e : events) {
        if (e.kind == zv::UnsolicitedEvent::Kind::Ring) {
            ++rings;
            if (!safeText(e.ringSuffix, 1)) fail("ring suffix not one printable character");
        } else if (!safeText(e.caller.text, limitOf(e.caller.field))) {
            fail("caller field with a control byte or too long");
        } else if (e.caller.text.empty()) {
            fail("a caller field that says nothing");
        }
        if (e.beginsCaller && e.kind != zv::UnsolicitedEvent::Kind::Caller) fail("a ring begins a caller");
    }
    checkCaller(whole.caller());
    if (whole.rings() != rings) fail("ring count differs from the ring events");
    std::size_t lineEnds = 0;
    for (char c : bytes) lineEnds += c == '\r' || c == '\n';
    if (static_cast<std::size_t>(rings) > lineEnds) fail("more rings than line ends");

    for (unsigned seed : {1u, static_cast<unsigned>(size) + 7u}) {
        zv::UnsolicitedParser pieces;
        if (fedInPieces(bytes, seed, pieces) != events) fail("split bytes gave other events");
        if (!(pieces.caller() == whole.caller()) || pieces.rings() != rings) fail("split bytes gave another caller");
        if (pieces.callerComplete() != whole.callerComplete()) fail("split bytes gave another completeness");
    }

    whole.takeCaller();
    if (!whole.caller().empty() || whole.takeRings() != rings || whole.rings() != 0)
        fail("taking did not start afresh");
    if (whole.callerComplete()) fail("a caller taken is still complete");
    return 0;
}
