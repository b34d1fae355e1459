#pragma once
// What the ring monitor tells about each call besides its screens, and what it
// starts for it: both front ends hand it one of these.
#include "notify/event_sink.hpp"
#include "notify/notify_options.hpp"
#include "notify/on_call.hpp"

namespace zv {

struct Notifier {
    EventSink& events;
    OnCallRunner& onCall;
    // The --on-ring program's runner, with a Processes of its own.
    OnCallRunner& onRing;
    const NotifyOptions& options;
};

// A notifier that tells nothing, runs nothing and has the pager called: the ring
// monitor with every option left at its default.
class SilentNotifier {
public:
    Notifier& get() { return notifier_; }

private:
    NullEventSink silent_;
    NoProcesses none_;
    NoProcesses noneWhileRinging_;
    OnCallRunner nothingRun_{none_, silent_, "", ProgramOutput::Dropped};
    OnCallRunner nothingRunWhileRinging_{noneWhileRinging_, silent_, "", ProgramOutput::Dropped, CallProgram::OnRing};
    NotifyOptions defaults_;
    Notifier notifier_{silent_, nothingRun_, nothingRunWhileRinging_, defaults_};
};

}  // namespace zv
