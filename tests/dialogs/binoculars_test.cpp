// The binocular dialogs driven through their templates by the scripted user:
// the favourites list with New, Delete, typed values and labels, Cancel's
// restore, a store that does not open, the one-record editor and help.
#include "dialogs/binoculars.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "dialogs/instcontext.h"
#include "platform/kernel/memory_inspect.h"
#include "platform/script/dlgscript.h"
#include "platform/user/winuser_inspect.h"
#include "resources/observer_binocs_dialogs.h"
#include "tests/controls/testdialog.h"
#include "tests/dialogs/setup_dialogs.h"

namespace fs = std::filesystem;
using namespace ferrimo::test;

namespace {

constexpr const char* kDlg = "BinocsDlg";
constexpr const char* kEditDlg = "BinocsEditDlg";
constexpr const char* kChartSourceDlg = "InstDefaultDlg";
class BinocsDialogs : public SetupDialogTest {};

TEST_F(BinocsDialogs, NewInAnEmptyStoreMakesSevenByFiftyAndEnablesTheEditor) {
    const int blocks = LiveLocalBlocks();
    const std::string snapshot = SnapshotPath("binocs-dlg-empty.png");
    ScriptCall([] {
        // The missing store was created empty; nothing to edit yet.
        EXPECT_EQ(ReadFileBytes("user/instr.bin"), std::string(4, '\0'));
        EXPECT_EQ(DialogCaption(kDlg), "Favorite Binoculars");
        for (int id : {kBinocsNameId, kBinocsApertureId, kBinocsMagnificationId, kBinocsFieldId, kBinocsDawesId,
                       kBinocsLimitId, kBinocsListControlId, kBinocsDeleteId})
            EXPECT_FALSE(ControlEnabled(kDlg, id)) << id;
        EXPECT_TRUE(ControlEnabled(kDlg, kBinocsNewId));
        EXPECT_TRUE(ControlHasFocus(kDlg, IDOK));
    });
    ScriptSnapshot(kDlg, snapshot);
    ScriptClick(kDlg, kBinocsNewId);
    ScriptCall([] {
        EXPECT_EQ(ListRows(kDlg, kBinocsListControlId), std::vector<std::string>{"New Binocs"});
        EXPECT_EQ(ListSelection(kDlg, kBinocsListControlId), 0);
        for (int id : {kBinocsNameId, kBinocsApertureId, kBinocsListControlId, kBinocsDeleteId})
            EXPECT_TRUE(ControlEnabled(kDlg, id)) << id;
        EXPECT_EQ(ControlText(kDlg, kBinocsNameId), "New Binocs");
        EXPECT_EQ(ControlText(kDlg, kBinocsMagnificationId), "7.0");
        EXPECT_EQ(ControlText(kDlg, kBinocsApertureId), "50.0");
        EXPECT_EQ(ControlText(kDlg, kBinocsFieldId), "7.1\xB0");
        EXPECT_EQ(ControlText(kDlg, kBinocsDawesId), "2.3\"");  // 4.56 / (50 mm in inches)
        EXPECT_EQ(ControlText(kDlg, kBinocsLeftRightId), "Normal");
        EXPECT_EQ(ControlText(kDlg, kBinocsUpDownId), "Normal");
        // Appended from the zero-filled working record: identifier 1.
        InstrumentFixture added;
        added.id = 1;
        added.kind = 1;
        added.name = "New Binocs";
        added.zeroed = true;
        added.opticsCount = 1;
        OpticsFixture optics;
        optics.type = 10;
        optics.aperture = 50.0;
        optics.focalRatio = 1.0;
        optics.condition = 1.0;
        optics.name = "Binoculars";
        optics.magnification = 7.0;
        optics.trueField = 0.12466637514245212;
        added.mainOptics = optics;
        EXPECT_TRUE(SameBytes(ReadFileBytes("user/instr.bin"), InstrumentStoreBytes(1, {added})));
    });
    ScriptClick(kDlg, IDOK);
    ScriptClick(kChartSourceDlg, IDOK);  // no chart store: every instrument lacks its charts
    RunBinocsDlg(nullptr, ProgramInstance());

    // OK wrote the shown record back, its derived optics completed.
    InstrumentFixture expected = BinocularsFixture(1, "New Binocs", 7.0, 50.0, 0.0);
    expected.zeroed = true;
    expected.mainOptics->trueField = 0.12466637514245212;
    EXPECT_TRUE(SameBytes(ReadFileBytes("user/instr.bin"), InstrumentStoreBytes(1, {expected})));
    EXPECT_EQ(BinocularDialogContext, nullptr);
    EXPECT_EQ(LiveLocalBlocks(), blocks);
    EXPECT_TRUE(IsPngFile(snapshot));
}

TEST_F(BinocsDialogs, TypedValuesRebuildTheOpticsAndResetTheOrientation) {
    WriteStore(1, {BinocularsFixture(1, "Pocket 8x25", 8.0, 25.0, 6.0)});
    ScriptCall([] {
        EXPECT_EQ(ControlText(kDlg, kBinocsNameId), "Pocket 8x25");
        EXPECT_EQ(ControlText(kDlg, kBinocsFieldId), "6.0\xB0");
    });
    ScriptClick(kDlg, kBinocsLeftRightId);
    ScriptClick(kDlg, kBinocsUpDownId);
    ScriptExpect(kDlg, kBinocsLeftRightId, "text", "Mirrored");
    ScriptExpect(kDlg, kBinocsUpDownId, "text", "Flipped");
    // "1" takes 50 / 1 degrees, then "10" the default 59 / 10.
    ScriptType(kDlg, kBinocsMagnificationId, "10");
    ScriptCall([] {
        EXPECT_EQ(ControlText(kDlg, kBinocsMagnificationId), "10");
        EXPECT_EQ(ControlText(kDlg, kBinocsFieldId), "5.9\xB0");
        EXPECT_EQ(ControlText(kDlg, kBinocsLeftRightId), "Normal");
        EXPECT_EQ(ControlText(kDlg, kBinocsUpDownId), "Normal");
    });
    // A typed field stays until the aperture brings the default back; text
    // that is no positive number changes nothing.
    ScriptType(kDlg, kBinocsFieldId, "4.5");
    ScriptExpect(kDlg, kBinocsMagnificationId, "text", "10.0");
    ScriptType(kDlg, kBinocsApertureId, "x");
    ScriptExpect(kDlg, kBinocsFieldId, "text", "4.5");
    ScriptClear(kDlg, kBinocsApertureId);
    ScriptType(kDlg, kBinocsApertureId, "-3");
    ScriptExpect(kDlg, kBinocsFieldId, "text", "4.5");
    ScriptClear(kDlg, kBinocsApertureId);
    ScriptType(kDlg, kBinocsApertureId, "42");
    ScriptExpect(kDlg, kBinocsFieldId, "text", "5.9\xB0");
    // A typed name shows in its list row, which stays selected; only 31
    // characters are taken.
    ScriptType(kDlg, kBinocsNameId, "Marine 10x42 with a very long name");
    ScriptCall([] {
        EXPECT_EQ(ListRows(kDlg, kBinocsListControlId), std::vector<std::string>{"Marine 10x42 with a very long n"});
        EXPECT_EQ(ListSelection(kDlg, kBinocsListControlId), 0);
    });
    ScriptClick(kDlg, IDOK);
    ScriptClick(kChartSourceDlg, IDOK);  // no chart store: every instrument lacks its charts
    RunBinocsDlg(nullptr, ProgramInstance());

    const InstrumentRecord stored = StoredRecord(0);
    EXPECT_STREQ(stored.name, "Marine 10x42 with a very long n");
    const double magnification = stored.mainOptics.magnification;
    const double aperture = stored.mainOptics.aperture;
    const double field = stored.mainOptics.trueField;
    EXPECT_EQ(magnification, 10.0);
    EXPECT_EQ(aperture, 42.0);
    EXPECT_DOUBLE_EQ(field, 5.9 * kDegToRad);
    EXPECT_EQ(stored.mainOptics.leftRight, 1);
    EXPECT_EQ(stored.mainOptics.upDown, 1);
    EXPECT_EQ(stored.id, 1);
}

TEST_F(BinocsDialogs, DeleteShowsTheBinocularsThatTookTheRowFromTheStore) {
    const InstrumentFixture scopeA = TelescopeFixture(1, "Scope A");
    const InstrumentFixture pocket = BinocularsFixture(2, "Pocket", 8.0, 25.0, 6.0);
    const InstrumentFixture scopeB = TelescopeFixture(3, "Scope B");
    const InstrumentFixture marine = BinocularsFixture(4, "Marine", 7.0, 50.0, 7.1);
    const InstrumentFixture giant = BinocularsFixture(5, "Giant", 15.0, 70.0, 4.4);
    WriteStore(5, {scopeA, pocket, scopeB, marine, giant});

    ScriptExpect(kDlg, kBinocsListControlId, "rows", "", 3);
    ScriptExpect(kDlg, kBinocsNameId, "text", "Pocket");
    ScriptSelectRow(kDlg, kBinocsListControlId, 1);
    ScriptExpect(kDlg, kBinocsNameId, "text", "Marine");
    ScriptClick(kDlg, kBinocsDeleteId);
    ScriptCall([] {
        EXPECT_EQ(ListRows(kDlg, kBinocsListControlId), (std::vector<std::string>{"Pocket", "Giant"}));
        EXPECT_EQ(ListSelection(kDlg, kBinocsListControlId), 1);
        EXPECT_EQ(ControlText(kDlg, kBinocsNameId), "Giant");
        EXPECT_EQ(ControlText(kDlg, kBinocsMagnificationId), "15.0");
        EXPECT_EQ(ControlText(kDlg, kBinocsApertureId), "70.0");
    });
    // The last row gone: the new last row is shown.
    ScriptClick(kDlg, kBinocsDeleteId);
    ScriptExpect(kDlg, kBinocsListControlId, "selection", "", 0);
    ScriptExpect(kDlg, kBinocsNameId, "text", "Pocket");
    // The Delete key in the list deletes as well, without a question.
    ScriptPress(kDlg, kBinocsListControlId, "delete");
    ScriptCall([] {
        EXPECT_TRUE(ListRows(kDlg, kBinocsListControlId).empty());
        EXPECT_FALSE(ControlEnabled(kDlg, kBinocsNameId));
        EXPECT_FALSE(ControlEnabled(kDlg, kBinocsDeleteId));
        EXPECT_TRUE(ControlHasFocus(kDlg, IDOK));
        EXPECT_EQ(BinocularDialogContext->selected, -1);
    });
    ScriptClick(kDlg, IDOK);
    ScriptClick(kChartSourceDlg, IDOK);  // no chart store: every instrument lacks its charts
    RunBinocsDlg(nullptr, ProgramInstance());
    // The telescopes stay, untouched; the last identifier is not given back.
    EXPECT_TRUE(SameBytes(CountedPart(2), InstrumentStoreBytes(5, {scopeA, scopeB})));
}

TEST_F(BinocsDialogs, CancelPutsBackTheStoreAsItWasOpened) {
    WriteStore(4, {TelescopeFixture(1, "Scope"), BinocularsFixture(2, "Pocket", 8.0, 25.0, 6.0),
                   BinocularsFixture(4, "Marine", 7.0, 50.0, 7.1)});
    const std::string opened = ReadFileBytes("user/instr.bin");
    ScriptClick(kDlg, kBinocsNewId);
    ScriptType(kDlg, kBinocsNameId, "Zoom");
    ScriptType(kDlg, kBinocsMagnificationId, "12");
    ScriptSelectRow(kDlg, kBinocsListControlId, 0);
    ScriptClick(kDlg, kBinocsDeleteId);
    ScriptCall([&opened] {
        EXPECT_EQ(ListRows(kDlg, kBinocsListControlId), (std::vector<std::string>{"Marine", "Zoom"}));
        EXPECT_FALSE(SameBytes(ReadFileBytes("user/instr.bin"), opened));
    });
    ScriptClick(kDlg, IDCANCEL);
    RunBinocsDlg(nullptr, ProgramInstance());
    EXPECT_TRUE(SameBytes(ReadFileBytes("user/instr.bin"), opened));
    EXPECT_TRUE(SameBytes(ReadFileBytes("user/instr.bak"), opened));
}

TEST_F(BinocsDialogs, DamagedStoresAreNeitherEmptiedNorMisread) {
    // A store that exists but does not open: the dialog closes itself at
    // once (the script holds no step for it) and the file stays as it was.
    ASSERT_TRUE(WriteFileBytes("user/instr.bin", "x"));
    RunBinocsDlg(nullptr, ProgramInstance());
    EXPECT_EQ(ReadFileBytes("user/instr.bin"), "x");
    EXPECT_EQ(BinocularDialogContext, nullptr);

    // A count beyond the records, a name that fills its field and a kind of
    // no meaning: only the records of kind 1 that read are listed, the name
    // cut to 31 characters.
    InstrumentFixture odd = BinocularsFixture(2, "Odd", 8.0, 30.0, 6.0);
    odd.kind = 7;
    std::string bytes = InstrumentStoreBytes(3, {BinocularsFixture(1, std::string(32, 'W'), 8.0, 30.0, 6.0), odd,
                                                 BinocularsFixture(3, "Last", 10.0, 50.0, 5.0)});
    PutU16(bytes, 2, 4);
    ASSERT_TRUE(WriteFileBytes("user/instr.bin", bytes));
    ScriptCall([] {
        EXPECT_EQ(ListRows(kDlg, kBinocsListControlId), (std::vector<std::string>{std::string(31, 'W'), "Last"}));
        EXPECT_EQ(ControlText(kDlg, kBinocsNameId), std::string(31, 'W'));
    });
    ScriptSelectRow(kDlg, kBinocsListControlId, 1);
    ScriptExpect(kDlg, kBinocsNameId, "text", "Last");
    ScriptClick(kDlg, IDCANCEL);
    RunBinocsDlg(nullptr, ProgramInstance());
    EXPECT_TRUE(SameBytes(ReadFileBytes("user/instr.bin"), bytes));
}

TEST_F(BinocsDialogs, TheEditorGivesTheRecordBackOnOkOnly) {
    const std::string original = InstrumentRecordBytes(BinocularsFixture(9, "Opera 3x25", 3.0, 25.0, 17.0));
    InstrumentRecord record;
    std::memcpy(&record, original.data(), sizeof record);

    const std::string snapshot = SnapshotPath("binocs-edit-dlg.png");
    ScriptCall([] {
        EXPECT_EQ(DialogCaption(kEditDlg), "Edit Binoculars");
        EXPECT_EQ(ControlText(kEditDlg, kBinocsNameId), "Opera 3x25");
        EXPECT_EQ(ControlText(kEditDlg, kBinocsFieldId), "17.0\xB0");
        EXPECT_TRUE(ControlHasFocus(kEditDlg, IDOK));
    });
    ScriptSnapshot(kEditDlg, snapshot);
    ScriptType(kEditDlg, kBinocsApertureId, "30");
    ScriptClick(kEditDlg, IDCANCEL);
    EXPECT_EQ(RunBinocsEditDlg(nullptr, ProgramInstance(), &record), 0);
    EXPECT_TRUE(SameBytes(std::string(reinterpret_cast<const char*>(&record), sizeof record), original));
    EXPECT_TRUE(IsPngFile(snapshot));

    ScriptClick(kEditDlg, kBinocsLeftRightId);
    ScriptType(kEditDlg, kBinocsNameId, "Opera Glass");
    ScriptType(kEditDlg, kBinocsMagnificationId, "4");
    ScriptExpect(kEditDlg, kBinocsFieldId, "text", "12.5\xB0");
    ScriptClick(kEditDlg, kBinocsUpDownId);
    ScriptClick(kEditDlg, IDOK);
    EXPECT_EQ(RunBinocsEditDlg(nullptr, ProgramInstance(), &record), 1);
    EXPECT_STREQ(record.name, "Opera Glass");
    const double magnification = record.mainOptics.magnification;
    EXPECT_EQ(magnification, 4.0);
    EXPECT_EQ(record.mainOptics.leftRight, 1);
    EXPECT_EQ(record.mainOptics.upDown, 0);
    EXPECT_EQ(record.id, 9);
    EXPECT_EQ(BinocularDialogContext, nullptr);
}

TEST_F(BinocsDialogs, HelpButtonsAndContextHelp) {
    WriteStore(1, {BinocularsFixture(1, "Pocket", 8.0, 25.0, 6.0)});
    ScriptClick(kDlg, IDHELP);
    ScriptHelp(kDlg, kBinocsListControlId);
    ScriptHelp(kDlg, kBinocsMagnificationId);
    ScriptClick(kDlg, IDOK);
    ScriptClick(kChartSourceDlg, IDOK);  // no chart store: every instrument lacks its charts
    RunBinocsDlg(nullptr, ProgramInstance());
    ScriptClick(kEditDlg, IDHELP);
    ScriptHelp(kEditDlg, kBinocsFieldId);
    ScriptClick(kEditDlg, IDOK);
    InstrumentRecord record{};
    RunBinocsEditDlg(nullptr, ProgramInstance(), &record);

    const std::vector<HelpRecord>& calls = RecordedHelpCalls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].command, HELP_CONTEXT);
    EXPECT_EQ(calls[0].data, 16018u);
    EXPECT_EQ(calls[1].command, HELP_CONTEXTPOPUP);
    EXPECT_EQ(calls[1].data, 6050u);
    EXPECT_EQ(calls[3].command, HELP_CONTEXT);
    EXPECT_EQ(calls[3].data, 18400u);
    // The what's-this help gets the instrument table, where 6061 resolves to
    // 6090 and 6060 to 7000.
    for (const auto& [call, id, context] : {std::tuple{2, 6061u, 6090u}, std::tuple{4, 6060u, 7000u}}) {
        EXPECT_EQ(calls[call].command, HELP_WM_HELP);
        EXPECT_EQ(HelpTableContext(calls[call], id), context) << id;
    }
}

TEST_F(BinocsDialogs, LaunchersRefuseWithoutTheirOwnContext) {
    InstrumentRecord record{};
    std::strcpy(record.name, "Kept");
    // No memory for a context: no dialog (the script holds no step for one).
    FailAllocationAfter(1);
    RunBinocsDlg(nullptr, ProgramInstance());
    FailAllocationAfter(1);
    EXPECT_EQ(RunBinocsEditDlg(nullptr, ProgramInstance(), &record), 0);
    // A binocular dialog already open: the inner launchers leave its context alone.
    InstrumentDialogContext* open = CreateInstrumentContext(kBinocularFamily, ProgramInstance());
    ASSERT_NE(open, nullptr);
    RunBinocsDlg(nullptr, ProgramInstance());
    EXPECT_EQ(RunBinocsEditDlg(nullptr, ProgramInstance(), &record), 0);
    EXPECT_EQ(BinocularDialogContext, open);
    FreeInstrumentContext(kBinocularFamily);
    EXPECT_STREQ(record.name, "Kept");
    EXPECT_FALSE(fs::exists("user/instr.bin"));
}

}  // namespace
