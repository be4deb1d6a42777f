// Print support: the four margin texts typed into a print-settings dialog,
// checked against the platform's fake printer (the boxes it raises answered
// from the input) and shown again; then, when they were accepted, a page laid
// out with them on the printer's DC with the texts wrapped on it. DEVNAMES and DEVMODE blocks
// built from the input are handed to the printer name, the DC, the
// orientation and the margin minima.
// Input (parts): the margin texts (left, right, top, bottom, one a line), the
// answers to the boxes (one byte each), the DEVNAMES block, the DEVMODE block.
#include <algorithm>
#include <cstring>
#include <string>

#include "dialogs/print.h"
#include "platform/comdlg/commdlg.h"
#include "platform/comdlg/spooler.h"
#include "platform/kernel/interaction.h"
#include "platform/user/winuser_inspect.h"
#include "platform/win.h"
#include "resources/program.h"
#include "tests/dialogs/print_fixtures.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;
using ferrimo::test::FreePrinterSettings;
using ferrimo::test::GlobalBlock;

namespace {

INT_PTR CALLBACK PrintDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The answers of the boxes, taken in turn from the input.
std::string_view g_answers;
std::size_t g_nextAnswer = 0;

bool AnswerFromInput(const ModalRequest& request, ModalAnswer* answer) {
    if (request.kind != ModalKind::MessageBox) return false;
    static const int buttons[] = {IDYES, IDNO, IDOK, IDCANCEL};
    const unsigned char pick = g_nextAnswer < g_answers.size() ? g_answers[g_nextAnswer] : 0;
    ++g_nextAnswer;
    answer->button = buttons[pick % 4];
    return true;
}

// A printer with the resolution and borders from the answers' first bytes.
FakePrinter Printer(std::string_view bytes) {
    FakePrinter printer;
    printer.name = "Fuzz Printer";
    auto at = [&](std::size_t i, int fallback) {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : fallback;
    };
    printer.dpiX = 40 + at(0, 60) % 81;
    printer.dpiY = 40 + at(1, 60) % 81;
    printer.pageWidth = printer.dpiX * 85 / 10;
    printer.pageHeight = printer.dpiY * 11;
    printer.offsetX = at(2, 25) * printer.dpiX / 100;
    printer.offsetY = at(3, 25) * printer.dpiY / 100;
    printer.orientationSupported = (at(4, 1) & 1) != 0;
    return printer;
}

void PrinterBlocks(std::string_view devNames, std::string_view devMode) {
    PrinterSettings settings{GlobalBlock(devMode), GlobalBlock(devNames)};
    char name[PrinterNameSize];
    std::memset(name, 'x', sizeof name);
    GetPrinterName(&settings, name);
    if (!std::memchr(name, '\0', sizeof name)) __builtin_trap();
    if (HDC dc = CreatePrinterDC(&settings)) DeleteDC(dc);
    GetPrinterOrientation(&settings);
    SetPrinterOrientation(&settings, DMORIENT_LANDSCAPE);
    double left = 0, right = 0, top = 0, bottom = 0;
    GetPrinterMinMargins(&settings, &left, &right, &top, &bottom);
    FreePrinterSettings(&settings);
}

void Margins(const std::vector<std::string>& texts, std::string_view devNames, std::string_view devMode) {
    HWND dialog = CreateDialogIndirectParamA(ProgramInstance(), &ferrimo::test::kPrintDialog, nullptr, PrintDialogProc,
                                             0);
    if (!dialog) return;
    static const int ids[] = {kPrintLeftMarginId, kPrintRightMarginId, kPrintTopMarginId, kPrintBottomMarginId};
    for (int i = 0; i < 4; ++i) SetDlgItemTextA(dialog, ids[i], texts[i].c_str());
    // On the default printer, then on the printer the blocks name.
    for (int round = 0; round < 2; ++round) {
        PrinterSettings settings{};
        if (round == 1) settings = {GlobalBlock(devMode), GlobalBlock(devNames)};
        PrintMargins margins{};
        const int result = ValidatePrintMargins(dialog, &settings, &margins);
        ComputeUsableMargins(&margins);
        LOGFONTA font{};
        font.lfHeight = -13;
        std::strcpy(font.lfFaceName, "Arial");
        ShowPrintSettings(dialog, &settings, &font, &margins, round ? DMORIENT_LANDSCAPE : 0);
        // The page laid out with accepted margins, on the printer's DC (a
        // whole job would spend its time painting the abort box).
        if (result != 0) {
            if (HDC dc = CreatePrinterDC(&settings)) {
                PageLayout layout{};
                layout.pageWidth = GetDeviceCaps(dc, HORZRES);
                layout.pageHeight = GetDeviceCaps(dc, VERTRES);
                SetupPageLayout(dc, &layout, &margins);
                for (const std::string& text : texts) PrintWrappedText(dc, &layout, text.c_str());
                AdvancePrintLines(dc, &layout, 3);
                PrintLine(dc, &layout, texts[0].c_str());
                DeleteDC(dc);
            }
        }
        FreePrinterSettings(&settings);
    }
    DestroyWindow(dialog);
}

std::vector<std::string> MarginTexts(std::string_view part) {
    std::vector<std::string> texts;
    while (texts.size() < 4) {
        const std::size_t end = std::min(part.find('\n'), part.size());
        texts.emplace_back(part.substr(0, std::min<std::size_t>(end, 300)));
        part.remove_prefix(std::min(end + 1, part.size()));
    }
    return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string_view> parts = SplitParts(data, size, 4);
    FreshWorkFolder();
    ResetForTest();
    ResetPrintSupportForTest();
    InteractionHooks hooks;
    hooks.answerModal = AnswerFromInput;
    hooks.answerRefused = [](const std::string&) {};
    hooks.reportFault = [](const std::string&) {};
    SetInteractionHooks(hooks);
    g_answers = parts[1];
    g_nextAnswer = 0;
    AddFakePrinter(Printer(parts[1].substr(std::min<std::size_t>(parts[1].size(), 8))));
    SetDefaultFakePrinter("Fuzz Printer");
    PrinterBlocks(parts[2], parts[3]);
    Margins(MarginTexts(parts[0]), parts[2], parts[3]);
    ClearRecords();
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using ferrimo::test::DevNamesBytes;
    DEVMODEA mode{};
    std::strcpy(reinterpret_cast<char*>(mode.dmDeviceName), "Fuzz Printer");
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_ORIENTATION;
    mode.dmOrientation = DMORIENT_PORTRAIT;
    const std::string modeBytes(reinterpret_cast<const char*>(&mode), sizeof mode);
    const std::string answers("\x00\x01\x02\x03\x00\x00\x00\x00\x32\x32\x19\x19\x01", 13);
    std::vector<FuzzSeed> seeds;
    seeds.push_back({"accepted", JoinParts({"0.5\n0.5\n0.75\n1.0\nA line of text to wrap on the page.", answers,
                                            DevNamesBytes("winspool", "Fuzz Printer", "LPT1:", 0), modeBytes})});
    seeds.push_back({"below-minimum", JoinParts({"0.01\nx\n-3\n1e308", answers,
                                                 DevNamesBytes("winspool", "Fuzz Printer", "LPT1:", 0), ""})});
    seeds.push_back(
        {"no-room", JoinParts({"5\n5\n6\n6", std::string(1, '\x01') + answers,
                               DevNamesBytes("drv", "Elsewhere", "NUL:", 0x7FFF), modeBytes.substr(0, 20)})});
    return seeds;
}
