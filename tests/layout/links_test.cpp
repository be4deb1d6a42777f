// Every call between the program's object files respects the floor table in
// "floors.txt", whatever the includes say: a declaration written by hand
// reaches a function of a higher floor as surely as its header does, and the
// product links as one library, so the link does not refuse it. The symbols
// each object defines and uses are read with nm from the objects the build
// made (the list the build writes beside the tests), each object stands on
// the floor of its source file, and a use of a symbol that an object of a
// higher floor defines fails unless an exception row allows it. Symbols that
// many objects may define (inline functions and templates from headers, weak
// symbols) belong to no object: the include check covers their headers.
#include <gtest/gtest.h>

#include <cxxabi.h>
#include <stdio.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/layout/floortable.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::FloorOf;
using ferrimo::test::FloorTable;
using ferrimo::test::IsExcepted;
using ferrimo::test::Join;
using ferrimo::test::ReadFloorTable;

// What one object file defines (with a strong definition) and uses.
struct ObjectSymbols {
    std::set<std::string> defined;
    std::set<std::string> used;
};

// The source file an object of the build was compiled from: the path after
// the target's folder, without ".o" and a leading "./" (".../CMakeFiles/
// ferrimo_system.dir/./stores/lists.cpp.o" gives "stores/lists.cpp"); empty
// for another path.
std::string SourceOfObject(const std::string& object) {
    const std::size_t dir = object.find(".dir/");
    if (dir == std::string::npos || object.size() < 2 || object.compare(object.size() - 2, 2, ".o") != 0) return "";
    std::string source = object.substr(dir + 5, object.size() - 2 - (dir + 5));
    while (source.rfind("./", 0) == 0) source.erase(0, 2);
    return source;
}

// Reads the output of `nm -P -g -A` over objects ("object: name type ..."):
// the symbols of each source. Strong definitions are text, data, read-only
// data and uninitialised data (T, D, R, B); U is a use; the rest (weak and
// unique symbols, common blocks) counts as neither.
std::map<std::string, ObjectSymbols> ReadNmOutput(std::istream& in) {
    std::map<std::string, ObjectSymbols> out;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        const std::string source = SourceOfObject(line.substr(0, colon));
        std::istringstream fields(line.substr(colon + 2));
        std::string name, type;
        if (source.empty() || !(fields >> name >> type) || type.size() != 1) continue;
        ObjectSymbols& symbols = out[source];
        if (type == "U") {
            symbols.used.insert(name);
        } else if (type == "T" || type == "D" || type == "R" || type == "B") {
            symbols.defined.insert(name);
        }
    }
    return out;
}

std::string Demangled(const std::string& name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && text ? std::string(text.get()) : name;
}

