// The tooltip window ("tooltips_class32"): its class, registered with the
// layer's modules, and its line in window dumps.
#pragma once

#include <string>

#include "platform/user/winuser.h"

void RegisterTooltipClass();

namespace commonctl {

std::string DescribeTooltip(HWND hwnd);

}  // namespace commonctl
