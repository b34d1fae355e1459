#pragma once
#include <utility>
#include <vector>

#include "platform/processes/processes.hpp"

namespace zv::test {

// Records every program started; each one ends, with exitStatus, at the next reap().
class FakeProcesses : public Processes {
public:
    int start(const ProcessLaunch& launch) override {
        started.push_back(launch);
        pending_.push_back(ProcessEnd{static_cast<int>(started.size()), launch.program, exitStatus, 0, false});
        return static_cast<int>(started.size());
    }
    std::vector<ProcessEnd> reap() override { return std::exchange(pending_, {}); }
    int running() const override { return static_cast<int>(pending_.size()); }

    std::vector<ProcessLaunch> started;
    int exitStatus = 0;

private:
    std::vector<ProcessEnd> pending_;
};

}  // namespace zv::test
