// The up-down control ("msctls_updown32"): its class, registered with the
// layer's modules, and its line in window dumps.
#pragma once

#include <string>

#include "platform/user/winuser.h"

void RegisterUpDownClass();

namespace commonctl {

std::string DescribeUpDown(HWND hwnd);

}  // namespace commonctl
