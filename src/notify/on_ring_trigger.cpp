/*
 * The first true answer sets started_, so later calls give false until callOver().
 */
#include "notify/on_ring_trigger.hpp"

namespace zv {

bool OnRingTrigger::due(long ringTally, bool callerKnown) {
    if (started_ || ringTally < 1) return false;
    if (!callerKnown && ringTally < 2) return false;
    started_ = true;
    return true;
}

}  // namespace zv
