// The base fixtures of the import tests. ImportWalkTest runs a worker's core
// without windows in a fresh working folder ("v1" and "user" made, V1Folder
// set, the import log open); ImportTabTest runs the whole program on the
// program folders under the scripted user and reads the tab's Table and the
// result boxes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "controls/table.h"
#include "platform/user/winuser_inspect.h"
#include "shell/importlog/importlog.h"
#include "shell/importlog/importresult.h"
#include "shell/listtab/listdlg.h"
#include "shell/winmain.h"
#include "tests/fixtures/program_run.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace ferrimo::test {

// A 1.x list object of the given type and id, at a place every object may
// stand (right ascension 1.25, declination -0.5 radians, magnitude 7.5).
inline V1ObjectFixture V1ListObject(uint8_t type, int32_t id, uint8_t flags = 0) {
    V1ObjectFixture o;
    o.rightAscension = 1.25f;
    o.declination = -0.5f;
    o.flags = flags;
    o.magnitude = 7.5f;
    o.id = id;
    o.type = type;
    return o;
}
// A 1.x observing list of these objects.
inline V1ListFixture V1List(const std::string& name, std::vector<V1ObjectFixture> objects) {
    V1ListFixture list;
    list.name = name;
    list.objects = std::move(objects);
    return list;
}
// A 1.x telescope of one optical system, "Main", without eyepieces.
inline V1InstrumentFixture V1Scope(const std::string& name) {
    V1InstrumentFixture scope;
    scope.name = name;
    scope.main.name = "Main";
    return scope;
}

inline void ExpectCounters(const ImportCounters& c, int imported, int total, int skipped) {
    EXPECT_EQ(c.imported, imported);
    EXPECT_EQ(c.total, total);
    EXPECT_EQ(c.skipped, skipped);
}

// What the import has written to "ferrimo.log" so far.
inline std::string ImportLogText() {
    if (ImportLog) std::fflush(ImportLog);
    return ReadFileBytes("ferrimo.log");
}
// An empty "ferrimo.log", open again.
inline void RestartImportLog() {
    ResetImportLog();
    std::filesystem::remove(kImportLogPath);
    OpenImportLog();
}

class ImportWalkTest : public ::testing::Test {
protected:
    explicit ImportWalkTest(ListImportCore core) : core_(core) {
        std::filesystem::create_directories("v1");
        std::filesystem::create_directories("user");
        SetV1Folder("v1");
        OpenImportLog();
    }
    ~ImportWalkTest() override {
        ResetImportLog();
        ResetShellState();
    }
    static std::string Log() { return ImportLogText(); }
    static void RestartLog() { RestartImportLog(); }
    // The core over these check bytes.
    int Run(const std::vector<uint8_t>& checks, ImportCounters* counters) {
        return core_(checks.data(), static_cast<int>(checks.size()), counters);
    }
    TempWorkDir dir_;

private:
    ListImportCore core_;
};

class ImportTabTest : public ::testing::Test {
protected:
    explicit ImportTabTest(const Nv2SeedOptions& seed = {}) { EXPECT_TRUE(WriteProgramFolders(seed)); }
    ~ImportTabTest() override { EndProgramRun(); }
    // Row `row` of the open tab's Table, as shown.
    static std::string Row(int row) {
        char text[128] = "";
        SendDlgItemMessageA(TabChild, kListTableId, LB_GETTEXT, static_cast<WPARAM>(row),
                            reinterpret_cast<LPARAM>(text));
        return text;
    }
    // Every row of the open tab's Table, as shown.
    static std::vector<std::string> Rows() {
        HWND table = GetDlgItem(TabChild, kListTableId);
        std::vector<std::string> rows;
        // The Table does not pass the row count on: its list box gives it.
        const int n = static_cast<int>(SendDlgItemMessageA(table, kTableListId, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) rows.push_back(Row(i));
        return rows;
    }
    // The result boxes shown so far: owner, title "Ferrimo Message", OK and these texts.
    static void ExpectBoxes(HWND owner, const std::vector<std::string>& texts) {
        const auto& boxes = RecordedMessageBoxes();
        ASSERT_EQ(boxes.size(), texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(boxes[i].owner, owner);
            EXPECT_EQ(boxes[i].title, "Ferrimo Message");
            EXPECT_EQ(boxes[i].text, texts[i]);
            EXPECT_EQ(boxes[i].flags, static_cast<UINT>(MB_OK));
        }
    }
    TempWorkDir dir_;
};

}  // namespace ferrimo::test
