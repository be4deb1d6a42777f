// The ephemeris folder of the benchmarks, ending in a slash: the folder
// FERRIMO_EPHEMERIS names (with or without one), else the committed files
// (data/ephemeris of FERRIMO_SOURCE_DIR, or of the source tree this file is
// in); and the committed demo catalog tables beside it, linked into a
// benchmark's working folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "catalogs/access.h"
#include "catalogs/smallbodies.h"

inline std::string BenchEphemerisFolder() {
    // The loaders put the file names right after the folder: it ends in a
    // slash, whether or not the setting does. An empty setting counts as
    // none.
    const char* folder = std::getenv("FERRIMO_EPHEMERIS");
    if (folder && *folder) {
        std::string path = folder;
        if (path.back() != '/') path += '/';
        return path;
    }
    const char* source = std::getenv("FERRIMO_SOURCE_DIR");
    const std::filesystem::path root = source ? std::filesystem::path(source)
                                              : std::filesystem::path(__FILE__).parent_path().parent_path();
    return (root / "data" / "ephemeris").string() + "/";
}

// Links the demo catalog folders (data/catalogs: cat0, cat1, cat2, mp, mpel)
// into the working folder and makes them the catalog and minor-planet
// folders: true, or false when a link cannot be made.
inline bool LinkBenchCatalogs() {
    const std::filesystem::path catalogs = std::filesystem::path(BenchEphemerisFolder()).parent_path().parent_path() /
                                           "catalogs";
    std::error_code ec;
    for (const char* name : {"cat0", "cat1", "cat2", "mp", "mpel"}) {
        std::filesystem::create_directory_symlink(catalogs / name, name, ec);
        if (ec) return false;
    }
    if (SetCatalogFolders("cat0", "cat1", "cat2") != 1) return false;
    SetMinorPlanetFolders("mp", "mpel");
    return true;
}
