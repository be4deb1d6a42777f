#include "dialogs/instcharts.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "astro/stringutil.h"
#include "dialogs/dlgcommon.h"
#include "dialogs/instcontext.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "platform/kernel/fileio.h"
#include "resources/scope_dialogs.h"

int32_t ChartSourceId = -1;
int32_t ChartSourceKind = 0;

namespace {

constexpr DWORD kInstDefaultHelp = 19530;
// A chart's id byte can name instruments 0 to 255 only.
constexpr uint32_t kLargestChartId = 255;
// The first three chart records are never removed.
constexpr uint32_t kKeptCharts = 3;
constexpr uint8_t kNoEyepiece = 255;
constexpr int kBlockCount = static_cast<int>(sizeof(ChartRecord::blocks) / sizeof(ChartKindBlock));
// The views: binoculars draw block 1; telescopes block 1 (finder or naked
// eye) and block 2 (the eyepiece).
constexpr int kFindingBlock = 1;
constexpr int kEyepieceBlock = 2;
// Drawn widths and limits of the views.
constexpr double kBinocularWidthFactor = 1.5;
constexpr double kEyepieceWidthFactor = 1.5;
constexpr double kFinderWidthFactor = 3.0;
constexpr double kNakedEyeWidth = 0.2792526803;  // 16 degrees
constexpr double kBinocularLimitOffset = 0.5;
constexpr double kFinderLimitOffset = 1.0;
// A new chart takes these byte ranges of the source chart (first byte and
// the byte after the last).
constexpr std::size_t kSourceRanges[][2] = {{4741, 4813}, {4983, 6832}, {6832, sizeof(ChartRecord)}};
static_assert(offsetof(ChartRecord, displayFlags) == 4741);
static_assert(offsetof(ChartRecord, settings) == 4983);

// InstDefaultDlg's choice: 0 the shipped templates, 1 a chosen instrument.
int g_sourceChoice = 0;

// Why the last sync could not make the chart views of an instrument, until taken.
std::string g_chartTrouble;
// Why the last ReadChartTemplate that failed did: the system's reason for
// the open or the read, or that the file ends before one chart.
std::string g_templateTrouble;

bool HasChartId(const InstrumentRecord& record) {
    return (record.kind == kInstrumentTelescope || record.kind == kInstrumentBinoculars) &&
           record.id <= kLargestChartId;
}

// The index of the first of count chart records whose id byte is id (chart
// records that do not read are passed over); -1 for none.
int FindChartIndex(FILE* charts, uint32_t count, uint32_t id) {
    if (!charts || id > kLargestChartId) return -1;
    auto chart = std::make_unique<ChartRecord>();
    for (uint32_t i = 0; i < count; ++i) {
        if (!ReadChart(charts, chart.get(), i)) continue;
        if (chart->instrumentId == id) return static_cast<int>(i);
    }
    return -1;
}

// The charted fields of block k of to from the same block of from.
void TakeBlockFields(ChartKindBlock& to, const ChartKindBlock& from) {
    to.byte0 = from.byte0;
    to.leftRight = from.leftRight;
    to.upDown = from.upDown;
    to.limitingMagnitude = from.limitingMagnitude;
    to.chartField = from.chartField;
    to.trueField = from.trueField;
}

void SetView(ChartKindBlock& block, double limitingMagnitude, double trueField, double width, uint8_t leftRight,
             uint8_t upDown) {
    block.limitingMagnitude = limitingMagnitude;
    block.trueField = trueField;
    block.chartField = width;
    block.leftRight = leftRight;
    block.upDown = upDown;
}

// "%s %s" of the instrument's name and the template's, cut to the 63
// characters that a chart name holds.
void NameChart(ChartRecord& fresh, const InstrumentRecord& instrument) {
    char name[sizeof fresh.name];
    std::snprintf(name, sizeof name, "%.*s %.*s", static_cast<int>(strnlen(instrument.name, sizeof instrument.name)),
                  instrument.name, static_cast<int>(strnlen(fresh.name, sizeof fresh.name)), fresh.name);
    ferrimo::CopyToField(fresh.name, name);
}

// A new chart completed from the chart of ChartSourceId among the first
// searched records: its first blocks (as many as fresh counts, at most the
// three a record holds) and the display and scheme ranges; name, id,
// eyepiece byte and block count stay fresh's.
void CompleteFromSource(FILE* charts, uint32_t searched, ChartRecord& fresh) {
    if (ChartSourceId < 0) return;
    const int at = FindChartIndex(charts, searched, static_cast<uint32_t>(ChartSourceId));
    if (at < 0) return;
    auto source = std::make_unique<ChartRecord>();
    if (!ReadChart(charts, source.get(), static_cast<uint32_t>(at))) return;
    const int blocks = fresh.blockCount < kBlockCount ? fresh.blockCount : kBlockCount;
    for (int k = 0; k < blocks; ++k) std::memcpy(&fresh.blocks[k], &source->blocks[k], sizeof(ChartKindBlock));
    auto* to = reinterpret_cast<unsigned char*>(&fresh);
    const auto* from = reinterpret_cast<const unsigned char*>(source.get());
    for (const auto& range : kSourceRanges) std::memcpy(to + range[0], from + range[0], range[1] - range[0]);
}

// The finding view of a telescope: its magnifying finder, or the naked eye.
void SetFindingView(ChartRecord& fresh, InstrumentRecord& telescope) {
    ChartKindBlock& block = fresh.blocks[kFindingBlock];
    if (telescope.opticsCount > 1) {
        OpticsBlock& finder = telescope.finderOptics;
        ComputeOpticsLimits(&finder);
        const double trueField = finder.trueField;
        SetView(block, finder.limitingMagnitude - kFinderLimitOffset, trueField, kFinderWidthFactor * trueField,
                finder.leftRight, finder.upDown);
        return;
    }
    auto eye = std::make_unique<OpticsBlock>();
    std::memset(eye.get(), 0, sizeof *eye);
    InitTelescopeOptics(eye.get(), "Naked Eye", kOpticsNakedEye, 0.25, 1.0, 0.0, 1, 1, 0.0);
    ComputeOpticsLimits(eye.get());
    SetView(block, eye->limitingMagnitude, 0.0, kNakedEyeWidth, 1, 1);
}

// The eyepiece slot of the telescope's chart: its default row when that
// names a slot (neither 0 nor 255), else the slot of the widest true field
// (the first of equal fields); -1 without eyepieces.
int ChartEyepieceSlot(OpticsBlock& main, int defaultRow) {
    const int slots = main.eyepieceCount < kEyepieceSlots ? main.eyepieceCount : kEyepieceSlots;
    if (defaultRow != 0 && defaultRow != kNoEyepiece && defaultRow < slots) return defaultRow;
    int widest = -1;
    double widestField = 0.0;
    for (int k = 0; k < slots; ++k) {
        if (!ComputeEyepieceView(&main, k)) continue;
        const double field = main.trueField;
        if (widest < 0 || field > widestField) {
            widest = k;
            widestField = field;
        }
    }
    return widest;
}

// Builds the chart of one instrument into fresh. false: the instrument gets
// no chart (a telescope without eyepieces). -1 from the template read stops
// the sync.
enum class Built { kChart, kNone, kNoTemplate };

Built BuildChart(InstrumentRecord& instrument, ChartRecord& fresh, int* endBlock) {
    const bool telescope = instrument.kind == kInstrumentTelescope;
    if (!ReadChartTemplate(telescope ? kScopeChartTemplatePath : kBinocularChartTemplatePath, &fresh))
        return Built::kNoTemplate;
    OpticsBlock& main = instrument.mainOptics;
    if (!telescope) {
        if (instrument.opticsCount >= 1) {
            ComputeOpticsLimits(&main);
            const double trueField = main.trueField;
            SetView(fresh.blocks[kFindingBlock], main.limitingMagnitude - kBinocularLimitOffset, trueField,
                    kBinocularWidthFactor * trueField, main.leftRight, main.upDown);
        }
        fresh.eyepieceSlot = kNoEyepiece;
        *endBlock = kFindingBlock + 1;
    } else {
        SetFindingView(fresh, instrument);
        ComputeOpticsLimits(&main);
        const int slot = ChartEyepieceSlot(main, instrument.defaultEyepiece);
        if (slot < 0) return Built::kNone;
        ComputeOpticsLimits(&main);
        ComputeEyepieceView(&main, slot);
        const double trueField = main.trueField;
        uint8_t upDown = main.upDown;
        if (main.eyepieces[slot].mirrorDiagonal) upDown = upDown == 0 ? 1 : 0;
        SetView(fresh.blocks[kEyepieceBlock], main.limitingMagnitude, trueField, kEyepieceWidthFactor * trueField,
                main.leftRight, upDown);
        fresh.eyepieceSlot = static_cast<uint8_t>(slot);
        *endBlock = kEyepieceBlock + 1;
    }
    fresh.instrumentId = static_cast<uint8_t>(instrument.id & 0xFF);
    NameChart(fresh, instrument);
    return Built::kChart;
}

// Removes the charts after the first three whose instrument no longer
// exists; the chart count afterwards.
uint32_t RemoveOrphanCharts(FILE* charts, uint32_t count, FILE* store, InstrumentRecord* buffer) {
    auto chart = std::make_unique<ChartRecord>();
    uint32_t i = kKeptCharts;
    while (i < count) {
        if (ReadChart(charts, chart.get(), i) && !FindInstrumentById(store, buffer, chart->instrumentId) &&
            DeleteChart(charts, static_cast<int32_t>(i))) {
            --count;  // the same index holds the next chart now
            continue;
        }
        ++i;
    }
    return count;
}

void InitInstDefaultDlg(HWND dialog) {
    uint32_t count = 0;
    StoreStream store = OpenOrCreateInstrumentStore(&count);
    if (!store) {
        EndDialog(dialog, 0);
        return;
    }
    CheckRadioButton(dialog, kShippedDefaultsId, kSelectedInstrumentId, kShippedDefaultsId);
    g_sourceChoice = 0;
    HWND list = GetDlgItem(dialog, kInstDefaultListId);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    auto record = std::make_unique<InstrumentRecord>();
    for (uint32_t i = 0; i < count; ++i) {
        if (!ReadInstrument(store.get(), record.get(), i)) continue;
        if (record->kind != ChartSourceKind || InstrumentLacksChart(record.get())) continue;
        char name[sizeof record->name];
        CopyBounded(name, record->name, sizeof name);
        const LRESULT row = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        if (row >= 0) SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(row), record->id);
    }
    EnableWindow(list, FALSE);
    SetFocus(GetDlgItem(dialog, IDOK));
}

}  // namespace

