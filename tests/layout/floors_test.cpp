// Every include of the program's sources, quoted or bracketed, respects the
// floor table in "floors.txt": a file includes only from its own floor or
// below, or through an exception row. Tools never include the tests, and
// only the tests and the folders a support row names include its modules. Every
// source of the tree is read, so a folder that the table does not name fails
// with each of its files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/layout/floortable.h"
#include "tools/writers/testdir.h"

namespace {

namespace fs = std::filesystem;
using ferrimo::test::FloorOf;
using ferrimo::test::FloorTable;
using ferrimo::test::InAny;
using ferrimo::test::IsExcepted;
using ferrimo::test::Join;
using ferrimo::test::MayUseSupport;
using ferrimo::test::ReadFloorTable;
using ferrimo::test::SupportOf;
using ferrimo::test::SupportRow;

// The first folder of a path ("shell" of "shell/importlog/importlog.h").
std::string TopFolder(const std::string& path) { return path.substr(0, path.find('/')); }

// The top folders of the tree that the table names: an include written
// <shell/importlog/importlog.h> names a header of the tree as surely as a quoted one.
std::vector<std::string> ProjectFolders(const FloorTable& table) {
    std::vector<std::string> folders;
    for (const auto& [prefix, floor] : table.floorOf) folders.push_back(TopFolder(prefix));
    for (const auto& t : table.tools) folders.push_back(TopFolder(t));
    for (const auto& t : table.tests) folders.push_back(TopFolder(t));
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    return folders;
}

// Checks one source file; every offending include becomes one message.
void CheckFile(const FloorTable& table, const fs::path& root, const fs::path& file, std::vector<std::string>& out) {
    std::string from = fs::relative(file, root).generic_string();
    bool isTool = InAny(table.tools, from);
    if (InAny(table.tests, from)) return;
    int fromFloor = FloorOf(table, from);
    if (!isTool && fromFloor < 0) {
        out.push_back(from + ": folder not in floors.txt");
        return;
    }
    static const std::regex include(R"re(^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>))re");
    const std::vector<std::string> project = ProjectFolders(table);
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        const bool quoted = m[1].matched;
        std::string to = quoted ? m[1].str() : m[2].str();
        // A bracketed include of a folder that is not the tree's is a system header.
        if (!quoted && !std::binary_search(project.begin(), project.end(), TopFolder(to))) continue;
        std::string where = from + ":" + std::to_string(number) + ": includes " +
                            (quoted ? "\"" + to + "\"" : "<" + to + ">");
        if (InAny(table.tests, to)) {
            out.push_back(where + " (product code never includes the tests)");
            continue;
        }
        if (const SupportRow* support = SupportOf(table, to); support && !MayUseSupport(*support, from)) {
            out.push_back(where + " (test support, which the program is built without)");
            continue;
        }
        if (isTool) continue;
        int toFloor = FloorOf(table, to);
        if (toFloor < 0) {
            out.push_back(where + " (not a folder of floors.txt)");
            continue;
        }
        if (toFloor <= fromFloor) continue;
        if (!IsExcepted(table, from, to)) out.push_back(where + " (goes up a floor)");
    }
}

// Whether a folder of the tree holds no sources of it: a hidden folder, the
// build root of the Makefile, or a build folder configured elsewhere in the
// tree (it holds a CMakeCache.txt).
bool IsOutsideTheSources(const fs::path& root, const fs::path& folder) {
    const std::string name = folder.filename().string();
    if (!name.empty() && name[0] == '.') return true;
    if (folder.parent_path() == root && name == "build") return true;
    return fs::exists(folder / "CMakeCache.txt");
}

// Every source of the tree is checked, whatever folder it is in: a folder
// that floors.txt does not name fails with each of its files.
std::vector<std::string> CheckTree(const FloorTable& table, const fs::path& root) {
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_directory()) {
            if (IsOutsideTheSources(root, it->path())) it.disable_recursion_pending();
            continue;
        }
        auto ext = it->path().extension();
        if (it->is_regular_file() && (ext == ".cpp" || ext == ".h")) CheckFile(table, root, it->path(), out);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Floors, EveryIncludeOfTheProgramRespectsTheFloorTable) {
    fs::path root = ferrimo::test::SourceDir();
    FloorTable table = ReadFloorTable(root / "floors.txt");
    ASSERT_TRUE(table.errors.empty()) << Join(table.errors);
    ASSERT_FALSE(table.floorOf.empty());
    auto found = CheckTree(table, root);
    EXPECT_TRUE(found.empty()) << Join(found);
}

TEST(Floors, TheSourceFolderIsFoundWithoutTheSetting) {
    // A test binary run by hand, without FERRIMO_SOURCE_DIR, still finds the
    // source folder (and not the folder it runs in).
    const char* set = std::getenv("FERRIMO_SOURCE_DIR");
    const std::string saved = set ? set : "";
    unsetenv("FERRIMO_SOURCE_DIR");
    ferrimo::test::TempWorkDir elsewhere;
    fs::path found = ferrimo::test::SourceDir();
    if (set) setenv("FERRIMO_SOURCE_DIR", saved.c_str(), 1);
    EXPECT_TRUE(fs::exists(found / "floors.txt")) << found;
    EXPECT_NE(found, fs::current_path());
}

