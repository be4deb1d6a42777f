// The write guard of the fuzz frame: while a target runs one input, a call of
// the C library that writes, creates, truncates, renames or removes a file,
// or makes or removes a folder, outside the process's private folder ends the
// run (a finding), before it happens. The frame arms it around every input.
#pragma once

#include <filesystem>

namespace ferrimo::fuzz {

// The folder below which an armed guard lets calls write (made canonical
// here); until it is set, an armed guard lets nothing write.
void SetWriteGuardFolder(const std::filesystem::path& folder);

// Arms the guard for its lifetime.
class WriteGuardScope {
public:
    WriteGuardScope();
    ~WriteGuardScope();
    WriteGuardScope(const WriteGuardScope&) = delete;
    WriteGuardScope& operator=(const WriteGuardScope&) = delete;
};

}  // namespace ferrimo::fuzz
