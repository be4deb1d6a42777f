// Window utilities: folder browser, placement tests, anchors, the file-open
// record, module paths and the ".bin" backup.
#include "controls/winutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/comdlg/shellfolder.h"
#include "platform/script/commdlg_script.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/scripted.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::ReadFileBytes;
using ferrimo::test::WriteFileBytes;
namespace fs = std::filesystem;

// Every message goes to DefWindowProcA, so sizing, moving, minimising and maximising follow the
// system's default behaviour and the tests measure only what the utilities do.
LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// SetUp gives each test a registered window class and a top-level window to hold child controls.
// Since ui_ is a member, the scripted environment exists before SetUp registers the class and
// lasts until the test body has ended.
class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "WinUtilTest";
        ASSERT_NE(RegisterClassExA(&wc), 0);
        // The style has no WS_VISIBLE, so the window starts hidden. Its 400 by 300 is the outer
        // size; the anchor tests pass their reference sizes explicitly instead of measuring this
        // window.
        dialog_ = CreateWindowExA(0, "WinUtilTest", "Dialog", WS_OVERLAPPEDWINDOW, 50, 40, 400, 300, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(dialog_, nullptr);
    }
    // For a WS_CHILD window the menu argument carries the control identifier. Incrementing id_
    // first gives 101, 102 and so on, so siblings in one test never share an identifier. x and y
    // are client coordinates of dialog_.
    HWND Child(int x, int y, int w, int h) {
        return CreateWindowExA(0, "WinUtilTest", "", WS_CHILD | WS_VISIBLE, x, y, w, h, dialog_,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(++id_)), nullptr, nullptr);
    }
    // GetWindowRect answers in screen coordinates, so both corners are converted to the parent's
    // client area. The result compares directly with the values given to Child: right is x + width
    // and bottom is y + height.
    static RECT InParent(HWND child) {
        RECT r;
        GetWindowRect(child, &r);
        POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
        ScreenToClient(GetParent(child), &p[0]);
        ScreenToClient(GetParent(child), &p[1]);
        return RECT{p[0].x, p[0].y, p[1].x, p[1].y};
    }

    ferrimo::test::ScriptedUi ui_;
    HWND dialog_ = nullptr;
    int id_ = 100;
};

TEST_F(WindowsTest, RecordAnchorMeasuresInClientCoordinates) {
    HWND control = Child(100, 30, 50, 20);
    AnchorRecord record;
    // The 0xEE fill exposes a field that RecordAnchor fails to write; the check of reserved[0]
    // relies on it.
    std::memset(&record, 0xEE, sizeof(record));
    RecordAnchor(control, &record, 400, 300, 7, 1, kAnchorKeepRightGap);
    EXPECT_EQ(record.control, IdFromHandle(control));
    EXPECT_EQ(record.x, 100);
    EXPECT_EQ(record.y, 30);
    EXPECT_EQ(record.width, 50);
    EXPECT_EQ(record.height, 20);
    // The gap is the reference width less the control's right edge: 400 - (100 + 50) = 250.
    EXPECT_EQ(record.rightGap, 250);
    EXPECT_EQ(record.referenceWidth, 400);
    EXPECT_EQ(record.referenceHeight, 300);
    EXPECT_EQ(record.widthValue, 7);
    EXPECT_EQ(record.heightFlag, 1);
    EXPECT_EQ(record.options, kAnchorKeepRightGap);
    EXPECT_EQ(record.reserved[0], 0);
}

