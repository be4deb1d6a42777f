// The tree view ("SysTreeView32"): its class, registered with the layer's
// modules, its line in window dumps, and the points the scripted user clicks.
#pragma once

#include <string>

#include "platform/user/winuser.h"

void RegisterTreeViewClass();

namespace commonctl {

std::string DescribeTree(HWND hwnd);

// The point (client coordinates) of an item's label or button, after
// scrolling the item into view; false with *error when the item does not
// exist, is hidden in a collapsed parent, or has no button.
bool TreeItemPoint(HWND tree, HTREEITEM item, bool button, POINT* client, std::string* error);

}  // namespace commonctl
