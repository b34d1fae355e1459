#pragma once
// When the --on-ring program starts for a call that is still ringing: once a call,
// as soon as its caller is known (caller ID comes between the first and the second
// ring), or at its second ring when no caller ID has come by then, so that a line
// without caller ID still tells someone before the answering machine picks up.
// A call of one ring without caller ID is over before it is due.

namespace zv {

class OnRingTrigger {
public:
    // Asked whenever the ring count or the caller changes. True once per call, at
    // the first moment the program is due.
    bool due(long ringTally, bool callerKnown);
    // The call was recorded or forgotten: the next ring begins another.
    void callOver() { started_ = false; }

private:
    bool started_ = false;
};

}  // namespace zv
