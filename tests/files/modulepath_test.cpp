// The path of a file beside the program file.
#include "files/modulepath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gdi/gdi_inspect.h"
#include "tests/fixtures/scripted.h"
#include "tools/writers/program_data.h"
#include "tools/writers/testdir.h"

namespace {

TEST(BuildModulePath, FolderOfTheProgramAndTheFileName) {
    ferrimo::test::ScriptedUi ui;
    // A program name whose last separator is at the given index.
    auto programWithSeparatorAt = [](size_t index) {
        std::string name = "C:" + std::string(index - 2, 'p') + "\\ferrimo.exe";
        return name;
    };
    struct Case {
        std::string program;
        const char* file;
        std::string expected;
    };
    const std::string at114 = programWithSeparatorAt(114);
    const std::string at115 = programWithSeparatorAt(115);
    const Case cases[] = {
        {"C:\\Noctivue\\ferrimo.exe", "noctivue2.hlp", "C:\\Noctivue\\noctivue2.hlp"},
        // The layer reports the name with '\\' as the platform does.
        {"/opt/noctivue/ferrimo", "ferrimo.hlp", "\\opt\\noctivue\\ferrimo.hlp"},
        {"C:ferrimo.exe", "ferrimo.hlp", "C:ferrimo.hlp"},
        {"ferrimo.exe", "ferrimo.hlp", "ferrimo.hlp"},    // no separator: the file name alone
        {"\\ferrimo.exe", "ferrimo.hlp", "ferrimo.hlp"},  // a separator at the very start does not count
        // 115 characters of folder leave room for 13 of file name: exactly 128.
        {at114, "noctivue2.hlp", at114.substr(0, 115) + "noctivue2.hlp"},
        {at115, "noctivue2.hlp", at115.substr(0, 116) + "?"},
        // A program name longer than 128 characters is cut first.
        {"C:\\x\\" + std::string(200, 'n'), "f.hlp", "C:\\x\\f.hlp"},
        // A file name longer than the room left is cut at 128 characters.
        {at114, "a-very-long-help-file.hlp", at114.substr(0, 115) + "a-very-long-h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        SetModuleFileNameForTest(c.program.c_str());
        char out[kModulePathChars + 1 + 8];
        std::memset(out, 'Z', sizeof(out));
        BuildModulePath(nullptr, out, c.file);
        EXPECT_EQ(std::string(out), c.expected);
        EXPECT_LE(std::string(out).size(), static_cast<size_t>(kModulePathChars));
        EXPECT_EQ(out[kModulePathChars + 1], 'Z');  // nothing written past the 129 bytes
    }
}

}  // namespace
