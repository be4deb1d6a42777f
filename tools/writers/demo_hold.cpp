// The hold of a demo folder's working folder (see demo_hold.h).
#include "tools/writers/demo_hold.h"

#include <system_error>

namespace fs = std::filesystem;

bool DemoWorkHold::Hold(const fs::path& dir, const std::string& tool, const std::string& otherFolder,
                        std::string* refusal) {
    std::error_code ec;
    const fs::path work = dir / "work";
    if (!fs::is_directory(fs::symlink_status(work, ec))) return true;
    // The lock is that of the current folder: taken from inside it.
    const fs::path previous = fs::current_path(ec);
    if (ec) return true;
    fs::current_path(work, ec);
    if (ec) return true;
    const int taken = lock_.Take();
    fs::current_path(previous, ec);
    if (taken != kStoreFolderLockInUse) return true;
    if (refusal)
        *refusal = tool + ": a program works in " + work.string() + " (" + lock_.Problem() +
                   "), so the folder is left as it is: close that program, or " + otherFolder;
    return false;
}
