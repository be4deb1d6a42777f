// Every call between the program's object files respects the floor table in
// "floors.txt", whatever the includes say: a declaration written by hand
// reaches a function of a higher floor as surely as its header does, and the
// product links as one library, so the link does not refuse it. The symbols
// each object defines and uses are read with nm from the objects the build
// made (the list the build writes beside the tests), each object stands on
// the floor of its source file, and a use of a symbol that an object of a
// higher floor defines fails unless an exception row allows it; an object
// whose source stands on no floor fails whatever it calls, and so does a use
// of what a module of test support defines (the program is built without it)
// from any module outside its row. Symbols that many objects may define (inline functions and templates from headers,
// weak symbols) belong to no object: the include check covers their headers. The same reading finds the circles of
// files: files that call one another round, on one floor or not, which only the rows "circle" of the table let stand.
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
using ferrimo::test::MayUseSupport;
using ferrimo::test::ReadFloorTable;
using ferrimo::test::SupportOf;

// What one object file defines (with a strong definition) and uses.
struct ObjectSymbols {
    std::set<std::string> defined;
    std::set<std::string> used;
};

// The source file an object of the build was compiled from: the path after
// the target's folder, without ".o" and a leading "./" (".../CMakeFiles/
// ferrimo_system.dir/./logbook/lists.cpp.o" gives "logbook/lists.cpp"); empty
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
// exception row allows it: one message per use; and every object whose source
// stands on no floor of the table, once.
std::vector<std::string> CheckLinks(const FloorTable& table, const std::map<std::string, ObjectSymbols>& objects) {
    std::map<std::string, std::vector<std::string>> definers;
    for (const auto& [source, symbols] : objects)
        for (const auto& name : symbols.defined) definers[name].push_back(source);
    std::vector<std::string> out;
    for (const auto& [source, symbols] : objects) {
        const int floor = FloorOf(table, source);
        if (floor < 0) {
            // An object of a folder or module that the table does not name
            // stands on no floor: whatever it calls, it fails.
            out.push_back(source + ": object of a folder not in floors.txt");
            continue;
        }
        for (const auto& name : symbols.used) {
            auto found = definers.find(name);
            if (found == definers.end()) continue;
            for (const auto& definer : found->second) {
                if (const auto* support = SupportOf(table, definer); support && !MayUseSupport(*support, source)) {
                    out.push_back(source + ": uses " + Demangled(name) + ", defined in " + definer +
                                  " (test support, which the program is built without)");
                    continue;
                }
                if (FloorOf(table, definer) <= floor || IsExcepted(table, source, definer)) continue;
                out.push_back(source + ": uses " + Demangled(name) + ", defined in " + definer + " (goes up a floor)");
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The files each file calls into (a use of a symbol another file defines),
// with the symbols, for the circle check.
using CallGraph = std::map<std::string, std::map<std::string, std::set<std::string>>>;

CallGraph CallsBetweenFiles(const std::map<std::string, ObjectSymbols>& objects) {
    std::map<std::string, std::vector<std::string>> definers;
    for (const auto& [source, symbols] : objects)
        for (const auto& name : symbols.defined) definers[name].push_back(source);
    CallGraph calls;
    for (const auto& [source, symbols] : objects) {
        calls[source];
        for (const auto& name : symbols.used) {
            auto found = definers.find(name);
            if (found == definers.end()) continue;
            for (const auto& definer : found->second)
                if (definer != source) calls[source][definer].insert(name);
        }
    }
    return calls;
}

// The strongly connected components of two or more files (Tarjan's
// algorithm), each sorted, in the order of their first file.
std::vector<std::vector<std::string>> Circles(const CallGraph& calls) {
    struct Mark {
        int index = -1, low = 0;
        bool onStack = false;
    };
    std::map<std::string, Mark> marks;
    std::vector<std::string> stack;
    std::vector<std::vector<std::string>> out;
    int next = 0;
    // Recursion over the calls: the depth is at most the number of files.
    auto visit = [&](auto&& self, const std::string& file) -> void {
        Mark& mark = marks[file];
        mark.index = mark.low = next++;
        mark.onStack = true;
        stack.push_back(file);
        auto edges = calls.find(file);
        if (edges != calls.end()) {
            for (const auto& [callee, symbols] : edges->second) {
                if (marks[callee].index < 0) {
                    self(self, callee);
                    marks[file].low = std::min(marks[file].low, marks[callee].low);
                } else if (marks[callee].onStack) {
                    marks[file].low = std::min(marks[file].low, marks[callee].index);
                }
            }
        }
        if (marks[file].low != marks[file].index) return;
        std::vector<std::string> component;
        for (std::string top;;) {
            top = stack.back();
            stack.pop_back();
            marks[top].onStack = false;
            component.push_back(top);
            if (top == file) break;
        }
        if (component.size() < 2) return;
        std::sort(component.begin(), component.end());
        out.push_back(component);
    };
    for (const auto& [file, edges] : calls)
        if (marks[file].index < 0) visit(visit, file);
    std::sort(out.begin(), out.end());
    return out;
}

// Whether a circle found lies within an allowed one: every file of it matches
// a prefix of that row (a circle that has shrunk still passes; one that a file
// has joined does not).
bool IsAllowedCircle(const FloorTable& table, const std::vector<std::string>& circle) {
    return std::any_of(table.circles.begin(), table.circles.end(), [&](const ferrimo::test::AllowedCircle& row) {
        return std::all_of(circle.begin(), circle.end(),
                           [&](const std::string& file) { return ferrimo::test::InAny(row.files, file); });
    });
}

// Every circle of files that no "circle" row allows: one message each, naming
// its files and the calls that close it (a few symbols per pair of files).
std::vector<std::string> CheckCircles(const FloorTable& table, const std::map<std::string, ObjectSymbols>& objects) {
    const CallGraph calls = CallsBetweenFiles(objects);
    std::vector<std::string> out;
    for (const auto& circle : Circles(calls)) {
        if (IsAllowedCircle(table, circle)) continue;
        std::string message = "circle of files:";
        for (const auto& file : circle) message += " " + file;
        const std::set<std::string> members(circle.begin(), circle.end());
        for (const auto& file : circle) {
            for (const auto& [callee, symbols] : calls.at(file)) {
                if (!members.count(callee)) continue;
                message += "\n    " + file + " -> " + callee + ":";
                int shown = 0;
                for (const auto& name : symbols) {
                    if (shown == 3) {
                        message += "; ...";
                        break;
                    }
                    message += (shown++ ? "; " : " ") + Demangled(name);
                }
            }
        }
        out.push_back(message);
    }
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

// The symbols of the product's objects, read once for the checks below;
// empty with *error when they cannot be read.
const std::map<std::string, ObjectSymbols>& ProductSymbols(std::string* error) {
    static std::string readError;
    static const std::map<std::string, ObjectSymbols> symbols = [] {
        std::ifstream list(FERRIMO_LAYOUT_OBJECTS);
        if (!list) {
            readError = std::string("cannot read the build's object list ") + FERRIMO_LAYOUT_OBJECTS;
            return std::map<std::string, ObjectSymbols>{};
        }
        std::vector<std::string> objects;
        for (std::string line; std::getline(list, line);)
            if (!line.empty()) objects.push_back(line);
        std::string output;
        if (objects.size() <= 100u) {
            readError = "the build's object list names " + std::to_string(objects.size()) + " objects";
            return std::map<std::string, ObjectSymbols>{};
        }
        if (!RunNm(objects, &output, &readError)) return std::map<std::string, ObjectSymbols>{};
        std::istringstream in(output);
        auto read = ReadNmOutput(in);
        // Every object was read, so the checks cannot pass on an empty reading.
        if (read.size() != objects.size()) {
            readError = "nm gave the symbols of " + std::to_string(read.size()) + " of " +
                        std::to_string(objects.size()) + " objects";
            return std::map<std::string, ObjectSymbols>{};
        }
        return read;
    }();
    *error = readError;
    return symbols;
}

TEST(Links, EveryCallOfTheProgramRespectsTheFloorTable) {
    FloorTable table = ReadFloorTable(ferrimo::test::SourceDir() / "floors.txt");
    ASSERT_TRUE(table.errors.empty()) << Join(table.errors);
    std::string error;
    const auto& symbols = ProductSymbols(&error);
    ASSERT_TRUE(error.empty()) << error;
    auto found = CheckLinks(table, symbols);
    EXPECT_TRUE(found.empty()) << Join(found);
}

TEST(Links, NoCircleOfFilesStandsButTheAllowedOnes) {
    FloorTable table = ReadFloorTable(ferrimo::test::SourceDir() / "floors.txt");
    ASSERT_TRUE(table.errors.empty()) << Join(table.errors);
    std::string error;
    const auto& symbols = ProductSymbols(&error);
    ASSERT_TRUE(error.empty()) << error;
    auto found = CheckCircles(table, symbols);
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
    // A folder the table does not name, calling up into the highest floor,
    // and one that calls nothing: both stand on no floor.
    objects["extra/e.cpp"] = {{"_Z5Extrav"}, {"_Z4Highv"}};
    objects["lone/f.cpp"] = {{"_Z4Lonev"}, {}};
    const std::vector<std::string> expected = {
        "extra/e.cpp: object of a folder not in floors.txt",
        "lone/f.cpp: object of a folder not in floors.txt",
        "low/a.cpp: uses High(), defined in high/b.cpp (goes up a floor)",
        "low/a.cpp: uses gState, defined in high/b.cpp (goes up a floor)",
        "low/ok.cpp: uses High(), defined in high/b.cpp (goes up a floor)",
    };
    EXPECT_EQ(CheckLinks(table, objects), expected);
}

TEST(Links, AUseOfTestSupportIsFoundOutsideItsOwnModules) {
    // The support modules stand on the low floor; the objects read are the
    // program's and the support's (the tests' and the bench's are not).
    ferrimo::test::TempWorkDir dir;
    std::ofstream(dir.path() / "floors.txt") << "floor low: low\nfloor high: high\n"
                                                "support low/fake low/model for bench : the test double\n"
                                                "tools: tools bench\ntests: tests\n";
    FloorTable table = ReadFloorTable(dir.path() / "floors.txt");
    ASSERT_TRUE(table.errors.empty()) << Join(table.errors);
    std::map<std::string, ObjectSymbols> objects;
    objects["low/disk.cpp"] = {{"_Z4Diskv"}, {"_Z4Armsv"}};
    objects["low/fake.cpp"] = {{"_Z4Armsv"}, {"_Z4Diskv", "_Z4Losev"}};
    objects["low/model.cpp"] = {{"_Z4Losev"}, {}};
    objects["high/store.cpp"] = {{}, {"_Z4Diskv", "_Z4Losev"}};
    const std::vector<std::string> expected = {
        "high/store.cpp: uses Lose(), defined in low/model.cpp (test support, which the program is built without)",
        "low/disk.cpp: uses Arms(), defined in low/fake.cpp (test support, which the program is built without)",
    };
    EXPECT_EQ(CheckLinks(table, objects), expected);
}

TEST(Links, ACircleOfFilesIsFoundUnlessARowAllowsAllOfIt) {
    ferrimo::test::TempWorkDir dir;
    std::ofstream(dir.path() / "floors.txt")
        << "floor low: low\nfloor high: high\n"
           "circle high/p high/q high/r high/w : procedures that call one another\n"
           "tools: tools\ntests: tests\n";
    FloorTable table = ReadFloorTable(dir.path() / "floors.txt");
    ASSERT_TRUE(table.errors.empty()) << Join(table.errors);
    std::map<std::string, ObjectSymbols> objects;
    // low/a <-> low/b, and low/c -> low/d -> low/e -> low/c: two circles;
    // low/f uses itself and low/a without a way back.
    objects["low/a.cpp"] = {{"_Z1av"}, {"_Z1bv"}};
    objects["low/b.cpp"] = {{"_Z1bv", "gB"}, {"_Z1av"}};
    objects["low/c.cpp"] = {{"_Z1cv"}, {"_Z1dv"}};
    objects["low/d.cpp"] = {{"_Z1dv"}, {"_Z1ev"}};
    objects["low/e.cpp"] = {{"_Z1ev"}, {"_Z1cv", "_Z1fv"}};
    objects["low/f.cpp"] = {{"_Z1fv"}, {"_Z1fv", "_Z1av", "gB"}};
    // A circle within the files of the allowed row (the row's high/w has left
    // it): it stands.
    objects["high/p.cpp"] = {{"_Z1pv"}, {"_Z1qv"}};
    objects["high/q.cpp"] = {{"_Z1qv"}, {"_Z1pv", "_Z1rv"}};
    objects["high/r.cpp"] = {{"_Z1rv"}, {"_Z1qv"}};
    // A circle of the high floor that no row names; high/u only uses itself.
    objects["high/s.cpp"] = {{"_Z1sv"}, {"_Z1tv"}};
    objects["high/t.cpp"] = {{"_Z1tv"}, {"_Z1sv"}};
    objects["high/u.cpp"] = {{"_Z1uv"}, {"_Z1uv"}};
    const std::vector<std::string> expected = {
        "circle of files: low/a.cpp low/b.cpp\n    low/a.cpp -> low/b.cpp: b()\n    low/b.cpp -> low/a.cpp: a()",
        "circle of files: low/c.cpp low/d.cpp low/e.cpp\n    low/c.cpp -> low/d.cpp: d()\n"
        "    low/d.cpp -> low/e.cpp: e()\n    low/e.cpp -> low/c.cpp: c()",
        "circle of files: high/s.cpp high/t.cpp\n    high/s.cpp -> high/t.cpp: t()\n    high/t.cpp -> high/s.cpp: s()",
    };
    auto found = CheckCircles(table, objects);
    std::sort(found.begin(), found.end());
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(found, sorted);

    // Files that join the allowed circle make the whole circle fail.
    objects["high/r.cpp"] = {{"_Z1rv"}, {"_Z1qv", "_Z1sv"}};
    objects["high/s.cpp"] = {{"_Z1sv"}, {"_Z1tv", "_Z1rv"}};
    found = CheckCircles(table, objects);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_NE(found[0].find("circle of files: high/p.cpp high/q.cpp high/r.cpp high/s.cpp high/t.cpp\n"),
              std::string::npos)
        << found[0];
}

TEST(Links, ACircleRowNamesTwoFilesOrMoreAndItsReason) {
    ferrimo::test::TempWorkDir dir;
    std::ofstream(dir.path() / "floors.txt") << "floor low: low\ncircle low/a low/b : a reason\n"
                                                "circle low/a : one file\ncircle low/a low/b :\n"
                                                "tools: tools\ntests: tests\n";
    FloorTable table = ReadFloorTable(dir.path() / "floors.txt");
    EXPECT_EQ(table.errors, (std::vector<std::string>{"floors.txt:3: bad circle row", "floors.txt:4: bad circle row"}));
    ASSERT_EQ(table.circles.size(), 1u);
    EXPECT_EQ(table.circles[0].files, (std::vector<std::string>{"low/a", "low/b"}));
    EXPECT_EQ(table.circles[0].reason, "a reason");
}

}  // namespace
