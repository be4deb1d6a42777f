// The instrument picker driven through its template by the scripted user:
// the naked eye and the stored rows with their row map, the free-text row
// and its name dialog, Cancel, damaged stores, the launchers, and the
// default instrument from the store or the telescope catalog.
#include "dialogs/instpicker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/instcontext.h"
#include "platform/kernel/memory_inspect.h"
#include "platform/script/dlgscript.h"
#include "platform/user/winuser_inspect.h"
#include "resources/observer_binocs_dialogs.h"
#include "tests/controls/testdialog.h"
#include "tests/dialogs/setup_dialogs.h"
#include "tools/writers/nv2_seed.h"

namespace fs = std::filesystem;
using namespace ferrimo::test;

namespace {

constexpr const char* kDlg = "InstDlg";
constexpr const char* kEntryDlg = "InstEntryDlg";

std::string BytesOf(const InstrumentRecord& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// A record of the caller, every byte 0x33.
InstrumentRecord CallersRecord() {
    InstrumentRecord record;
    std::memset(&record, 0x33, sizeof record);
    return record;
}

std::string NakedEyeBytes() {
    InstrumentRecord naked{};
    InitNakedEyeInstrument(&naked);
    return BytesOf(naked);
}

class InstrumentPicker : public SetupDialogTest {};

TEST_F(InstrumentPicker, AnEmptyStoreOffersTheNakedEyeAlone) {
    const std::string snapshot = SnapshotPath("inst-dlg.png");
    ScriptCall([] {
        EXPECT_EQ(DialogCaption(kDlg), "Select Instrument");
        EXPECT_EQ(ListRows(kDlg, kInstrumentPickerListId), std::vector<std::string>{"Naked Eye"});
        EXPECT_EQ(ListSelection(kDlg, kInstrumentPickerListId), 0);
        EXPECT_TRUE(ControlHasFocus(kDlg, IDOK));
        // The missing store was created empty.
        EXPECT_EQ(ReadFileBytes("user/instr.bin"), std::string(4, '\0'));
    });
    ScriptSnapshot(kDlg, snapshot);
    ScriptClick(kDlg, IDOK);
    InstrumentRecord out = CallersRecord();
    EXPECT_EQ(RunInstDlg(nullptr, ProgramInstance(), &out, 0), 1);
    EXPECT_TRUE(SameBytes(BytesOf(out), NakedEyeBytes()));
    EXPECT_EQ(InstrumentPickerContext, nullptr);
    EXPECT_TRUE(IsPngFile(snapshot));
}

TEST_F(InstrumentPicker, EachRowGivesItsOwnRecord) {
    // The count says 3, the file holds two: a row for each record that reads.
    const InstrumentFixture scope = TelescopeFixture(4, "Dob 8in");
    const InstrumentFixture pocket = BinocularsFixture(7, "Pocket", 8.0, 25.0, 6.0);
    std::string bytes = InstrumentStoreBytes(7, {scope, pocket});
    PutU16(bytes, 2, 3);
    ASSERT_TRUE(WriteFileBytes("user/instr.bin", bytes));
    struct Case {
        int row;
        bool doubleClick;
        std::string expected;
    };
    const Case cases[] = {
        {1, false, InstrumentRecordBytes(scope)},
        {2, true, InstrumentRecordBytes(pocket)},
        // Back to the naked eye: none of the stored records' bytes, their
        // identifiers included, go with it.
        {0, false, NakedEyeBytes()},
    };
    for (const Case& c : cases) {
        ScriptExpect(kDlg, kInstrumentPickerListId, "rows", "", 3);
        ScriptCall([] {
            EXPECT_EQ(ListRows(kDlg, kInstrumentPickerListId),
                      (std::vector<std::string>{"Naked Eye", "Dob 8in", "Pocket"}));
        });
        ScriptSelectRow(kDlg, kInstrumentPickerListId, 2);
        if (c.doubleClick) {
            ScriptDoubleClickRow(kDlg, kInstrumentPickerListId, c.row);
        } else {
            ScriptSelectRow(kDlg, kInstrumentPickerListId, c.row);
            ScriptClick(kDlg, IDOK);
        }
        InstrumentRecord out = CallersRecord();
        EXPECT_EQ(RunInstDlg(nullptr, ProgramInstance(), &out, 0), 1) << c.row;
        EXPECT_TRUE(SameBytes(BytesOf(out), c.expected)) << c.row;
    }
    // The picker writes nothing.
    EXPECT_EQ(ReadFileBytes("user/instr.bin"), bytes);
    EXPECT_FALSE(fs::exists("user/instr.bak"));
}

TEST_F(InstrumentPicker, TheFreeTextRowChangesOnlyTheName) {
    ASSERT_TRUE(WriteFileBytes("user/instr.bin", InstrumentStoreBytes(1, {TelescopeFixture(1, "Dob 8in")})));
    const std::string typed = "Grandfather's brass refractor on a tripod";
    ASSERT_EQ(typed.size(), 41u);
    const std::string snapshot = SnapshotPath("inst-entry-dlg.png");
    ScriptExpect(kDlg, kInstrumentPickerListId, "row", "Enter String", 2);
    ScriptSelectRow(kDlg, kInstrumentPickerListId, 2);
    ScriptClick(kDlg, IDOK);
    ScriptCall([] {
        EXPECT_EQ(DialogCaption(kEntryDlg), "Instrument Name");
        EXPECT_TRUE(ControlHasFocus(kEntryDlg, IDOK));
        EXPECT_EQ(FindScriptDialog(kDlg), nullptr);
    });
    ScriptSnapshot(kEntryDlg, snapshot);
    ScriptType(kEntryDlg, kInstrumentNameEditId, typed);
    ScriptClick(kEntryDlg, IDOK);
    InstrumentRecord out = CallersRecord();
    const std::string before = BytesOf(out);
    EXPECT_EQ(RunInstDlg(nullptr, ProgramInstance(), &out, 1), 1);
    std::string expected = before;
    std::memcpy(expected.data() + offsetof(InstrumentRecord, name), typed.data(), 31);
    std::memset(expected.data() + offsetof(InstrumentRecord, name) + 31, 0, 1);
    EXPECT_TRUE(SameBytes(BytesOf(out), expected));
    EXPECT_TRUE(IsPngFile(snapshot));

    // Cancel in the name dialog keeps the record, and gives 0.
    ScriptSelectRow(kDlg, kInstrumentPickerListId, 2);
    ScriptClick(kDlg, IDOK);
    ScriptType(kEntryDlg, kInstrumentNameEditId, "Other");
    ScriptClick(kEntryDlg, IDCANCEL);
    EXPECT_EQ(RunInstDlg(nullptr, ProgramInstance(), &out, 7), 0);
    EXPECT_TRUE(SameBytes(BytesOf(out), expected));

    // Without the offer the list ends with the stored records.
    ScriptExpect(kDlg, kInstrumentPickerListId, "rows", "", 2);
    ScriptClick(kDlg, IDCANCEL);
    EXPECT_EQ(RunInstDlg(nullptr, ProgramInstance(), &out, 0), 0);
    EXPECT_TRUE(SameBytes(BytesOf(out), expected));
}

TEST_F(InstrumentPicker, HelpAndADamagedStore) {
    ScriptClick(kDlg, IDHELP);
    ScriptClick(kDlg, IDCANCEL);
    InstrumentRecord out = CallersRecord();
    EXPECT_EQ(RunInstDlg(nullptr, ProgramInstance(), &out, 0), 0);
    ASSERT_EQ(RecordedHelpCalls().size(), 1u);
    EXPECT_EQ(RecordedHelpCalls()[0].command, HELP_CONTEXT);
    EXPECT_EQ(RecordedHelpCalls()[0].data, 19520u);

    // A store that exists but does not open: the dialog closes itself (the
    // script holds no step for it) and the file is left alone.
    ASSERT_TRUE(WriteFileBytes("user/instr.bin", "\x01"));
    EXPECT_EQ(RunInstDlg(nullptr, ProgramInstance(), &out, 1), 0);
    EXPECT_EQ(ReadFileBytes("user/instr.bin"), "\x01");
    EXPECT_TRUE(SameBytes(BytesOf(out), BytesOf(CallersRecord())));
}

TEST_F(InstrumentPicker, LaunchersRefuseWithoutTheirOwnContext) {
    InstrumentRecord out = CallersRecord();
    char name[32] = "kept";
    FailAllocationAfter(1);
    EXPECT_EQ(RunInstDlg(nullptr, ProgramInstance(), &out, 1), 0);
    FailAllocationAfter(1);
    EXPECT_EQ(RunInstEntryDlg(nullptr, ProgramInstance(), name), 0);
    // A picker dialog open: both are refused and its context stays.
    InstrumentDialogContext* open = CreateInstrumentContext(kPickerFamily, ProgramInstance());
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(RunInstDlg(nullptr, ProgramInstance(), &out, 1), 0);
    EXPECT_EQ(RunInstEntryDlg(nullptr, ProgramInstance(), name), 0);
    EXPECT_EQ(InstrumentPickerContext, open);
    FreeInstrumentContext(kPickerFamily);
    EXPECT_STREQ(name, "kept");
    EXPECT_TRUE(SameBytes(BytesOf(out), BytesOf(CallersRecord())));
    EXPECT_FALSE(fs::exists("user/instr.bin"));
}

TEST_F(InstrumentPicker, TheDefaultInstrumentComesFromTheStoreOrTheCatalog) {
    const InstrumentFixture first = TelescopeFixture(3, "First Scope");
    std::vector<TelescopeCatalogFixture> catalog = DefaultTelescopeCatalog();
    std::swap(catalog[0], catalog[1]);  // "Newtonian 150/750" first
    catalog[0].name = "Newtonian 150/750 with a long catalog name";
    ASSERT_EQ(catalog[0].name.size(), 42u);

    // Record 0 of the store.
    ASSERT_TRUE(WriteFileBytes("user/instr.bin", InstrumentStoreBytes(5, {first, TelescopeFixture(5, "Second")})));
    ASSERT_TRUE(WriteTelescopeCatalog("scopes.bin", catalog));
    InstrumentRecord out = CallersRecord();
    GetDefaultInstrument(&out);
    EXPECT_TRUE(SameBytes(BytesOf(out), InstrumentRecordBytes(first)));

    // An empty store (a stale record behind its count is not counted): catalog row 0.
    std::string stale = InstrumentStoreBytes(5, {first});
    PutU16(stale, 2, 0);
    ASSERT_TRUE(WriteFileBytes("user/instr.bin", stale));
    out = CallersRecord();
    GetDefaultInstrument(&out);
    EXPECT_EQ(std::string(out.name), "Newtonian 150/750 with a long c");
    EXPECT_EQ(out.mount, 1);
    const double aperture = out.mainOptics.aperture, focalLength = out.mainOptics.focalLength;
    const double ratio = out.mainOptics.focalRatio;
    EXPECT_NEAR(aperture, 149.9997, 1e-9);
    EXPECT_NEAR(focalLength, 749.9985, 1e-9);
    EXPECT_DOUBLE_EQ(ratio, 5.0);
    EXPECT_EQ(out.mainOptics.opticsType, 2);
    EXPECT_EQ(out.mainOptics.leftRight, 1);
    EXPECT_EQ(out.mainOptics.upDown, 1);
    EXPECT_EQ(out.id, 0x3333);
    EXPECT_EQ(out.kind, 0x33);

    // Neither gives a row: the record stays as it was.
    struct Case {
        const char* what;
        std::string catalogBytes;  // "" no catalog
    };
    std::string countOnly;
    PutU32(countOnly, 0, 3);
    std::string noRows;
    PutU32(noRows, 0, 0);
    const Case cases[] = {
        {"no catalog", ""},
        {"count only", countOnly},
        {"short record", countOnly + TelescopeCatalogRecordBytes(catalog[0]).substr(0, 60)},
        {"count 0", noRows + TelescopeCatalogRecordBytes(catalog[0])},
        {"no count", "\x01"},
    };
    for (const Case& c : cases) {
        fs::remove("scopes.bin");
        if (!c.catalogBytes.empty()) {
            ASSERT_TRUE(WriteFileBytes("scopes.bin", c.catalogBytes));
        }
        for (bool store : {true, false}) {
            if (!store) fs::remove("user/instr.bin");
            out = CallersRecord();
            GetDefaultInstrument(&out);
            EXPECT_TRUE(SameBytes(BytesOf(out), BytesOf(CallersRecord()))) << c.what << " store " << store;
        }
        ASSERT_TRUE(WriteFileBytes("user/instr.bin", stale));
    }
}

}  // namespace
