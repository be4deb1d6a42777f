// The header control ("SysHeader32"): its class, registered with the
// layer's modules, and its line in window dumps.
#pragma once

#include <string>

#include "platform/user/winuser.h"

void RegisterHeaderClass();

namespace commonctl {

std::string DescribeHeader(HWND hwnd);

}  // namespace commonctl
