/*
 * Moves the process into a fresh scratch folder for an object's lifetime and removes it
 * afterwards, reads and writes whole files as byte strings, and looks up the source folder. The
 * working directory belongs to the whole process, so nested scratch folders must be destroyed in
 * the reverse order of their making.
 */
#include "tools/writers/testdir.h"

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <random>

namespace ferrimo::test {

namespace fs = std::filesystem;

TempWorkDir::TempWorkDir() {
    previous_ = fs::current_path();
    std::string templ = (fs::temp_directory_path() / (std::string(kTempWorkDirPrefix) + "XXXXXX")).string();
    if (!mkdtemp(templ.data())) std::abort();
    path_ = templ;
    fs::current_path(path_);
}

TempWorkDir::~TempWorkDir() {
    std::error_code ec;
    fs::current_path(previous_, ec);
    // Owner rights come back first, to the root and then to each entry before the iterator
    // descends into it; a folder left without them could not be listed or emptied.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(path_, ec); it != fs::recursive_directory_iterator();
         it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

bool WriteFileBytes(const fs::path& file, const std::string& bytes) {
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string ReadFileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes;
    char buffer[65536];
    // An unopened file yields no bytes, so a missing file and an empty one both return an empty
    // string.
    for (std::streamsize got; (got = in.rdbuf()->sgetn(buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(got));
    return bytes;
}

fs::path SourceDir() {
    // The setting first (ctest gives it), then the source folder this library
    // was built from, so that a test binary run by hand finds the data too.
    if (const char* env = std::getenv("FERRIMO_SOURCE_DIR"); env && *env) return fs::path(env);
#ifdef FERRIMO_SOURCE_DIR
    return fs::path(FERRIMO_SOURCE_DIR);
#else
    return fs::current_path();
#endif
}

}  // namespace ferrimo::test