// Every use of a symbol that an object of a higher floor defines, unless an
// exception row allows it: one message per use.
std::vector<std::string> CheckLinks(const FloorTable& table, const std::map<std::string, ObjectSymbols>& objects) {
    std::map<std::string, std::vector<std::string>> definers;
    for (const auto& [source, symbols] : objects)
        for (const auto& name : symbols.defined) definers[name].push_back(source);
    std::vector<std::string> out;
    for (const auto& [source, symbols] : objects) {
        const int floor = FloorOf(table, source);
        if (floor < 0) continue;  // the include check names a folder outside the table
        for (const auto& name : symbols.used) {
            auto found = definers.find(name);
            if (found == definers.end()) continue;
            for (const auto& definer : found->second) {
                if (FloorOf(table, definer) <= floor || IsExcepted(table, source, definer)) continue;
                out.push_back(source + ": uses " + Demangled(name) + ", defined in " + definer + " (goes up a floor)");
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string Quoted(const std::string& path) {
    std::string out = "'";
    for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs nm over the objects, some at a time; false with a message when nm fails.
bool RunNm(const std::vector<std::string>& objects, std::string* output, std::string* error) {
    constexpr std::size_t kBatch = 64;
    for (std::size_t i = 0; i < objects.size(); i += kBatch) {
        std::string command = "nm -P -g -A";
        for (std::size_t j = i; j < std::min(objects.size(), i + kBatch); ++j) command += " " + Quoted(objects[j]);
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) {
            *error = "cannot run nm";
            return false;
        }
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output->append(buffer, n);
        if (pclose(pipe) != 0) {
            *error = "nm failed on " + objects[i] + " and the objects after it";
            return false;
        }
    }
    return true;
}

TEST(Links, EveryCallOfTheProgramRespectsTheFloorTable) {
    FloorTable table = ReadFloorTable(ferrimo::test::SourceDir() / "floors.txt");
    ASSERT_TRUE(table.errors.empty()) << Join(table.errors);
    std::ifstream list(FERRIMO_LAYOUT_OBJECTS);
    ASSERT_TRUE(list) << "cannot read the build's object list " << FERRIMO_LAYOUT_OBJECTS;
    std::vector<std::string> objects;
    for (std::string line; std::getline(list, line);)
        if (!line.empty()) objects.push_back(line);
    ASSERT_GT(objects.size(), 100u);
    std::string output, error;
    ASSERT_TRUE(RunNm(objects, &output, &error)) << error;
    std::istringstream in(output);
    const auto symbols = ReadNmOutput(in);
    // Every object was read, so the check cannot pass on an empty reading.
    ASSERT_EQ(symbols.size(), objects.size());
    auto found = CheckLinks(table, symbols);
    EXPECT_TRUE(found.empty()) << Join(found);
}

TEST(Links, NmOutputGivesEachSourceItsDefinitionsAndUses) {
    std::istringstream in(
        "/b/CMakeFiles/sys.dir/./low/a.cpp.o: _Z4Highv U\n"
        "/b/CMakeFiles/sys.dir/low/a.cpp.o: _Z3Lowv T 0 10\n"
        "/b/CMakeFiles/sys.dir/low/a.cpp.o: _ZN6InlineC1Ev W 0 8\n"
        "/b/CMakeFiles/sys.dir/low/a.cpp.o: gTable R 0 40\n"
        "/b/CMakeFiles/sys.dir/low/a.cpp.o: gCount B 0 4\n"
        "/b/CMakeFiles/sys.dir/high/b.cpp.o: _Z4Highv T 0 12\n"
        "/b/CMakeFiles/sys.dir/high/b.cpp.o: gState D 0 4\n"
        "/b/CMakeFiles/sys.dir/high/b.cpp.o: _ZTV4Base V 0 24\n"
        "not an object line\n");
    const auto symbols = ReadNmOutput(in);
    ASSERT_EQ(symbols.size(), 2u);
    EXPECT_EQ(symbols.at("low/a.cpp").defined, (std::set<std::string>{"_Z3Lowv", "gCount", "gTable"}));
    EXPECT_EQ(symbols.at("low/a.cpp").used, (std::set<std::string>{"_Z4Highv"}));
    EXPECT_EQ(symbols.at("high/b.cpp").defined, (std::set<std::string>{"_Z4Highv", "gState"}));
    EXPECT_TRUE(symbols.at("high/b.cpp").used.empty());
}

TEST(Links, AUseOfASymbolOfAHigherFloorIsFoundUnlessARowAllowsIt) {
    ferrimo::test::TempWorkDir dir;
    std::ofstream(dir.path() / "floors.txt") << "floor low: low\nfloor high: high\n"
                                                "allow low/ok -> high/c : a reason\ntools: tools\ntests: tests\n";
    FloorTable table = ReadFloorTable(dir.path() / "floors.txt");
    ASSERT_TRUE(table.errors.empty()) << Join(table.errors);
    std::map<std::string, ObjectSymbols> objects;
    objects["low/a.cpp"] = {{"_Z3Lowv"}, {"_Z4Highv", "_Z5Otherv", "_Z3Sysv", "gState"}};
    objects["low/ok.cpp"] = {{}, {"_Z4Highv", "_Z5Thirdv"}};
    objects["high/b.cpp"] = {{"_Z4Highv", "gState"}, {"_Z3Lowv"}};
    objects["high/c.cpp"] = {{"_Z5Thirdv"}, {}};
    objects["low/d.cpp"] = {{"_Z5Otherv"}, {"_Z3Lowv"}};
    const std::vector<std::string> expected = {
        "low/a.cpp: uses High(), defined in high/b.cpp (goes up a floor)",
        "low/a.cpp: uses gState, defined in high/b.cpp (goes up a floor)",
        "low/ok.cpp: uses High(), defined in high/b.cpp (goes up a floor)",
    };
    EXPECT_EQ(CheckLinks(table, objects), expected);
}

}  // namespace