TEST_F(WindowsTest, ApplyAnchors) {
    struct Case {
        const char* name;
        int x, y, w, h;  // the control when recorded
        int32_t refW, refH, widthValue, heightFlag;
        uint8_t options;
        int32_t newW, newH;
        RECT expected;
    };
    // With reference 400 and new width 600, x scales as 100 * 600 / 400 = 150. A reference of 0
    // switches scaling off for that axis, which is why the new height 999 leaves y at 30 in the
    // first case. In the kAnchorFollowX case x moves by 20, the amount by which 40 grows at that
    // ratio, and the width stays 50. In the last case 1 * 3 / 2 = 1.5 must become 2 for position
    // and size alike, putting the far edges at 4.
    const Case cases[] = {
        {"scaled x", 100, 30, 50, 20, 400, 0, 0, 0, 0, 600, 999, {150, 30, 200, 50}},
        {"right gap kept, x stays",
         20,
         30,
         370,
         20,
         400,
         0,
         0,
         0,
         kAnchorKeepRightGap | kAnchorKeepX,
         500,
         300,
         {20, 30, 490, 50}},
        {"x follows the growth", 100, 30, 50, 20, 400, 0, 40, 0, kAnchorFollowX, 600, 300, {120, 30, 170, 50}},
        {"width and height scale", 100, 30, 50, 20, 400, 300, 1, 1, 0, 600, 450, {150, 45, 225, 75}},
        {"no references: unchanged", 100, 30, 50, 20, 0, 0, 1, 1, 0, 600, 450, {100, 30, 150, 50}},
        {"rounding half away from zero", 1, 1, 1, 1, 2, 2, 1, 1, 0, 3, 3, {2, 2, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND control = Child(c.x, c.y, c.w, c.h);
        AnchorRecord record{};
        RecordAnchor(control, &record, c.refW, c.refH, c.widthValue, c.heightFlag, c.options);
        // Only the case that keeps its right gap passes this condition: 400 - (20 + 370) = 10. At
        // the new width 500 the right edge must then land on 490, so the control widens from 370
        // to 470.
        if (c.refW == 400 && (c.options & kAnchorKeepRightGap)) {
            EXPECT_EQ(record.rightGap, 10);
        }
        EXPECT_TRUE(ApplyAnchors(&record, c.newW, c.newH));
        RECT r = InParent(control);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        DestroyWindow(control);
    }
    // A null record is refused with a false result.
    EXPECT_FALSE(ApplyAnchors(nullptr, 1, 1));
}

TEST_F(WindowsTest, PlacementTests) {
    ShowWindow(dialog_, SW_SHOWNORMAL);
    EXPECT_EQ(IsWindowMaximised(dialog_), 0);
    EXPECT_EQ(IsWindowMinimised(dialog_), 0);
    ShowWindow(dialog_, SW_MAXIMIZE);
    EXPECT_EQ(IsWindowMaximised(dialog_), 1);
    EXPECT_EQ(IsWindowMinimised(dialog_), 0);
    // The window goes straight from maximised to minimised, so the maximised test must report the
    // present state and not the one before it.
    ShowWindow(dialog_, SW_MINIMIZE);
    EXPECT_EQ(IsWindowMaximised(dialog_), 0);
    EXPECT_EQ(IsWindowMinimised(dialog_), 1);
    // A null window answers 0 to both questions, the same as a window in its normal state.
    EXPECT_EQ(IsWindowMaximised(nullptr), 0);
    EXPECT_EQ(IsWindowMinimised(nullptr), 0);
}

TEST(WinUtil, InitOpenFileNameFillsThe76Bytes) {
    OpenFileNameRecord record;
    // The fill is not zero, so a byte that InitOpenFileName leaves alone shows up in the loop at
    // the end.
    std::memset(&record, 0xAB, sizeof(record));
    HINSTANCE instance = HandleFromId<HINSTANCE>(0x1234);
    InitOpenFileName(&record, instance);
    uint8_t bytes[76];
    // Ties the byte offsets below to the record's size: a field that changes it stops the build.
    static_assert(sizeof(bytes) == sizeof(record));
    std::memcpy(bytes, &record, sizeof(bytes));
    // Reads four bytes at an offset through memcpy, which avoids alignment and aliasing trouble
    // with the byte array.
    auto u32 = [&](int at) {
        uint32_t v;
        std::memcpy(&v, bytes + at, 4);
        return v;
    };
    EXPECT_EQ(u32(0), 76u);
    EXPECT_EQ(u32(8), 0x1234u);
    EXPECT_EQ(u32(32), 255u);
    EXPECT_EQ(u32(40), 128u);
    // The four fields checked above take 16 bytes; the other 60 must be zero, which covers
    // pointers and flags that a caller has not set.
    for (int i = 0; i < 76; ++i) {
        if ((i >= 0 && i < 4) || (i >= 8 && i < 12) || (i >= 32 && i < 36) || (i >= 40 && i < 44)) continue;
        EXPECT_EQ(bytes[i], 0) << i;
    }
}

TEST(WinUtil, BrowseForFolder) {
    ferrimo::test::ScriptedUi ui;
    ferrimo::test::TempWorkDir dir;
    fs::create_directories(dir.path() / "nv1");
    const std::string folder = (dir.path() / "nv1").string();
    // The known text shows whether a call that returns 0 has touched the caller's buffer.
    char out[MAX_PATH] = "unchanged";

    // The answer is queued before the call because BrowseForFolder returns only when the browser
    // has been answered. The title selects the browser that the answer is meant for.
    browseFolder("Select Noctivue 1.x Path").answer(folder);
    EXPECT_EQ(BrowseForFolder(nullptr, "Select Noctivue 1.x Path", out), 1);
    EXPECT_EQ(std::string(out), folder);
    // Zero live blocks means that all memory taken from the shell's allocator was given back; the
    // check is repeated after cancel and after the failures.
    EXPECT_EQ(LiveShellBlocks(), 0);

    std::strcpy(out, "unchanged");
    browseFolder("Select Noctivue 1.x Path").cancel();
    EXPECT_EQ(BrowseForFolder(nullptr, "Select Noctivue 1.x Path", out), 0);
    EXPECT_STREQ(out, "unchanged");
    EXPECT_EQ(LiveShellBlocks(), 0);

    // A folder of 260 characters or more cannot be handed out.
    fs::path deep = dir.path();
    while (deep.string().size() < 270) deep /= std::string(30, 'd');
    fs::create_directories(deep);
    // The user does choose a folder here, yet the call returns 0: MAX_PATH is 260 with the
    // terminator, so at most 259 characters fit in out.
    browseFolder("Deep").answer(deep.string());
    EXPECT_EQ(BrowseForFolder(nullptr, "Deep", out), 0);
    EXPECT_STREQ(out, "unchanged");
    EXPECT_EQ(LiveShellBlocks(), 0);

    // Without the shell's allocator or its first block, no browser opens.
    FailShGetMalloc(true);
    EXPECT_EQ(BrowseForFolder(nullptr, "Select Noctivue 1.x Path", out), 0);
    // The allocator is made available again first, so that the next call fails on its block and
    // not on SHGetMalloc.
    FailShGetMalloc(false);
    FailShellAllocAfter(1);
    EXPECT_EQ(BrowseForFolder(nullptr, "Select Noctivue 1.x Path", out), 0);
    EXPECT_STREQ(out, "unchanged");
    EXPECT_EQ(LiveShellBlocks(), 0);
}

TEST(WinUtil, BuildModuleFilePathReturnsItsOutput) {
    ferrimo::test::ScriptedUi ui;
    SetModuleFileNameForTest("C:\\Noctivue\\ferrimo.exe");
    char out[129];
    // This compares addresses, not text: the function must return the caller's own buffer. The
    // next check shows the file part of the module path replaced and its folder kept.
    EXPECT_EQ(BuildModuleFilePath(nullptr, out, "ferrimo.hlp"), out);
    EXPECT_STREQ(out, "C:\\Noctivue\\ferrimo.hlp");
}

TEST(WinUtil, BackupAndRestore) {
    ferrimo::test::ScriptedUi ui;
    ferrimo::test::TempWorkDir dir;
    // Nothing to back up: nothing is created.
    EXPECT_EQ(BackupBinFile("user/loc"), 0);
    EXPECT_TRUE(fs::is_empty(dir.path()));
    // Nothing to restore: the ".bin" stays.
    ASSERT_TRUE(WriteFileBytes("user/loc.bin", std::string("\x02\x00orig\xff", 7)));
    // Restore returns 0 here with no ".bak" present, and also after a successful restore below.
    // Only -1 tells of a failure, so the file contents have to be checked as well.
    EXPECT_EQ(RestoreBinFile("user/loc"), 0);
    EXPECT_EQ(ReadFileBytes("user/loc.bin"), std::string("\x02\x00orig\xff", 7));

    EXPECT_EQ(BackupBinFile("user/loc"), 1);
    EXPECT_EQ(ReadFileBytes("user/loc.bak"), std::string("\x02\x00orig\xff", 7));
    // The new content is longer than the backup, so any tail left behind by the restore would
    // show.
    ASSERT_TRUE(WriteFileBytes("user/loc.bin", "changed and longer"));
    EXPECT_EQ(RestoreBinFile("user/loc"), 0);
    EXPECT_EQ(ReadFileBytes("user/loc.bin"), std::string("\x02\x00orig\xff", 7));
    // A restore uses up the backup, so a second one would find nothing to restore.
    EXPECT_FALSE(fs::exists("user/loc.bak"));

    // An empty file backs up as an empty file.
    ASSERT_TRUE(WriteFileBytes("empty.bin", ""));
    EXPECT_EQ(BackupBinFile("empty"), 1);
    EXPECT_TRUE(fs::exists("empty.bak"));
    EXPECT_EQ(fs::file_size("empty.bak"), 0u);

    // A backup that cannot be written leaves the older backup as it was.
    ASSERT_TRUE(WriteFileBytes("user/loc.bak", "older backup"));
    // A directory sitting on the temporary name stops the copy from being written. The backup is
    // written under "~copy" first and takes the ".bak" name only when complete.
    fs::create_directory("user/loc.bak~copy");
    EXPECT_EQ(BackupBinFile("user/loc"), 0);
    EXPECT_EQ(ReadFileBytes("user/loc.bak"), "older backup");
    fs::remove("user/loc.bak~copy");
    // A backup that cannot take its name is removed.
    fs::remove("user/loc.bak");
    // A directory with something in it cannot be replaced by a rename, so here the copy succeeds
    // and the last step fails.
    fs::create_directories("user/loc.bak/inside");
    EXPECT_EQ(BackupBinFile("user/loc"), 0);
    EXPECT_FALSE(fs::exists("user/loc.bak~copy"));
    fs::remove_all("user/loc.bak");

    // A restore whose rename fails reports -1 and keeps the ".bin".
    ASSERT_TRUE(WriteFileBytes("obs.bak", "backup"));
    fs::create_directories("obs.bin/keep");
    EXPECT_EQ(RestoreBinFile("obs"), -1);
    EXPECT_TRUE(fs::exists("obs.bin/keep"));
    EXPECT_EQ(ReadFileBytes("obs.bak"), "backup");
}

// The backup and the restore go through the store layer: a write, close or
// rename that fails leaves the ".bin" and the ".bak" as they were.
class BinBackupFaults : public ferrimo::test::StoreTest {};

TEST_F(BinBackupFaults, FailuresLeaveTheFilesAsTheyWere) {
    using ferrimo::test::WholeFileState;
    const std::string big(9000, 'b');  // three chunks of the copy
    auto source = [big] { WriteFileBytes("loc.bin", big); };
    auto withOlder = [big] {
        WriteFileBytes("loc.bin", big);
        WriteFileBytes("loc.bak", "older backup");
    };
    // Both files go into one string, so a change to either one shows in a single comparison.
    auto state = [] { return WholeFileState("loc.bin") + "|" + WholeFileState("loc.bak"); };
    // Each row gives a name, a setup, the operation and the state to compare. The backup returns 1
    // on success but the restore returns 0, so the restore row turns its result round to match the
    // others.
    ferrimo::test::RunFaultTable({
        {"first backup", source, [] { return BackupBinFile("loc"); }, state, true},
        {"backup over an older one", withOlder, [] { return BackupBinFile("loc"); }, state, true},
        {"restore", withOlder, [] { return RestoreBinFile("loc") == 0 ? 1 : 0; }, state, true},
    });
}

}  // namespace
