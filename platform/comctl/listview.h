// The list view ("SysListView32"): its class, registered with the layer's
// modules, and its line in window dumps.
#pragma once

#include <string>

#include "platform/user/winuser.h"

void RegisterListViewClass();

namespace commonctl {

std::string DescribeListView(HWND hwnd);

}  // namespace commonctl
