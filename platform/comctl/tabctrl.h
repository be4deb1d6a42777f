// The tab control ("SysTabControl32"): its class, registered with the
// layer's modules, and its line in window dumps.
#pragma once

#include <string>

#include "platform/user/winuser.h"

void RegisterTabControlClass();

namespace commonctl {

std::string DescribeTabControl(HWND hwnd);

}  // namespace commonctl