std::string TakeChartTrouble() {
    std::string trouble;
    trouble.swap(g_chartTrouble);
    return trouble;
}

void ResetInstrumentChartsForTest() {
    g_chartTrouble.clear();
    ChartSourceId = -1;
    ChartSourceKind = 0;
    g_sourceChoice = 0;
}

int ReadChartTemplate(const char* path, ChartRecord* record) {
    if (!path || !record) return 0;
    errno = 0;
    UniqueFile file(PlatformFopen(path, "rb"));
    if (!file) {
        g_templateTrouble = PlatformFileErrorText(errno ? errno : EIO);
        return 0;
    }
    auto read = std::make_unique<ChartRecord>();
    errno = 0;
    if (std::fread(read.get(), sizeof *read, 1, file.get()) != 1) {
        g_templateTrouble = std::ferror(file.get()) ? PlatformFileErrorText(errno ? errno : EIO)
                                                    : "it is shorter than one chart";
        return 0;
    }
    std::memcpy(record, read.get(), sizeof *record);
    return 1;
}

int AllTelescopesHaveEyepieces(FILE* store, int32_t count) {
    auto record = std::make_unique<InstrumentRecord>();
    for (int32_t i = 0; i < count; ++i) {
        if (!ReadInstrument(store, record.get(), static_cast<uint32_t>(i))) continue;
        if (record->kind == kInstrumentTelescope && record->mainOptics.eyepieceCount == 0) return 0;
    }
    return 1;
}

