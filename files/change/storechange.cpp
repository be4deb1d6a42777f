// A change of several files as one object: see files/change/storechange.h.
#include "files/change/storechange.h"

// depth_ is declared after begun_, so it already counts this level.
StoreChange::StoreChange() : begun_(StoreChangeBegin() == 1), depth_(StoreChangeDepth()) {}

StoreChange::~StoreChange() {
    if (begun_ && !done_) Rollback();
}

int StoreChange::Commit() {
    if (!begun_ || done_ || StoreChangeDepth() != depth_) return 0;
    // Stays set if the commit fails, so the destructor skips Rollback.
    done_ = true;
    return StoreChangeCommit();
}

int StoreChange::Rollback() {
    // While an inner level is open: 0, and done_ stays false.
    if (!begun_ || done_ || StoreChangeDepth() != depth_) return 0;
    done_ = true;
    return StoreChangeRollback();
}
