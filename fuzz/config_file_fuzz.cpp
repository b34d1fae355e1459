// Fuzz target: a configuration file of any bytes, loaded, saved and loaded again.
// Checks that at most 20 entries are read, that no entry holds a CR (which would
// split it into two lines when saved) or a NUL, that the saved file is exactly the
// 20 entries each with CR LF, and that loading it again gives the same 20 entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "settings/config_file.hpp"

namespace {

[[noreturn]] void fail(const char* what) { zv::fuzz::fail("config_file_fuzz", what); }

// Marks the entries a load leaves alone: no entry read from a file holds a CR.
constexpr const char* Untouched = "\r";

zv::SettingsValues loaded(zv::Services& sys, const std::string& name) {
    zv::SettingsValues v;
    v.fill(Untouched);
    zv::loadConfig(sys.files, sys.trap, name, v);
    if (v[0] != Untouched) fail("entry 0 written");
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string name = zv::fuzz::privateFolder() + "FUZZ.CFG";
    zv::fuzz::writeFile(name, bytes);
    zv::fuzz::Program p;

    const zv::SettingsValues first = loaded(p.sys, name);
    std::size_t crs = 0;
    for (char c : bytes) crs += c == '\r';
    int read = 0;
    for (int n = 1; n <= zv::ConfigLineCount; ++n) {
        if (first[n] == Untouched) {
            for (int m = n; m <= zv::ConfigLineCount; ++m)
                if (first[m] != Untouched) fail("an entry read after one left unread");
            break;
        }
        ++read;
        if (first[n].find_first_of(std::string_view("\r\0\x1A", 3)) != std::string::npos)
            fail("an entry holds a CR, NUL or Ctrl-Z");
    }
    if (static_cast<std::size_t>(read) > crs + 1) fail("more entries than lines");

    zv::SettingsValues saved = first;
    for (std::string& entry : saved)
        if (entry == Untouched) entry.clear();
    zv::saveConfig(p.sys.files, p.sys.trap, name, saved);
    std::string expected;
    for (int n = 1; n <= zv::ConfigLineCount; ++n) expected += saved[n] + "\r\n";
    if (zv::fuzz::readFile(name) != expected) fail("the saved file is not the 20 entries with CR LF");

    const zv::SettingsValues second = loaded(p.sys, name);
    for (int n = 1; n <= zv::ConfigLineCount; ++n)
        if (second[n] != saved[n]) fail("an entry changed on the way through the file");
    return 0;
}