int AnyInstrumentLacksChart(FILE* store, int32_t count) {
    uint32_t chartCount = 0;
    StoreStream charts = OpenChartStore(&chartCount);
    auto record = std::make_unique<InstrumentRecord>();
    for (int32_t i = 0; i < count; ++i) {
        if (!ReadInstrument(store, record.get(), static_cast<uint32_t>(i)) || !HasChartId(*record)) continue;
        if (FindChartIndex(charts.get(), chartCount, record->id) < 0) return 1;
    }
    return 0;
}

int InstrumentLacksChart(const InstrumentRecord* record) {
    if (!record || !HasChartId(*record)) return 0;
    uint32_t chartCount = 0;
    StoreStream charts = OpenChartStore(&chartCount);
    return FindChartIndex(charts.get(), chartCount, record->id) < 0 ? 1 : 0;
}

int UpdateStoredChart(FILE* charts, const ChartRecord* fresh, uint32_t id, int32_t firstBlock, int32_t endBlock,
                      int32_t count) {
    if (!charts || !fresh || count <= 0) return 0;
    const int at = FindChartIndex(charts, static_cast<uint32_t>(count), id);
    if (at < 0) return 0;
    auto stored = std::make_unique<ChartRecord>();
    if (!ReadChart(charts, stored.get(), static_cast<uint32_t>(at))) return -1;
    std::memcpy(stored->name, fresh->name, sizeof stored->name);
    const int first = firstBlock > 0 ? firstBlock : 0;
    const int end = endBlock < kBlockCount ? endBlock : kBlockCount;
    for (int k = first; k < end; ++k) TakeBlockFields(stored->blocks[k], fresh->blocks[k]);
    return WriteChart(charts, stored.get(), at) ? 1 : -1;
}