TEST(Floors, AnIncludeUpAFloorOrIntoTheTestsIsFound) {
    ferrimo::test::TempWorkDir dir;
    std::ofstream(dir.path() / "floors.txt") << "floor low: low\nfloor high: high\n"
                                                "allow low -> high/ok : a reason\ntools: tools\ntests: tests\n";
    fs::create_directories(dir.path() / "low");
    fs::create_directories(dir.path() / "high");
    fs::create_directories(dir.path() / "tools");
    std::ofstream(dir.path() / "low/a.cpp") << "#include \"low/b.h\"\n#include \"high/c.h\"\n#include \"high/ok.h\"\n";
    std::ofstream(dir.path() / "high/c.h") << "#include \"low/b.h\"\n#include \"other/x.h\"\n";
    std::ofstream(dir.path() / "tools/t.cpp") << "#include \"high/c.h\"\n#include \"tests/fixtures/f.h\"\n";
    FloorTable table = ReadFloorTable(dir.path() / "floors.txt");
    ASSERT_TRUE(table.errors.empty()) << Join(table.errors);
    auto found = CheckTree(table, dir.path());
    std::vector<std::string> expected = {
        "high/c.h:2: includes \"other/x.h\" (not a folder of floors.txt)",
        "low/a.cpp:2: includes \"high/c.h\" (goes up a floor)",
        "tools/t.cpp:2: includes \"tests/fixtures/f.h\" (product code never includes the tests)",
    };
    EXPECT_EQ(found, expected);
}

TEST(Floors, EveryFolderOfTheTreeIsCheckedAndOneTheTableDoesNotNameFails) {
    // A new top-level folder (and a file beside the folders) is walked as
    // the listed ones are; hidden folders and build folders hold no sources.
    ferrimo::test::TempWorkDir dir;
    std::ofstream(dir.path() / "floors.txt") << "floor low: low\nfloor high: high\ntools: tools\ntests: tests\n";
    for (const char* d : {"low", "high", "extra/deep", ".git", "build/debug", "out"}) {
        fs::create_directories(dir.path() / d);
    }
    std::ofstream(dir.path() / "extra/deep/a.cpp") << "#include \"high/c.h\"\n";
    std::ofstream(dir.path() / "extra/b.h") << "int B();\n";
    std::ofstream(dir.path() / "loose.cpp") << "#include \"low/b.h\"\n";
    std::ofstream(dir.path() / "high/c.h") << "#include \"low/b.h\"\n";
    std::ofstream(dir.path() / ".git/x.cpp") << "#include \"high/c.h\"\n";
    std::ofstream(dir.path() / "build/debug/y.cpp") << "#include \"high/c.h\"\n";
    std::ofstream(dir.path() / "out/CMakeCache.txt") << "";
    std::ofstream(dir.path() / "out/z.cpp") << "#include \"high/c.h\"\n";
    FloorTable table = ReadFloorTable(dir.path() / "floors.txt");
    ASSERT_TRUE(table.errors.empty()) << Join(table.errors);
    auto found = CheckTree(table, dir.path());
    std::vector<std::string> expected = {
        "extra/b.h: folder not in floors.txt",
        "extra/deep/a.cpp: folder not in floors.txt",
        "loose.cpp: folder not in floors.txt",
    };
    EXPECT_EQ(found, expected);
}

