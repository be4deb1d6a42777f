// The demo tools (make_demo, run_demo) never remove or rewrite a working
// folder that a running program works in: before they change a demo folder
// they hold the lock of its working folder "<dir>/work", which every program
// takes for its whole run, and they refuse while another program holds it.
#pragma once

#include <filesystem>
#include <string>

#include "files/disk/folderlock.h"

// One hold on the lock of a demo folder's working folder, let go when it goes.
class DemoWorkHold {
public:
    // Holds the lock of <dir>/work. False when a running program holds it:
    // *refusal then names the folder, what holds it and the way out ("close
    // that program, or <otherFolder>"). A working folder that is not there
    // (or is a link, which the tools remove as a link), or whose lock cannot
    // be had for another reason (which keeps a program out as well), is
    // free: true.
    bool Hold(const std::filesystem::path& dir, const std::string& tool, const std::string& otherFolder,
              std::string* refusal);

private:
    StoreFolderLock lock_;
};
