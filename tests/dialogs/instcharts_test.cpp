// The chart settings of the instruments: the checks before ScopeDlg and
// BinocsDlg end, the sync of "user/charts.bin" with the instrument store
// (new charts from the templates or from a chosen instrument's chart,
// updates that keep what the user set, removal of orphans after the first
// three, ids that a chart cannot name, damaged templates and stores), and
// InstDefaultDlg driven from ScopeDlg's Done and BinocsDlg's OK.
#include "dialogs/instcharts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/binoculars.h"
#include "dialogs/scope.h"
#include "platform/script/dlgscript.h"
#include "platform/user/winuser_inspect.h"
#include "resources/observer_binocs_dialogs.h"
#include "resources/scope_dialogs.h"
#include "tests/controls/testdialog.h"
#include "tests/dialogs/scope_support.h"

using namespace ferrimo::test;

namespace {

constexpr const char* kSourceDlg = "InstDefaultDlg";

// One view of a chart block, as the sync computes it.
struct View {
    double limit = 0, trueField = 0, width = 0;
    uint8_t leftRight = 1, upDown = 1;
};

View BinocularView(const InstrumentFixture& f) {
    OpticsBlock main = RecordOf(f).mainOptics;
    ComputeOpticsLimits(&main);
    const double field = main.trueField;
    return {main.limitingMagnitude - 0.5, field, 1.5 * field, main.leftRight, main.upDown};
}

View FinderView(const InstrumentFixture& f) {
    OpticsBlock finder = RecordOf(f).finderOptics;
    ComputeOpticsLimits(&finder);
    const double field = finder.trueField;
    return {finder.limitingMagnitude - 1.0, field, 3.0 * field, finder.leftRight, finder.upDown};
}

// The naked eye: no field, drawn 16 degrees wide.
View NakedEyeView() {
    OpticsBlock eye{};
    InitTelescopeOptics(&eye, "Naked Eye", 0, 0.25, 1.0, 0.0, 1, 1, 0.0);
    ComputeOpticsLimits(&eye);
    return {eye.limitingMagnitude, 0.0, 0.2792526803, 1, 1};
}

View EyepieceView(const InstrumentFixture& f, int slot) {
    OpticsBlock main = RecordOf(f).mainOptics;
    ComputeOpticsLimits(&main);
    ComputeEyepieceView(&main, slot);
    const double field = main.trueField;
    uint8_t upDown = main.upDown;
    if (main.eyepieces[slot].mirrorDiagonal) upDown = upDown ? 0 : 1;
    return {main.limitingMagnitude, field, 1.5 * field, main.leftRight, upDown};
}

std::string WithView(const std::string& chart, int block, const View& v) {
    return ChartView(chart, block, v.limit, v.trueField, v.width, v.leftRight, v.upDown);
}

// A new chart from a template: its name after the instrument's, the id and
// eyepiece bytes, and the views of blocks 1 (and 2).
std::string FreshChart(const std::string& templ, const std::string& name, uint8_t id, uint8_t eyepiece,
                       const View& first, const View* second = nullptr) {
    std::string chart = ChartHead(templ, name, id, eyepiece);
    chart = WithView(chart, 1, first);
    if (second) chart = WithView(chart, 2, *second);
    return chart;
}

// A stored chart updated from a template's blocks first ... end - 1: the name,
// and in each block byte 0 (the template's: the block's number) and the view.
std::string UpdatedChart(std::string chart, const std::string& name, const std::vector<View>& views) {
    PutText(chart, 0, 64, name);
    for (std::size_t i = 0; i < views.size(); ++i) {
        const int block = static_cast<int>(i) + 1;
        PutU8(chart, 100 + kBlockSize * static_cast<std::size_t>(block), static_cast<uint8_t>(block));
        chart = WithView(chart, block, views[i]);
    }
    return chart;
}

std::vector<std::string> ShippedCharts() {
    return {DefaultChartBytes("Sky Atlas", 1, 60.0, 6.5), DefaultChartBytes("Finder View", 2, 6.0, 9.0),
            DefaultChartBytes("Eyepiece View", 3, 1.0, 13.0)};
}

// A stored chart as a user left it (every byte not named is the filler).
std::string UserChart(const std::string& name, uint8_t id, uint8_t filler) {
    ChartFixture f;
    f.name = name;
    f.instrumentId = id;
    f.eyepieceSlot = 255;
    f.blockCount = 3;
    f.filler = filler;
    return ChartRecordBytes(f);
}

const std::vector<EyepieceFixture> kThreeSlots = {Slot("Plossl 25", 25.0, 52.0, 3), Slot("Wide 20", 20.0, 68.0, 7),
                                                  Slot("Ortho 6", 6.0, 45.0, 9)};

class InstrumentCharts : public SetupDialogTest {
protected:
    void SetUp() override {
        SetupDialogTest::SetUp();
        ResetInstrumentChartsForTest();
        ResetScopeDialogsForTest();
        ResetEyepieceDialogsForTest();
        ASSERT_TRUE(WriteChartTemplates("."));
    }
    // Runs the sync over "user/instr.bin" as it stands.
    void Sync() {
        uint32_t count = 0;
        StoreStream store = OpenInstrumentStore(&count);
        ASSERT_TRUE(store.get());
        InstrumentRecord buffer;
        SyncChartsWithInstruments(store.get(), &buffer, static_cast<int32_t>(count));
    }
    int Lacks(FILE* store, uint32_t count) { return AnyInstrumentLacksChart(store, static_cast<int32_t>(count)); }
};

TEST_F(InstrumentCharts, ChecksCountTelescopesEyepiecesAndChartIds) {
    const InstrumentFixture scope = ScopeRecord(1, "Dob", ScopeOptics(200.0, 1200.0, kThreeSlots));
    const InstrumentFixture binoculars = BinocularsFixture(2, "Binos", 7.0, 50.0, 7.0);
    InstrumentFixture naked = BinocularsFixture(3, "Eye", 1.0, 7.0, 0.0);
    naked.kind = 2;
    const InstrumentFixture big = ScopeRecord(300, "Three Hundred", ScopeOptics(100.0, 900.0, kThreeSlots));
    WriteStore(300, {scope, binoculars, naked, big});
    uint32_t count = 0;
    StoreStream store = OpenInstrumentStore(&count);
    ASSERT_TRUE(store.get());
    EXPECT_EQ(AllTelescopesHaveEyepieces(store.get(), static_cast<int32_t>(count)), 1);
    EXPECT_EQ(AllTelescopesHaveEyepieces(store.get(), 0), 1);
    // A count beyond the records passes over what does not read.
    EXPECT_EQ(AllTelescopesHaveEyepieces(store.get(), 9), 1);

    // No chart store at all (nor a shipped one to seed it): charts lack.
    EXPECT_EQ(Lacks(store.get(), count), 1);
    const InstrumentRecord records[] = {RecordOf(scope), RecordOf(binoculars), RecordOf(naked), RecordOf(big)};
    EXPECT_EQ(InstrumentLacksChart(&records[0]), 1);
    EXPECT_EQ(InstrumentLacksChart(&records[2]), 0);  // the naked eye has none
    EXPECT_EQ(InstrumentLacksChart(&records[3]), 0);  // an id a chart cannot name
    // Charts of ids 1 and 2, and one with 300's low byte (44), which names no 300.
    ASSERT_TRUE(WriteCharts({UserChart("A", 1, 0x11), UserChart("B", 2, 0x12), UserChart("C", 44, 0x13)}));
    EXPECT_EQ(Lacks(store.get(), count), 0);
    for (const InstrumentRecord& r : records) EXPECT_EQ(InstrumentLacksChart(&r), 0) << r.name;
    ASSERT_TRUE(WriteCharts({UserChart("B", 2, 0x12)}));
    EXPECT_EQ(Lacks(store.get(), count), 1);
    EXPECT_EQ(Lacks(store.get(), 0), 0);

    // A telescope without eyepieces.
    store.reset();
    WriteStore(2, {scope, ScopeRecord(2, "Bare", ScopeOptics(100.0, 900.0))});
    store = OpenInstrumentStore(&count);
    EXPECT_EQ(AllTelescopesHaveEyepieces(store.get(), static_cast<int32_t>(count)), 0);
}

TEST_F(InstrumentCharts, NewChartsComeFromTheTemplatesWithViewsFromTheOptics) {
    ASSERT_TRUE(WriteShippedCharts("charts.bin"));  // seeds the missing user store
    // The widest field of the three eyepieces (default row 0) is the 20 mm's.
    const InstrumentFixture plain = ScopeRecord(1, "Plain Dob", ScopeOptics(200.0, 1200.0, kThreeSlots));
    const InstrumentFixture binoculars = BinocularsFixture(2, "Binos", 10.0, 50.0, 5.0);
    // A finder (mirrored), and a default row that names the diagonal Ortho.
    std::vector<EyepieceFixture> slots = kThreeSlots;
    slots[2].mirrorDiagonal = 1;
    InstrumentFixture finder = ScopeRecord(3, "Finder Scope", ScopeOptics(150.0, 750.0, slots),
                                           FinderOptics(50.0, 200.0, 8.0, 5.0));
    finder.finderOptics->leftRight = 0;
    finder.defaultEyepiece = 2;
    // A default row past the eyepieces counts as none chosen: the widest.
    InstrumentFixture pastEnd = ScopeRecord(4, "Past End", ScopeOptics(100.0, 1000.0, kThreeSlots));
    pastEnd.defaultEyepiece = 9;
    // No chart for a telescope without eyepieces, the naked eye or id 300.
    const InstrumentFixture bare = ScopeRecord(5, "Bare", ScopeOptics(100.0, 900.0));
    InstrumentFixture naked = BinocularsFixture(6, "Eye", 1.0, 7.0, 0.0);
    naked.kind = 2;
    const InstrumentFixture big = ScopeRecord(300, "Big", ScopeOptics(100.0, 900.0, kThreeSlots));
    WriteStore(300, {plain, binoculars, finder, pastEnd, bare, naked, big});
    Sync();

    const std::string scopeTemplate = ScopeChartTemplateBytes();
    const View plainEye = EyepieceView(plain, 1);
    const View finderEye = EyepieceView(finder, 2);
    const View pastEye = EyepieceView(pastEnd, 1);
    std::vector<std::string> expected = ShippedCharts();
    expected.push_back(FreshChart(scopeTemplate, "Plain Dob Telescope View", 1, 1, NakedEyeView(), &plainEye));
    expected.push_back(
        FreshChart(BinocularChartTemplateBytes(), "Binos Binocular View", 2, 255, BinocularView(binoculars)));
    expected.push_back(FreshChart(scopeTemplate, "Finder Scope Telescope View", 3, 2, FinderView(finder), &finderEye));
    expected.push_back(FreshChart(scopeTemplate, "Past End Telescope View", 4, 1, NakedEyeView(), &pastEye));
    const std::string file = ReadFileBytes("user/charts.bin");
    EXPECT_TRUE(SameBytes(file, ChartStoreBytes(expected)));
    // Spot checks of the rules behind the expected records.
    EXPECT_NEAR(NakedEyeView().width, 16.0 * kDegToRad, 1e-10);
    EXPECT_EQ(finderEye.upDown, 0);
    EXPECT_GT(plainEye.trueField, EyepieceView(plain, 0).trueField);

    // Synced again, nothing changes: every chart is found and updated alike.
    Sync();
    EXPECT_TRUE(SameBytes(ReadFileBytes("user/charts.bin"), file));
}

TEST_F(InstrumentCharts, UpdatesKeepWhatTheUserSetAndOrphansGoAfterTheFirstThree) {
    const InstrumentFixture scope = ScopeRecord(1, "Dob", ScopeOptics(200.0, 1200.0, kThreeSlots));
    const InstrumentFixture binoculars = BinocularsFixture(2, "Binos", 8.0, 42.0, 0.0);
    WriteStore(2, {scope, binoculars});
    // The chart of a gone instrument (9) among the first three stays; the
    // one after them (8) goes.
    const std::vector<std::string> stored = {UserChart("First", 0, 0x21), UserChart("Gone Early", 9, 0x22),
                                             UserChart("Third", 0, 0x23), UserChart("Dob Chart", 1, 0x24),
                                             UserChart("Gone", 8, 0x25),  UserChart("Binos Chart", 2, 0x26)};
    ASSERT_TRUE(WriteCharts(stored));
    Sync();
    const View eye = EyepieceView(scope, 1);
    // The eyepiece byte stays the stored 255.
    const std::vector<std::string> expected = {
        stored[0], stored[1], stored[2], UpdatedChart(stored[3], "Dob Telescope View", {NakedEyeView(), eye}),
        UpdatedChart(stored[5], "Binos Binocular View", {BinocularView(binoculars)})};
    EXPECT_TRUE(SameBytes(ReadFileBytes("user/charts.bin").substr(0, 2 + kChartSize * 5), ChartStoreBytes(expected)));

    // UpdateStoredChart on its own: no match, or an id a chart cannot name.
    uint32_t count = 0;
    StoreStream charts = OpenChartStore(&count);
    ASSERT_TRUE(charts.get());
    ChartRecord fresh;
    ASSERT_TRUE(ReadChartTemplate("scopec.bin", &fresh));
    EXPECT_EQ(UpdateStoredChart(charts.get(), &fresh, 7, 1, 3, static_cast<int32_t>(count)), 0);
    EXPECT_EQ(UpdateStoredChart(charts.get(), &fresh, 257, 1, 3, static_cast<int32_t>(count)), 0);
    // Blocks beyond the three a record holds are not touched.
    EXPECT_EQ(UpdateStoredChart(charts.get(), &fresh, 1, -2, 9, static_cast<int32_t>(count)), 1);
}

TEST_F(InstrumentCharts, ANewChartTakesTheChosenSourcesSettings) {
    const InstrumentFixture source = ScopeRecord(1, "Source", ScopeOptics(200.0, 1200.0, kThreeSlots));
    const InstrumentFixture added = ScopeRecord(6, "Added", ScopeOptics(100.0, 1000.0, kThreeSlots));
    std::vector<std::string> charts = ShippedCharts();
    charts.push_back(UserChart("Source Chart", 1, 0x5C));
    ASSERT_TRUE(WriteCharts(charts));
    WriteStore(6, {source, added});
    // The template counts more blocks than a record holds: three are copied.
    std::string templ = ScopeChartTemplateBytes();
    PutU8(templ, 99, 9);
    ASSERT_TRUE(WriteFileBytes("scopec.bin", templ));
    ChartSourceId = 1;
    Sync();

    const View sourceEye = EyepieceView(source, 1);
    const View addedEye = EyepieceView(added, 1);
    const std::string updatedSource = UpdatedChart(charts[3], "Source Telescope View", {NakedEyeView(), sourceEye});
    // The source's chart as it is searched (already updated by this sync):
    // its blocks and byte ranges, with the fresh chart's head (name, values,
    // id, eyepiece and block bytes) and the piece at 4813.
    const std::string fresh = FreshChart(templ, "Added Telescope View", 6, 1, NakedEyeView(), &addedEye);
    std::string completed = updatedSource;
    completed.replace(0, 100, fresh, 0, 100);
    completed.replace(4813, 170, fresh, 4813, 170);
    std::vector<std::string> expected = charts;
    expected[3] = updatedSource;
    expected.push_back(completed);
    EXPECT_TRUE(SameBytes(ReadFileBytes("user/charts.bin"), ChartStoreBytes(expected)));

    // The next sync computes its blocks 1 and 2 again; the rest stays the source's.
    ChartSourceId = -1;
    Sync();
    expected[4] = UpdatedChart(completed, "Added Telescope View", {NakedEyeView(), addedEye});
    EXPECT_TRUE(SameBytes(ReadFileBytes("user/charts.bin"), ChartStoreBytes(expected)));
}

TEST_F(InstrumentCharts, DamagedTemplatesAndStoresStopTheSyncWithoutHalfRecords) {
    const InstrumentFixture first = BinocularsFixture(1, "First", 7.0, 50.0, 7.0);
    const InstrumentFixture scope = ScopeRecord(2, "Dob", ScopeOptics(200.0, 1200.0, kThreeSlots));
    const InstrumentFixture last = BinocularsFixture(3, "Last", 10.0, 50.0, 5.0);
    WriteStore(3, {first, scope, last});
    ASSERT_TRUE(WriteCharts(ShippedCharts()));
    // A cut telescope template stops the sync at the telescope.
    ASSERT_TRUE(WriteFileBytes("scopec.bin", ScopeChartTemplateBytes().substr(0, 13568)));
    Sync();
    std::vector<std::string> expected = ShippedCharts();
    expected.push_back(FreshChart(BinocularChartTemplateBytes(), "First Binocular View", 1, 255, BinocularView(first)));
    EXPECT_TRUE(SameBytes(ReadFileBytes("user/charts.bin"), ChartStoreBytes(expected)));
    // Not silently: the sync says which template it could not read.
    EXPECT_EQ(TakeChartTrouble(), "the chart template scopec.bin cannot be read (it is shorter than one chart)");
    EXPECT_EQ(TakeChartTrouble(), "");
    // A template whose read fails: the cause is the system's, not its length.
    std::filesystem::remove("scopec.bin");
    std::filesystem::create_directory("scopec.bin");
    ASSERT_TRUE(WriteFileBytes("user/charts.bin", ChartStoreBytes(ShippedCharts())));
    Sync();
    EXPECT_EQ(TakeChartTrouble(), "the chart template scopec.bin cannot be read (Is a directory)");
    std::filesystem::remove("scopec.bin");
    ASSERT_TRUE(WriteFileBytes("scopec.bin", ScopeChartTemplateBytes().substr(0, 13568)));
    ASSERT_TRUE(WriteFileBytes("user/charts.bin", ChartStoreBytes(expected)));
    ChartRecord record;
    EXPECT_EQ(ReadChartTemplate("scopec.bin", &record), 0);
    EXPECT_EQ(ReadChartTemplate("missing.bin", &record), 0);

    // A chart store that exists but does not open: nothing happens to it.
    ASSERT_TRUE(WriteFileBytes("user/charts.bin", "x"));
    ASSERT_TRUE(WriteChartTemplates("."));
    Sync();
    EXPECT_EQ(ReadFileBytes("user/charts.bin"), "x");
    EXPECT_EQ(TakeChartTrouble(), "");
    // A template that is not there.
    ASSERT_TRUE(WriteCharts(ShippedCharts()));
    std::filesystem::remove("binocc.bin");
    Sync();
    EXPECT_EQ(TakeChartTrouble(), "the chart template binocc.bin cannot be read (No such file or directory)");
}

// ---- Through the dialogs ----

TEST_F(InstrumentCharts, DoneRemovesTheChartsOfDeletedTelescopesAfterTheFirstThree) {
    const InstrumentFixture one = ScopeRecord(1, "One", ScopeOptics(200.0, 1200.0, kThreeSlots));
    const InstrumentFixture two = ScopeRecord(2, "Two", ScopeOptics(150.0, 750.0, kThreeSlots));
    const InstrumentFixture three = ScopeRecord(3, "Three", ScopeOptics(100.0, 900.0, kThreeSlots));
    WriteStore(3, {one, two, three});
    const std::vector<std::string> stored = {ShippedCharts()[0], UserChart("Three's", 3, 0x31), ShippedCharts()[2],
                                             UserChart("One's", 1, 0x32), UserChart("Two's", 2, 0x33)};
    ASSERT_TRUE(WriteCharts(stored));
    ScriptClick("ScopeDlg", kScopeDeleteId);
    ScriptSelectRow("ScopeDlg", kScopeListControlId, 1);
    ScriptClick("ScopeDlg", kScopeDeleteId);
    ScriptCall([] { EXPECT_EQ(ListRows("ScopeDlg", kScopeListControlId), std::vector<std::string>{"Two"}); });
    // Two has its chart: no question about new instruments.
    ScriptClick("ScopeDlg", IDOK);
    RunScopeDlg(nullptr, ProgramInstance());
    EXPECT_EQ(ChartSourceId, -1);
    EXPECT_EQ(TelescopeDialogContext, nullptr);
    const View eye = EyepieceView(two, 1);
    const std::vector<std::string> charts = StoredCharts();
    ASSERT_EQ(charts.size(), 4u);
    EXPECT_EQ(charts[0], stored[0]);
    EXPECT_EQ(charts[1], stored[1]);
    EXPECT_EQ(charts[2], stored[2]);
    EXPECT_TRUE(SameBytes(charts[3], UpdatedChart(stored[4], "Two Telescope View", {NakedEyeView(), eye})));
}

TEST_F(InstrumentCharts, AnIdAboveTwoHundredFiftyFiveGetsNoChartAndTwoDonesAppendNothing) {
    WriteStore(300, {ScopeRecord(300, "Big", ScopeOptics(200.0, 1200.0, kThreeSlots))});
    ASSERT_TRUE(WriteCharts(ShippedCharts()));
    const std::string charts = ReadFileBytes("user/charts.bin");
    for (int i = 0; i < 2; ++i) {
        ScriptClick("ScopeDlg", IDOK);
        RunScopeDlg(nullptr, ProgramInstance());
        EXPECT_TRUE(SameBytes(ReadFileBytes("user/charts.bin"), charts));
    }
}

TEST_F(InstrumentCharts, BinocularsOkAsksForTheSourceOfNewChartsAndSyncs) {
    ASSERT_TRUE(WriteShippedCharts("charts.bin"));
    ScriptClick("BinocsDlg", kBinocsNewId);
    ScriptClick("BinocsDlg", IDOK);
    ScriptCall([] {
        EXPECT_EQ(ControlChecked(kSourceDlg, kShippedDefaultsId), BST_CHECKED);
        EXPECT_TRUE(ListRows(kSourceDlg, kInstDefaultListId).empty());
        EXPECT_FALSE(ControlEnabled(kSourceDlg, kInstDefaultListId));
        EXPECT_TRUE(ControlHasFocus(kSourceDlg, IDOK));
    });
    ScriptClick(kSourceDlg, IDOK);
    RunBinocsDlg(nullptr, ProgramInstance());
    EXPECT_EQ(ChartSourceKind, 1);
    EXPECT_EQ(ChartSourceId, -1);
    // "New Binocs" 7 x 50 mm with the default field, as OK wrote them back.
    InstrumentRecord binoculars = StoredRecord(0);
    InstrumentFixture fixture = BinocularsFixture(1, "New Binocs", 7.0, 50.0, 0.0);
    fixture.mainOptics->trueField = binoculars.mainOptics.trueField;
    std::vector<std::string> expected = ShippedCharts();
    expected.push_back(
        FreshChart(BinocularChartTemplateBytes(), "New Binocs Binocular View", 1, 255, BinocularView(fixture)));
    EXPECT_TRUE(SameBytes(ReadFileBytes("user/charts.bin"), ChartStoreBytes(expected)));
}

TEST_F(InstrumentCharts, InstDefaultDlgListsInstrumentsWithChartsAndItsCancelKeepsScopeDlgOpen) {
    const InstrumentFixture source = ScopeRecord(1, "Source", ScopeOptics(200.0, 1200.0, kThreeSlots));
    const InstrumentFixture binoculars = BinocularsFixture(2, "Binos", 7.0, 50.0, 7.0);
    const InstrumentFixture fresh = ScopeRecord(7, "Fresh", ScopeOptics(100.0, 1000.0, kThreeSlots));
    WriteStore(7, {source, binoculars, fresh});
    std::vector<std::string> charts = ShippedCharts();
    charts.push_back(UserChart("Source Chart", 1, 0x5C));
    charts.push_back(UserChart("Binos Chart", 2, 0x5D));
    ASSERT_TRUE(WriteCharts(charts));
    const std::string snapshot = SnapshotPath("inst-default-dlg.png");

    ScriptClick("ScopeDlg", IDOK);
    // Cancel returns to ScopeDlg with its store open, nothing synced.
    ScriptClick(kSourceDlg, IDCANCEL);
    ScriptCall([&charts] {
        EXPECT_NE(TelescopeDialogContext->store, nullptr);
        EXPECT_TRUE(SameBytes(ReadFileBytes("user/charts.bin"), ChartStoreBytes(charts)));
    });
    ScriptExpect("ScopeDlg", kNoControl, "open");
    ScriptClick("ScopeDlg", IDOK);
    ScriptCall([] {
        EXPECT_EQ(DialogCaption(kSourceDlg), "Default Settings for New Instruments");
        // Only telescopes (the kind of the working record) that have charts,
        // with their ids as item data.
        EXPECT_EQ(ListRows(kSourceDlg, kInstDefaultListId), std::vector<std::string>{"Source"});
        HWND list = FindScriptControl(kSourceDlg, kInstDefaultListId);
        EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 0, 0), 1);
    });
    ScriptSnapshot(kSourceDlg, snapshot);
    ScriptClick(kSourceDlg, IDHELP);
    ScriptCheck(kSourceDlg, kSelectedInstrumentId);
    ScriptExpect(kSourceDlg, kInstDefaultListId, "enabled");
    // The instrument choice without a row stays open.
    ScriptClick(kSourceDlg, IDOK);
    ScriptExpect(kSourceDlg, kNoControl, "open");
    ScriptCheck(kSourceDlg, kShippedDefaultsId);
    ScriptExpect(kSourceDlg, kInstDefaultListId, "disabled");
    ScriptCheck(kSourceDlg, kSelectedInstrumentId);
    ScriptSelectRow(kSourceDlg, kInstDefaultListId, 0);
    ScriptClick(kSourceDlg, IDOK);
    RunScopeDlg(nullptr, ProgramInstance());
    EXPECT_EQ(ChartSourceId, 1);
    EXPECT_EQ(ChartSourceKind, 0);
    EXPECT_TRUE(IsPngFile(snapshot));
    const std::vector<HelpRecord>& calls = RecordedHelpCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].data, 19530u);

    // Fresh got a chart of the source's settings under its own head.
    const std::vector<std::string> stored = StoredCharts();
    ASSERT_EQ(stored.size(), 6u);
    EXPECT_EQ(stored[5].substr(0, 21), std::string("Fresh Telescope View\0", 21));
    EXPECT_EQ(static_cast<uint8_t>(stored[5][97]), 7);
    EXPECT_EQ(stored[5].substr(100, 4741 - 100), stored[3].substr(100, 4741 - 100));
    EXPECT_EQ(stored[5].substr(6832), stored[3].substr(6832));
}

}  // namespace
