// The words of a path, told lexically ('/' separated): the one splitter of
// the file layer, for the disk's walk to a folder and for the change
// layer's names of the paths it keeps.
#pragma once

#include <string>
#include <vector>

// The parts of path, without empty parts and "." ("user//./loc.bin" gives
// "user", "loc.bin"); ".." parts are kept as they are.
std::vector<std::string> PathParts(const std::string& path);
// The parts of path joined with '/' ("" for none): "./user//lists/" gives
// "user/lists".
std::string JoinedPathParts(const std::string& path);
// The parts of a relative path inside the working folder, each ".." taking
// back the part before it (as the platform resolves the words), joined with
// '/' ("" for none): false for an absolute path and for one that climbs out
// of the working folder. The path is split once, into the one string.
bool PathPartsInside(const std::string& path, std::string* parts);
