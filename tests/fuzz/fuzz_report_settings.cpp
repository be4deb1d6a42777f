// The telescope report's outside input: the blocks of "user/dds.bin" under
// keys 39 (column widths, observer, site, sort key) and 47 (margins and font),
// and the working telescope record as the instrument store gives it. The
// report opens on them, draws and sorts its table by every column, prints on
// the default printer, keeps its print settings and copies its text.
// Input: "user/dds.bin", then the instrument record (parts; a short record is
// filled with zeros).
#include <algorithm>
#include <cstring>

#include "controls/hypertext.h"
#include "dialogs/instcontext.h"
#include "dialogs/print.h"
#include "dialogs/report.h"
#include "dialogs/scope.h"
#include "platform/script/script.h"
#include "platform/win.h"
#include "resources/program.h"
#include "resources/report_dialogs.h"
#include "stores/settings.h"
#include "tests/fixtures/prefs_writer.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/v1_writer.h"

using namespace ferrimo::fuzz;

namespace {

void ClickHeader(HWND report, int column) {
    NMHEADERA notice{};
    notice.hdr.hwndFrom = GetDlgItem(report, kReportHeaderId);
    notice.hdr.idFrom = kReportHeaderId;
    notice.hdr.code = HDN_ITEMCLICKA;
    notice.iItem = column;
    SendMessageA(report, WM_NOTIFY, kReportHeaderId, reinterpret_cast<LPARAM>(&notice));
}

void Command(HWND dialog, int id) { SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

void ResetReportState() {
    ResetReportForTest();
    ResetScopeDialogsForTest();
    ResetPrintSupportForTest();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Boxes that ask (the margin question) have no answer: keep it quiet.
    SetScriptFailureHandler(+[](const std::string&) {});
    ResetForTest();
    ScriptClear();
    ScriptSetAutoOk(true);
    const std::vector<std::string_view> parts = PutInputParts({"user/dds.bin", ""}, data, size, {}, kEveryPart);
    ResetReportState();

    HINSTANCE instance = ProgramInstance();
    RegisterHyperTextClass(instance);
    InstrumentDialogContext* context = CreateInstrumentContext(kTelescopeFamily, instance);
    if (!context) return 0;
    std::memset(&context->working, 0, sizeof context->working);
    if (!parts[1].empty())
        std::memcpy(&context->working, parts[1].data(), std::min(parts[1].size(), sizeof context->working));

    if (HWND report = CreateDialogParamA(instance, "ReportDlg", nullptr, ReportDlgProc, 0)) {
        ShowWindow(report, SW_SHOW);
        HWND list = GetDlgItem(report, kReportListId);
        UpdateWindow(list);
        // Every key and its reverse; the rows are drawn in the last order.
        for (int column : {0, 1, 2, 3, 3, 2, 1}) ClickHeader(report, column);
        UpdateWindow(list);
        // Print with the stored margins and font, then keep them (key 47).
        if (HWND print = CreateDialogParamA(instance, "PrintInstDlg", report, PrintInstDlgProc, 0)) {
            Command(print, IDOK);
            DestroyWindow(print);
        }
        CopyTelescopeReport(report);
        DestroyWindow(report);
    }
    FreeInstrumentContext(kTelescopeFamily);
    ResetReportState();
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    // Key 39: widths, the observer, the site's record (without its extra), the key.
    auto reportSettings = [](std::vector<uint32_t> widths, uint32_t sortKey) {
        std::string block(236, '\0');
        for (std::size_t i = 0; i < 4; ++i) PutU32(block, 4 * i, widths[i]);
        block.replace(16, 84, ObserverRecordBytes({"Club Observer", 35, 7.0, 0.75}));
        block.replace(100, 132,
                      LocationEntryBytes(SiteFixture("Ranch", 105.5, 32.9, 2225.0, 7.0, -7.0)).substr(0, 132));
        PutU32(block, 232, sortKey);
        return block;
    };
    // Key 47: margins (wanted, minimum, usable per side), then the font.
    auto printSettings = [](double margin, const std::string& face) {
        std::string block(156, '\0');
        for (std::size_t side = 0; side < 4; ++side) PutF64(block, 24 * side, margin);
        PutU32(block, 96, 16);        // height
        PutU32(block, 112, 400);      // weight
        PutU8(block, 96 + 27, 0x20);  // swiss
        PutText(block, 96 + 28, 32, face);
        return block;
    };
    auto telescope = [](int eyepieces, bool finder) {
        InstrumentFixture f;
        f.id = 1;
        f.name = "Test 200";
        f.zeroed = true;
        f.opticsCount = finder ? 2 : 1;
        f.displayUnit = 3;
        f.mount = 1;
        OpticsFixture main;
        main.type = 2;
        main.aperture = 200.0;
        main.focalLength = 1000.0;
        main.focalRatio = 5.0;
        main.condition = 0.5;
        main.name = "Main Scope";
        main.limitingMagnitude = 14.6;
        main.maxMagnification = 433.0;
        main.dawesLimit = 0.58;
        for (int i = 0; i < eyepieces; ++i) {
            EyepieceFixture e;
            e.name = "Eyepiece " + std::to_string(i + 1);
            e.focalLength = 5.0 + i;
            e.apparentField = 0.87;
            e.barlow = i % 3 == 0 ? 2.0 : 1.0;
            e.poolId = static_cast<uint16_t>(i + 1);
            main.eyepieces.push_back(e);
        }
        main.eyepieceCount = static_cast<uint8_t>(eyepieces);
        f.mainOptics = main;
        if (finder) {
            OpticsFixture o;
            o.type = 1;
            o.aperture = 30.0;
            o.focalLength = 120.0;
            o.focalRatio = 4.0;
            o.condition = 1.0;
            o.magnification = 6.0;
            o.trueField = 0.087;
            f.finderOptics = o;
        }
        return InstrumentRecordBytes(f);
    };
    const std::string both = SettingsChainBytes(
        {{kReportSettingsKey, reportSettings({30, 10, 10, 10}, static_cast<uint32_t>(-2)), -1},
         {kReportPrintSettingsKey, printSettings(0.5, "Arial"), -1}});
    return {
        {"stored-settings", JoinParts({both, telescope(2, true)})},
        {"defaults-seventy", JoinParts({SettingsChainBytes({}), telescope(70, false)})},
        {"print-only",
         JoinParts({SettingsChainBytes({{kReportPrintSettingsKey, printSettings(1.0, "Courier New"), -1}}),
                    telescope(3, true)})},
        {"no-eyepieces", JoinParts({both, telescope(0, false)})},
    };
}
