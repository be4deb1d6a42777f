// The list view ("SysListView32"): its class, registered with the layer's
// modules, and its line in window dumps.
#pragma once

#include <string>

#include "platform/win.h"

void RegisterListViewClass();

namespace commonctl {

std::string DescribeListView(HWND hwnd);

}  // namespace commonctl
