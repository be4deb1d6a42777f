// The tooltip window ("tooltips_class32"): its class, registered with the
// layer's modules, and its line in window dumps.
#pragma once

#include <string>

#include "platform/win.h"

void RegisterTooltipClass();

namespace commonctl {

std::string DescribeTooltip(HWND hwnd);

}  // namespace commonctl
