// The floor table of "floors.txt", read for the layout tests: the floor of
// every program folder (by its longest path prefix), the exception rows, and
// the folders outside the program (tools, tests), the circles of files
// allowed to stand, and the test support the program is built without.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ferrimo::test {

// A circle of files the link check lets stand: every file of a circle found
// must match one of its prefixes; the reason says why it stands.
struct AllowedCircle {
    std::vector<std::string> files;
    std::string reason;
};

// Modules the program is built without (test support): only the tests, the
// users' folders and the modules of the row itself include them or use what
// they define.
struct SupportRow {
    std::vector<std::string> modules;
    std::vector<std::string> users;
};

struct FloorTable {
    std::map<std::string, int> floorOf;                        // folder prefix -> floor index
    std::vector<std::pair<std::string, std::string>> allowed;  // from prefix -> to prefix
    std::vector<AllowedCircle> circles;
    std::vector<SupportRow> support;
    std::vector<std::string> tools;
    std::vector<std::string> tests;
    std::vector<std::string> errors;  // lines that did not parse
};

FloorTable ReadFloorTable(const std::filesystem::path& file);

// A folder prefix matches itself, everything below it, and (for a module
// named without its extension, as "events/ephemctx") its header and source.
bool HasPrefix(const std::string& path, const std::string& prefix);

// The floor of a path by its longest matching folder prefix; -1 when none.
int FloorOf(const FloorTable& table, const std::string& path);

bool InAny(const std::vector<std::string>& prefixes, const std::string& path);

// Whether an exception row lets `from` reach `to` on a higher floor.
bool IsExcepted(const FloorTable& table, const std::string& from, const std::string& to);

// The support row whose modules hold path, or null when path is none of them.
const SupportRow* SupportOf(const FloorTable& table, const std::string& path);

// Whether from may include or use the test support of row: a module of it, or
// a file of its users' folders (the tests always may).
bool MayUseSupport(const SupportRow& row, const std::string& from);

// The lines, each ended by a newline (for failure messages).
std::string Join(const std::vector<std::string>& lines);

}  // namespace ferrimo::test