TEST(Floors, OnlyTheTestsAndTheNamedFoldersIncludeTestSupport) {
    // The support modules stand on the low floor: a store above them, a tool
    // and a header of the program may not include them; the bench, the tests
    // and the modules themselves may.
    ferrimo::test::TempWorkDir dir;
    std::ofstream(dir.path() / "floors.txt") << "floor low: low\nfloor high: high\n"
                                                "support low/fake low/model for bench : the test double\n"
                                                "tools: tools bench\ntests: tests\n";
    for (const char* d : {"low", "high", "tools", "bench", "tests"}) fs::create_directories(dir.path() / d);
    std::ofstream(dir.path() / "low/fake.cpp") << "#include \"low/fake.h\"\n#include \"low/model.h\"\n";
    std::ofstream(dir.path() / "low/real.h") << "#include \"low/fake.h\"\n#include \"low/fakes.h\"\n";
    std::ofstream(dir.path() / "high/store.cpp") << "#include \"low/real.h\"\n#include <low/model.h>\n";
    std::ofstream(dir.path() / "tools/t.cpp") << "#include \"low/fake.h\"\n";
    std::ofstream(dir.path() / "bench/b.cpp") << "#include \"low/fake.h\"\n#include \"low/model.h\"\n";
    std::ofstream(dir.path() / "tests/x.cpp") << "#include \"low/fake.h\"\n";
    FloorTable table = ReadFloorTable(dir.path() / "floors.txt");
    ASSERT_TRUE(table.errors.empty()) << Join(table.errors);
    auto found = CheckTree(table, dir.path());
    std::vector<std::string> expected = {
        "high/store.cpp:2: includes <low/model.h> (test support, which the program is built without)",
        "low/real.h:1: includes \"low/fake.h\" (test support, which the program is built without)",
        "tools/t.cpp:1: includes \"low/fake.h\" (test support, which the program is built without)",
    };
    EXPECT_EQ(found, expected);

    // A row names its modules, "for" and its folders, and a reason.
    std::ofstream(dir.path() / "floors.txt") << "floor low: low\nsupport low/a for bench : ok\n"
                                                "support low/a bench : no for\nsupport for bench : no module\n"
                                                "support low/a for : no folder\nsupport low/a for bench :\n"
                                                "tools: tools\ntests: tests\n";
    table = ReadFloorTable(dir.path() / "floors.txt");
    EXPECT_EQ(table.errors,
              (std::vector<std::string>{"floors.txt:3: bad support row", "floors.txt:4: bad support row",
                                        "floors.txt:5: bad support row", "floors.txt:6: bad support row"}));
    ASSERT_EQ(table.support.size(), 1u);
    EXPECT_EQ(table.support[0].modules, std::vector<std::string>{"low/a"});
    EXPECT_EQ(table.support[0].users, std::vector<std::string>{"bench"});
}

TEST(Floors, ABracketedIncludeOfTheTreeIsCheckedAsAQuotedOne) {
    ferrimo::test::TempWorkDir dir;
    std::ofstream(dir.path() / "floors.txt") << "floor low: low\nfloor high: high\ntools: tools\ntests: tests\n";
    fs::create_directories(dir.path() / "low");
    fs::create_directories(dir.path() / "high");
    std::ofstream(dir.path() / "low/a.cpp") << "#include <cstdio>\n#include <high/c.h>\n#include <sys/stat.h>\n"
                                               "#  include <low/b.h>\n#include <tests/fixtures/f.h>\n";
    FloorTable table = ReadFloorTable(dir.path() / "floors.txt");
    ASSERT_TRUE(table.errors.empty()) << Join(table.errors);
    auto found = CheckTree(table, dir.path());
    std::vector<std::string> expected = {
        "low/a.cpp:2: includes <high/c.h> (goes up a floor)",
        "low/a.cpp:5: includes <tests/fixtures/f.h> (product code never includes the tests)",
    };
    EXPECT_EQ(found, expected);
}

TEST(Floors, TheLongestFolderPrefixGivesTheFloorOfASubFolder) {
    // A folder split into sub-floors, with headers of its own above them (as
    // the platform's parts under platform/, and platform/win.h over them).
    ferrimo::test::TempWorkDir dir;
    std::ofstream(dir.path() / "floors.txt") << "floor base: lay/base\nfloor part: lay/part\nfloor lay: lay\n"
                                                "floor user: lay/user\nfloor app: app\ntools: tools\ntests: tests\n";
    for (const char* d : {"lay/base", "lay/part", "lay/user", "app"}) fs::create_directories(dir.path() / d);
    std::ofstream(dir.path() / "lay/base/b.cpp") << "#include \"lay/base/b.h\"\n#include \"lay/part/p.h\"\n"
                                                    "#include \"lay/all.h\"\n";
    std::ofstream(dir.path() / "lay/part/p.cpp") << "#include \"lay/base/b.h\"\n#include \"lay/user/u.h\"\n";
    std::ofstream(dir.path() / "lay/all.h") << "#include \"lay/base/b.h\"\n#include \"lay/part/p.h\"\n"
                                               "#include \"lay/user/u.h\"\n";
    std::ofstream(dir.path() / "lay/user/u.cpp") << "#include \"lay/all.h\"\n#include \"app/a.h\"\n";
    std::ofstream(dir.path() / "app/a.cpp") << "#include \"lay/all.h\"\n#include \"lay/user/u.h\"\n";
    FloorTable table = ReadFloorTable(dir.path() / "floors.txt");
    ASSERT_TRUE(table.errors.empty()) << Join(table.errors);
    auto found = CheckTree(table, dir.path());
    std::vector<std::string> expected = {
        "lay/all.h:3: includes \"lay/user/u.h\" (goes up a floor)",
        "lay/base/b.cpp:2: includes \"lay/part/p.h\" (goes up a floor)",
        "lay/base/b.cpp:3: includes \"lay/all.h\" (goes up a floor)",
        "lay/part/p.cpp:2: includes \"lay/user/u.h\" (goes up a floor)",
        "lay/user/u.cpp:2: includes \"app/a.h\" (goes up a floor)",
    };
    EXPECT_EQ(found, expected);
}

}  // namespace