void SyncChartsWithInstruments(FILE* store, InstrumentRecord* buffer, int32_t count) {
    if (!buffer) return;
    uint32_t chartCount = 0;
    StoreStream charts = OpenChartStore(&chartCount);
    if (!charts) return;
    chartCount = RemoveOrphanCharts(charts.get(), chartCount, store, buffer);
    const uint32_t searched = chartCount;
    auto fresh = std::make_unique<ChartRecord>();
    for (int32_t i = 0; i < count; ++i) {
        if (!ReadInstrument(store, buffer, static_cast<uint32_t>(i)) || !HasChartId(*buffer)) continue;
        int endBlock = 0;
        const Built built = BuildChart(*buffer, *fresh, &endBlock);
        if (built == Built::kNoTemplate) {
            // The instruments from this one on get no views: said, not silent.
            const char* path = buffer->kind == kInstrumentTelescope ? kScopeChartTemplatePath
                                                                    : kBinocularChartTemplatePath;
            g_chartTrouble = std::string("the chart template ") + path + " cannot be read (" + g_templateTrouble + ")";
            return;
        }
        if (built == Built::kNone) continue;
        const uint32_t id = buffer->id;
        if (UpdateStoredChart(charts.get(), fresh.get(), id, kFindingBlock, endBlock,
                              static_cast<int32_t>(chartCount)) != 0)
            continue;
        CompleteFromSource(charts.get(), searched, *fresh);
        if (AppendChart(charts.get(), fresh.get())) ++chartCount;
    }
}

int FinishInstrumentCharts(HWND dialog, InstrumentDialogContext* context) {
    if (!context) return 0;
    if (AnyInstrumentLacksChart(context->store.get(), context->count)) {
        ChartSourceKind = context->working.kind;
        if (DialogBoxParamA(context->instance, "InstDefaultDlg", dialog, InstDefaultDlgProc, 0) != 1) return 0;
    } else {
        ChartSourceId = -1;
    }
    auto buffer = std::make_unique<InstrumentRecord>();
    SyncChartsWithInstruments(context->store.get(), buffer.get(), context->count);
    return 1;
}

INT_PTR CALLBACK InstDefaultDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: InitInstDefaultDlg(dialog); return FALSE;  // the focus is set
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case kShippedDefaultsId:
                case kSelectedInstrumentId:
                    if (HIWORD(wParam) != BN_CLICKED) return TRUE;
                    g_sourceChoice = LOWORD(wParam) == kSelectedInstrumentId ? 1 : 0;
                    EnableWindow(GetDlgItem(dialog, kInstDefaultListId), g_sourceChoice ? TRUE : FALSE);
                    return TRUE;
                case IDOK: {
                    if (g_sourceChoice == 1) {
                        const LRESULT row = SendDlgItemMessageA(dialog, kInstDefaultListId, LB_GETCURSEL, 0, 0);
                        if (row < 0) return TRUE;
                        ChartSourceId = static_cast<int32_t>(SendDlgItemMessageA(
                            dialog, kInstDefaultListId, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
                    } else {
                        ChartSourceId = -1;
                    }
                    EndDialog(dialog, 1);
                    return TRUE;
                }
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
                case IDHELP: ShowDialogHelp(dialog, kInstDefaultHelp); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}
