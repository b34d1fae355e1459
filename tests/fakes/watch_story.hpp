#pragma once
// The watch mode in a story: a stop the story asks for, whose waits move the fake
// clock to the modem's next output or the story's next action; a service manager
// that listens to nothing; the events recorded with the time each was told.
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/options.hpp"
#include "app/program_state.hpp"
#include "fakes/fake_clock.hpp"
#include "fakes/fake_modem.hpp"
#include "fakes/fake_processes.hpp"
#include "fakes/recording_sink.hpp"
#include "fakes/story.hpp"
#include "fakes/story_keyboard.hpp"
#include "platform/files/posix_files.hpp"
#include "platform/processes/service_manager.hpp"
#include "platform/processes/stop_request.hpp"
#include "watch/watch_services.hpp"

namespace zv::test {

// A stop asked for by the story. A wait answers at once: the clock moves to its
// limit, the stop, the story's next action or, when the modem channel is a wake
// source, the modem's next output. A story that runs past its hour is stuck.
class StoryStop final : public StopRequest {
public:
    StoryStop(FakeClock& clock, FakeModem& modem) : clock_(clock), modem_(modem), limitAt_(clock.elapsed() + 3600) {}
    bool requested() override { return asked; }
    bool waitFor(double seconds, const std::vector<int>& wakeSources) override {
        if (asked) return true;
        const double now = clock_.elapsed();
        double end = now + seconds;
        if (std::count(wakeSources.begin(), wakeSources.end(), FakeModem::ChannelFd))
            end = std::min(end, std::max(modem_.nextArrival(), now));
        if (!actions_.empty()) end = std::min(end, std::max(actions_.front().first, now));
        const bool early = end < now + seconds;
        clock_.advance(end - now);
        while (!actions_.empty() && actions_.front().first <= clock_.elapsed() + 1e-9) {
            auto action = std::move(actions_.front().second);
            actions_.erase(actions_.begin());
            action();
        }
        if (clock_.elapsed() >= limitAt_) throw StoryStuck("the watch mode went on for an hour");
        return early || asked;
    }
    // Something the story does `seconds` from now.
    void in(double seconds, std::function<void()> action) {
        const double at = clock_.elapsed() + seconds;
        auto before = std::find_if(actions_.begin(), actions_.end(), [at](const auto& a) { return a.first > at; });
        actions_.insert(before, {at, std::move(action)});
    }
    bool asked = false;

private:
    FakeClock& clock_;
    FakeModem& modem_;
    double limitAt_;
    std::vector<std::pair<double, std::function<void()>>> actions_;
};

struct QuietManager final : ServiceManager {
    void ready() override {}
    void alive() override {}
    void stopping() override {}
};

// The recorded events and when each came, each also handed to the story as it is told.
class StorySink final : public RecordingSink {
public:
    explicit StorySink(FakeClock& storyClock) : clock_(storyClock) {}
    std::function<void(const std::string&)> told;
    std::vector<double> times;  // of lines, fake clock seconds
    // When the first event that begins with the text came; -1 when none did.
    double timeOf(const std::string& start) const {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].starts_with(start)) return times[i];
        return -1;
    }

    void tell(const Event& event) override {
        RecordingSink::tell(event);
        times.resize(lines.size(), clock_.elapsed());
        if (told) told(lines.back());
    }

private:
    FakeClock& clock_;
};

// The programs started, and when (fake clock seconds).
struct TimedStarts final : FakeProcesses {
    explicit TimedStarts(FakeClock& clock) : clock_(clock) {}
    int start(const ProcessLaunch& launch) override {
        at.push_back(clock_.elapsed());
        return FakeProcesses::start(launch);
    }
    std::vector<double> at;

private:
    FakeClock& clock_;
};

// The watch mode's world in a story: a folder of its own, the fake clock at noon,
// the fake modem on COM1 ringing 3.6 s apart and answering a dial with CONNECT after
// a second, a stop the story asks for, and the events and programs recorded. A
// story writes the settings and the options, then calls runWatch(watch, state,
// options).
struct WatchStoryRig {
    WorkFolder folder;
    StoryClock clock{StoryWorld::Noon};
    FakeModem modem{clock, "connect", 1, 3.6};
    StoryStop stop{clock, modem};
    QuietManager manager;
    Heartbeat heartbeat{clock, manager, 20};
    StorySink events{clock};
    std::ostringstream errors;
    WatchTrap trap{clock, events, stop, heartbeat};
    PosixFiles files;
    TimedStarts processes{clock};
    TimedStarts ringProcesses{clock};
    WatchServices watch{clock, files, modem, trap, events, processes, ringProcesses, stop, manager, heartbeat, errors};
    ProgramState state;
    Options options;
};

}  // namespace zv::test
