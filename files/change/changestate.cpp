// The state the change layer keeps while changes are open: see
// files/change/changestate.h.
#include "files/change/changestate.h"

namespace change_internal {

ChangeLayer theLayer;

}  // namespace change_internal
