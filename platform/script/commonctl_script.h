// The scripted user's steps for the common controls: registered with the
// layer's modules for the plain-text form, and callable from C++ tests.
#pragma once

#include <string>

// Registers the plain-text steps (see platform/script/commonctl_script.cpp).
void RegisterCommonControlSteps();

// The scripted user's steps for these controls (the same steps as the plain
// text form; see platform/script/commonctl_script.cpp). The window is a dialog's
// template name or a caption; the id that of a control anywhere inside it. A
// tab label that reads as a number is taken as an index.
void ScriptHeaderClick(const std::string& window, int id, int item);
void ScriptHeaderDrag(const std::string& window, int id, int item, int width);
void ScriptSelectTab(const std::string& window, int id, int index);
void ScriptSelectTab(const std::string& window, int id, const std::string& label);
void ScriptUpDown(const std::string& window, int id, int arrow);  // -1 upper, +1 lower
void ScriptTreeExpand(const std::string& window, int id, const std::string& path);
void ScriptTreeCollapse(const std::string& window, int id, const std::string& path);
void ScriptTreeSelect(const std::string& window, int id, const std::string& path);
void ScriptTreeDoubleClick(const std::string& window, int id, const std::string& path);
void ScriptListViewClick(const std::string& window, int id, int row);  // -1: a point on no row
void ScriptListViewDoubleClick(const std::string& window, int id, int row);
