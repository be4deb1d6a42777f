// The instrument dialogs' own files: the list of the eyepiece pool and the
// telescope catalog "scopes.bin".
#include "dialogs/instruments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/user/dialog.h"
#include "platform/win.h"
#include "tests/fixtures/scripted.h"
#include "tests/fixtures/store_samples.h"
#include "tools/writers/nv2_seed.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

namespace fs = std::filesystem;
using namespace ferrimo::test;

namespace {

const DialogItemTemplate kPoolItems[] = {{"ListBox", kEyepiecePoolListId, "", WS_BORDER, 5, 5, 100, 80}};
const DialogTemplate kPoolDialog = {"PoolDlg", WS_POPUP, 0, 0, 120, 100, "", "MS Sans Serif", 8, kPoolItems, 1};

std::vector<std::string> ListRows(HWND dialog) {
    std::vector<std::string> rows;
    const int n = static_cast<int>(SendDlgItemMessageA(dialog, kEyepiecePoolListId, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char text[128] = "";
        SendDlgItemMessageA(dialog, kEyepiecePoolListId, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        rows.emplace_back(text);
    }
    return rows;
}

TEST(EyepiecePool, FillListGivesTheCountAndClearsThePoolRow) {
    TempWorkDir dir;
    ScriptedUi ui;
    HWND dialog = CreateDialogIndirectParamA(nullptr, &kPoolDialog, nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    // Stale entries beyond the count are not listed.
    WriteUserPool({kThreeEyepieces[2], kThreeEyepieces[0], kThreeEyepieces[1]}, 9, 2);
    SendDlgItemMessageA(dialog, kEyepiecePoolListId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("old"));

    // No telescope context open: the list and the count, nothing else.
    uint16_t count = 77;
    FillEyepiecePoolList(dialog, &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(ListRows(dialog), (std::vector<std::string>{"Ortho 6mm", "Plossl 25mm"}));

    InstrumentDialogContext context{};
    context.poolRow = 4;
    TelescopeDialogContext = &context;
    count = 77;
    FillEyepiecePoolList(dialog, &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(context.poolRow, -1);

    // An entry that does not read stops the filling: poolRow and count stay.
    WriteUserPool(kThreeEyepieces, 9, 5);
    context.poolRow = 4;
    count = 77;
    FillEyepiecePoolList(dialog, &count);
    EXPECT_EQ(count, 77);
    EXPECT_EQ(context.poolRow, 4);
    EXPECT_EQ(ListRows(dialog).size(), 3u);

    // A header that does not read changes neither the list nor the count.
    ASSERT_TRUE(WriteFileBytes("user/eyep.bin", std::string(3, '\0')));
    FillEyepiecePoolList(dialog, &count);
    EXPECT_EQ(count, 77);
    EXPECT_EQ(ListRows(dialog).size(), 3u);
    TelescopeDialogContext = nullptr;
    DestroyWindow(dialog);
}

TEST(TelescopeCatalog, RecordsThatReadAndNoneBeyond) {
    TempWorkDir dir;
    uint32_t count = 99;
    EXPECT_EQ(OpenTelescopeCatalog(&count), nullptr);
    ASSERT_TRUE(WriteFileBytes("scopes.bin", std::string(3, '\0')));
    EXPECT_EQ(OpenTelescopeCatalog(&count), nullptr);
    EXPECT_EQ(count, 99u);

    std::vector<TelescopeCatalogFixture> scopes = DefaultTelescopeCatalog();
    scopes[1].name = std::string(65, 'L');  // no NUL in its field
    // Count 3, but the file ends inside the third record.
    ASSERT_TRUE(WriteTelescopeCatalog("scopes.bin", scopes, std::nullopt, 4 + 85 * 2 + 40));
    FILE* file = OpenTelescopeCatalog(&count);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(count, 3u);
    TelescopeCatalogRecord record;
    ASSERT_EQ(ReadTelescopeCatalogRecord(file, 0, &record), 1);
    EXPECT_EQ(record.opticsType, 1);
    EXPECT_EQ(record.mount, 0);
    const double aperture = record.aperture, focalLength = record.focalLength;
    EXPECT_EQ(aperture, 80.0);
    EXPECT_EQ(focalLength, 600.0);
    EXPECT_STREQ(record.name, "Refractor 80/600");
    ASSERT_EQ(ReadTelescopeCatalogRecord(file, 1, &record), 1);
    EXPECT_EQ(std::string(record.name), std::string(64, 'L'));
    EXPECT_EQ(ReadTelescopeCatalogRecord(file, 2, &record), 0);
    EXPECT_EQ(ReadTelescopeCatalogRecord(nullptr, 0, &record), 0);
    std::fclose(file);
}

TEST(TelescopeCatalog, ACatalogRowBecomesTheInstrumentsNameMountAndMainOptics) {
    TelescopeCatalogRecord row{};
    row.opticsType = 2;
    row.mount = 1;
    row.aperture = 150.0;
    row.focalLength = 750.0;
    row.leftRight = 0;
    row.upDown = 1;
    const std::string longName = "Newtonian 150/750 on a German mount, deluxe";
    ASSERT_GT(longName.size(), 40u);
    std::memcpy(row.name, longName.c_str(), longName.size() + 1);

    // Every byte the row does not set stays as the caller left it.
    InstrumentRecord record;
    std::memset(&record, 0x77, sizeof record);
    InstrumentRecord before = record;
    ApplyCatalogTelescope(&record, &row);
    EXPECT_EQ(std::string(record.name), longName.substr(0, 31));
    EXPECT_EQ(record.mount, 1);
    const OpticsBlock& main = record.mainOptics;
    EXPECT_STREQ(main.name, "Main Scope");
    EXPECT_EQ(main.opticsType, 2);
    // Through inches (x 0.03937) and back (x 25.4): not quite the catalog's millimetres.
    const double aperture = main.aperture, focalLength = main.focalLength, ratio = main.focalRatio;
    const double condition = main.condition;
    EXPECT_NEAR(aperture, 149.9997, 1e-9);
    EXPECT_NEAR(focalLength, 749.9985, 1e-9);
    EXPECT_DOUBLE_EQ(ratio, 5.0);
    EXPECT_EQ(main.leftRight, 0);
    EXPECT_EQ(main.upDown, 1);
    EXPECT_EQ(condition, 0.5);
    // The rest of the record, the main optics' eyepieces included, is untouched.
    std::memcpy(before.name, record.name, sizeof record.name);
    before.mount = record.mount;
    const std::size_t head = offsetof(OpticsBlock, eyepieceCount);
    std::memcpy(&before.mainOptics, &record.mainOptics, head);
    EXPECT_EQ(std::memcmp(&before, &record, sizeof record), 0);

    ApplyCatalogTelescope(&record, nullptr);
    ApplyCatalogTelescope(nullptr, &row);
    EXPECT_EQ(std::memcmp(&before, &record, sizeof record), 0);
}

}  // namespace
