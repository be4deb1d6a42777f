/*
 * Turns the rows of the floor table file into a FloorTable and answers the path questions that the
 * include and link checks ask of it. Reading goes line by line: the first word picks the kind of
 * row, and a row that does not parse adds a message to errors while reading goes on, so a caller
 * must look at errors before it relies on the rest. The lookups all rest on HasPrefix and only
 * read the table.
 */
#include "tests/layout/floortable.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace ferrimo::test {

namespace {

std::string Trim(std::string s) {
    // isspace is undefined for a negative char, so the bytes pass as unsigned char.
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

}  // namespace

FloorTable ReadFloorTable(const std::filesystem::path& file) {
    FloorTable table;
    std::ifstream in(file);
    if (!in) {
        table.errors.push_back("cannot read " + file.string());
        return table;
    }
    int floor = 0;
    std::string line;
    // Blank and comment lines count too, so the number in a message is the line in the file.
    for (int number = 1; std::getline(in, line); ++number) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        std::size_t colon = line.find(':');
        if (line.rfind("floor ", 0) == 0 && colon != std::string::npos) {
            // Rows are numbered from 0 in file order, so the lowest floor must come first; a
            // folder named twice keeps the later floor.
            for (const auto& folder : Words(line.substr(colon + 1))) table.floorOf[folder] = floor;
            ++floor;
        } else if (line.rfind("allow ", 0) == 0 && colon != std::string::npos) {
            // The matched "allow " holds no colon, so colon is at least 6 and the length cannot
            // wrap.
            auto w = Words(line.substr(6, colon - 6));
            if (w.size() == 3 && w[1] == "->" && !Trim(line.substr(colon + 1)).empty()) {
                table.allowed.emplace_back(w[0], w[2]);
            } else {
                table.errors.push_back("floors.txt:" + std::to_string(number) + ": bad allow row");
            }
        } else if (line.rfind("circle ", 0) == 0 && colon != std::string::npos) {
            AllowedCircle circle{Words(line.substr(7, colon - 7)), Trim(line.substr(colon + 1))};
            if (circle.files.size() >= 2 && !circle.reason.empty()) {
                table.circles.push_back(std::move(circle));
            } else {
                table.errors.push_back("floors.txt:" + std::to_string(number) + ": bad circle row");
            }
        } else if (line.rfind("support ", 0) == 0 && colon != std::string::npos) {
            const auto w = Words(line.substr(8, colon - 8));
            const auto split = std::find(w.begin(), w.end(), "for");
            // "low/fake low/model for bench" splits at index 2: two modules, one user. Without
            // "for", split is the end and must not be stepped past.
            SupportRow row{{w.begin(), split}, {split == w.end() ? split : split + 1, w.end()}};
            if (!row.modules.empty() && !row.users.empty() && split != w.end() &&
                !Trim(line.substr(colon + 1)).empty()) {
                table.support.push_back(std::move(row));
            } else {
                table.errors.push_back("floors.txt:" + std::to_string(number) + ": bad support row");
            }
        } else if (line.rfind("tools:", 0) == 0) {
            // A second such row replaces the first, while floor rows add up.
            table.tools = Words(line.substr(6));
        } else if (line.rfind("tests:", 0) == 0) {
            table.tests = Words(line.substr(6));
        } else {
            table.errors.push_back("floors.txt:" + std::to_string(number) + ": not understood");
        }
    }
    return table;
}

bool HasPrefix(const std::string& path, const std::string& prefix) {
    if (path.rfind(prefix, 0) != 0) return false;
    if (path.size() == prefix.size()) return true;
    // The next character must end a name: "low/fake" matches "low/fake.h" but not "low/fakes.h".
    char next = path[prefix.size()];
    return next == '/' || next == '.';
}

int FloorOf(const FloorTable& table, const std::string& path) {
    int floor = -1;
    std::size_t best = 0;
    for (const auto& [prefix, f] : table.floorOf) {
        // For "lay/base/b.h" both "lay" and "lay/base" match, and the longer one gives the floor.
        if (HasPrefix(path, prefix) && prefix.size() >= best) {
            best = prefix.size();
            floor = f;
        }
    }
    return floor;
}

bool InAny(const std::vector<std::string>& prefixes, const std::string& path) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return HasPrefix(path, p); });
}

bool IsExcepted(const FloorTable& table, const std::string& from, const std::string& to) {
    // One row must match both ends, and only in its own direction.
    return std::any_of(table.allowed.begin(), table.allowed.end(),
                       [&](const auto& row) { return HasPrefix(from, row.first) && HasPrefix(to, row.second); });
}

// The first matching row wins; the pointer goes into table.support, so it lasts only while that
// vector is unchanged.
const SupportRow* SupportOf(const FloorTable& table, const std::string& path) {
    for (const SupportRow& row : table.support)
        if (InAny(row.modules, path)) return &row;
    return nullptr;
}

bool MayUseSupport(const SupportRow& row, const std::string& from) {
    // Test folders are not looked up here; the include check leaves test files out before it asks.
    return InAny(row.modules, from) || InAny(row.users, from);
}

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

}  // namespace ferrimo::test
