#pragma once
// Permission checks that root would bypass, run as a user the permissions bind.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace zv::test {

inline constexpr int CannotDropPrivileges = 77;

// Runs the check in a child process: as nobody when this process is root, as this
// user otherwise. The check returns what went wrong ("" for nothing), which the child
// prints. Returns the child's exit status: 0 when the check passed,
// CannotDropPrivileges when root could not become nobody.
inline int runAsNobody(const std::function<std::string()>& check) {
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::geteuid() == 0) {
            const uid_t nobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0 || ::geteuid() == 0)
                ::_exit(CannotDropPrivileges);
        }
        std::string wrong = check();
        if (!wrong.empty()) std::fprintf(stderr, "as nobody: %s\n", wrong.c_str());
        std::fflush(nullptr);
        ::_exit(wrong.empty() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zv::test
