// The observer dialogs driven through their templates by the scripted user:
// typing limits and the full read, Compute, the look-up of the caller's
// observer, Add, Delete, Cancel's restore, damaged stores, the editor's hand
// over to the favourites, help, the launchers and the default observer.
#include "dialogs/observer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/kernel/memory_inspect.h"
#include "platform/script/dlgscript.h"
#include "platform/user/winuser_inspect.h"
#include "resources/observer_binocs_dialogs.h"
#include "tests/controls/testdialog.h"
#include "tests/dialogs/setup_dialogs.h"

namespace fs = std::filesystem;
using namespace ferrimo::test;

namespace {

// Script steps name the dialog they act on, so one queue can lead through both dialogs in turn, as
// when the editor hands over to the favourites.
constexpr const char* kDlg = "ObserverDlg";
constexpr const char* kEditDlg = "ObserverEditDlg";

// The fields are name, age, pupil and experience. The pupils have a single decimal because the
// dialog shows one decimal and OK reads the text back: 6.8 survives that trip unchanged, a finer
// value would not. The experiences are quarter steps, so each has a row of its own, 0.75 being row
// 3.
const ObserverFixture kAlice = {"Alice", 30, 6.8, 0.75};
const ObserverFixture kBob = {"Bob", 45, 6.0, 0.5};
const ObserverFixture kCarol = {"Carol", 60, 5.0, 0.25};

// Copies a whole record out of the fixture's byte image, so that image must hold at least
// sizeof(ObserverRecord) bytes.
ObserverRecord RecordOf(const ObserverFixture& f) {
    ObserverRecord record;
    const std::string bytes = ObserverRecordBytes(f);
    std::memcpy(&record, bytes.data(), sizeof record);
    return record;
}

// Takes every byte of the record, including what follows the end of the name, so comparisons are
// stricter than field by field.
std::string BytesOf(const ObserverRecord& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// A failed ASSERT returns from this helper only; the calling test is marked failed but runs on.
void WriteObservers(const std::vector<ObserverFixture>& records) {
    ASSERT_TRUE(WriteObserverStoreFile("user/observer.bin", static_cast<int16_t>(records.size()), records));
}

// The expected file image: a two-byte count, then the records in list order.
std::string StoreOf(const std::vector<ObserverFixture>& records) {
    std::string bytes = CountHeader(static_cast<uint16_t>(records.size()));
    for (const ObserverFixture& r : records) bytes += ObserverRecordBytes(r);
    return bytes;
}

// Reads the file afresh on each call, so a scripted call sees what an open dialog has written up
// to that moment.
std::string Store() { return ReadFileBytes("user/observer.bin"); }

class ObserverDialogs : public SetupDialogTest {
protected:
    // The dialogs are reset first, while the base fixture is still set up; the base tear-down
    // comes last.
    void TearDown() override {
        ResetObserverDialogsForTest();
        SetupDialogTest::TearDown();
    }
};

// Age and pupil part ways on text that cannot be read: the age keeps the last value taken while
// typing, or the stored 30 if none was, while the pupil becomes 0. Neither stops OK, which returns
// row 0 in each case.
TEST_F(ObserverDialogs, TypedAgesAndPupilsAgainstTheTypingLimitsAndTheFullRead) {
    struct Case {
        int field;
        const char* typed;
        int32_t age;   // stored
        double pupil;  // stored
    };
    const Case cases[] = {
        // 1 and 17 are taken while typing; 175 only by the full read.
        {kObserverAgeId, "175", 175, 6.8},
        // 2 and 25 taken while typing; the full read refuses 250: 25 stays.
        {kObserverAgeId, "250", 25, 6.8},
        // Below one year: nothing is taken, the full read fails.
        {kObserverAgeId, "0.5", 30, 6.8},
        {kObserverAgeId, "old", 30, 6.8},
        // Refused while typing, taken by the full read.
        {kObserverPupilId, "0.5", 30, 0.5},
        // Blank or no number: stored as 0.
        {kObserverPupilId, "", 30, 0.0},
        {kObserverPupilId, "wide", 30, 0.0},
        // 2 is taken while typing; 25 is refused by both.
        {kObserverPupilId, "25", 30, 2.0},
    };
    for (const Case& c : cases) {
        WriteObservers({kAlice, kBob});
        ObserverRecord caller = RecordOf(kAlice);
        // Script steps are only queued here and played once RunObserverDlg is running, so they
        // must come before that call.
        ScriptClear(kDlg, c.field);
        // An empty text is not typed at all; the clear above has already left the field blank.
        if (*c.typed) ScriptType(kDlg, c.field, c.typed);
        ScriptClick(kDlg, IDOK);
        EXPECT_EQ(RunObserverDlg(nullptr, ProgramInstance(), &caller), 0) << c.typed;
        ObserverFixture expected = kAlice;
        expected.age = c.age;
        expected.pupil = c.pupil;
        EXPECT_EQ(BytesOf(caller), ObserverRecordBytes(expected)) << c.typed;
        // Bob is in the store to show that OK rewrites the selected record and leaves its
        // neighbour alone.
        EXPECT_TRUE(SameBytes(Store(), StoreOf({expected, kBob}))) << c.typed;
    }
}

TEST_F(ObserverDialogs, ComputeTakesThePupilFromTheTypedAge) {
    WriteObservers({kAlice});
    ObserverRecord caller = RecordOf(kAlice);
    const std::string snapshot = SnapshotPath("observer-dlg.png");
    // Checks the opening state before anything is typed: Alice is found in the store and fills the
    // fields, and experience 0.75 selects row 3 of the five.
    ScriptCall([] {
        EXPECT_EQ(DialogCaption(kDlg), "Observers");
        EXPECT_EQ(ListRows(kDlg, kObserverListId), std::vector<std::string>{"Alice"});
        EXPECT_EQ(
            ListRows(kDlg, kObserverExperienceId),
            (std::vector<std::string>{"Novice", "Some experience", "Intermediate", "Very experienced", "Expert"}));
        EXPECT_EQ(ControlText(kDlg, kObserverAgeId), "30");
        EXPECT_EQ(ControlText(kDlg, kObserverPupilId), "6.8");
        EXPECT_EQ(ListSelection(kDlg, kObserverExperienceId), 3);
        EXPECT_TRUE(ControlHasFocus(kDlg, kObserverListId));
    });
    ScriptSnapshot(kDlg, snapshot);
    ScriptClear(kDlg, kObserverAgeId);
    ScriptType(kDlg, kObserverAgeId, "40");
    ScriptClick(kDlg, kObserverComputeId);
    ScriptExpect(kDlg, kObserverPupilId, "text", "6.5");
    // Compute writes the record at once.
    ScriptCall([] {
        ObserverFixture computed = kAlice;
        computed.age = 40;
        // 7.0 * exp(-0.08) is about 6.4618. The store gets this full value while the field shows
        // 6.5, so the two differ until OK.
        computed.pupil = 7.0 * std::exp(-0.08);
        EXPECT_TRUE(SameBytes(Store(), StoreOf({computed})));
    });
    // OK reads the fields again: the pupil as shown.
    ScriptClick(kDlg, IDOK);
    EXPECT_EQ(RunObserverDlg(nullptr, ProgramInstance(), &caller), 0);
    EXPECT_EQ(BytesOf(caller), ObserverRecordBytes({"Alice", 40, 6.5, 0.75}));
    EXPECT_TRUE(IsPngFile(snapshot));
}

TEST_F(ObserverDialogs, TheCallersObserverIsFoundByTheFirstStoredPrefix) {
    // "Bobby" finds the stored "Bob": the same pupil and experience take
    // Bob's record, another experience only selects Bob. Nothing is added.
    for (double experience : {0.5, 0.75}) {
        WriteObservers({kAlice, kBob});
        // The stored name has to be a prefix of the caller's, not the reverse. The caller's age of
        // 30 differs from Bob's 45 so that the fields show whose record is on display. Of the two
        // passes, 0.5 equals Bob's experience and 0.75 does not.
        ObserverRecord caller = RecordOf({"Bobby", 30, 6.0, experience});
        ScriptExpect(kDlg, kObserverListId, "selection", "", 1);
        ScriptExpect(kDlg, kObserverNameId, "text", "Bob");
        ScriptExpect(kDlg, kObserverAgeId, "text", "45");
        ScriptClick(kDlg, IDOK);
        // The result is the row of the chosen observer, here 1 for Bob.
        EXPECT_EQ(RunObserverDlg(nullptr, ProgramInstance(), &caller), 1) << experience;
        EXPECT_EQ(BytesOf(caller), ObserverRecordBytes(kBob)) << experience;
        EXPECT_TRUE(SameBytes(Store(), StoreOf({kAlice, kBob}))) << experience;
    }
}

TEST_F(ObserverDialogs, ANewObserverIsAddedBeforeTheBackupSoCancelKeepsIt) {
    WriteObservers({kAlice, kBob});
    ObserverRecord caller = RecordOf(kCarol);
    // No stored name is a prefix of "Carol", so she is appended behind Alice and Bob and selected
    // as row 2.
    ScriptExpect(kDlg, kObserverListId, "selection", "", 2);
    ScriptClear(kDlg, kObserverNameId);
    ScriptType(kDlg, kObserverNameId, "Dora");
    // Moving to another row commits the fields to the record being left, which is how "Dora"
    // reaches the file without OK.
    ScriptSelectRow(kDlg, kObserverListId, 0);
    ScriptExpect(kDlg, kObserverNameId, "text", "Alice");
    ScriptCall([] {
        // The selection change wrote the edit to Carol's record.
        ObserverFixture dora = kCarol;
        dora.name = "Dora";
        EXPECT_TRUE(SameBytes(Store(), StoreOf({kAlice, kBob, dora})));
    });
    ScriptClick(kDlg, IDCANCEL);
    EXPECT_EQ(RunObserverDlg(nullptr, ProgramInstance(), &caller), -1);
    EXPECT_EQ(BytesOf(caller), ObserverRecordBytes(kCarol));
    // The backup was taken after Carol was added and before the edit to Dora, so restoring it
    // undoes the rename but keeps the new record. The caller's own record is not touched.
    EXPECT_TRUE(SameBytes(Store(), StoreOf({kAlice, kBob, kCarol})));
    EXPECT_TRUE(SameBytes(Store(), ReadFileBytes("user/observer.bak")));
}

TEST_F(ObserverDialogs, DeleteSelectsTheRowThatTookItsPlaceOrTheOneAbove) {
    WriteObservers({kAlice, kBob, kCarol});
    ObserverRecord caller = RecordOf(kAlice);
    // With Alice, Bob and Carol listed, deleting row 1 moves Carol up to row 1, where the
    // selection stays. Deleting row 1 again leaves no row there, so row 0 is selected; after the
    // last deletion the selection is -1.
    ScriptSelectRow(kDlg, kObserverListId, 1);
    ScriptClick(kDlg, kObserverDeleteId);
    ScriptCall([] {
        EXPECT_EQ(ListRows(kDlg, kObserverListId), (std::vector<std::string>{"Alice", "Carol"}));
        EXPECT_EQ(ListSelection(kDlg, kObserverListId), 1);
        EXPECT_EQ(ControlText(kDlg, kObserverNameId), "Carol");
        EXPECT_TRUE(ControlHasFocus(kDlg, kObserverListId));
    });
    // The last one: the one above is selected. The Delete key works too.
    ScriptPress(kDlg, kObserverListId, "delete");
    ScriptExpect(kDlg, kObserverListId, "selection", "", 0);
    ScriptExpect(kDlg, kObserverNameId, "text", "Alice");
    ScriptClick(kDlg, kObserverDeleteId);
    ScriptCall([] {
        EXPECT_TRUE(ListRows(kDlg, kObserverListId).empty());
        EXPECT_EQ(ListSelection(kDlg, kObserverListId), -1);
    });
    // Nothing left to choose: OK is no choice, and the store keeps the deletions.
    ScriptClick(kDlg, IDOK);
    // The result is -1 as for Cancel, but the backup is not restored: the count stays 0 although
    // three records were stored at the start.
    EXPECT_EQ(RunObserverDlg(nullptr, ProgramInstance(), &caller), -1);
    EXPECT_EQ(BytesOf(caller), ObserverRecordBytes(kAlice));
    // Only the two-byte count is compared, so the test makes no demand on bytes that may follow
    // it.
    EXPECT_EQ(Store().substr(0, 2), CountHeader(0));
}

TEST_F(ObserverDialogs, AddDropsPendingEdits) {
    WriteObservers({kAlice});
    ObserverRecord caller = RecordOf(kAlice);
    ScriptClear(kDlg, kObserverNameId);
    ScriptType(kDlg, kObserverNameId, "Changed");
    ScriptClear(kDlg, kObserverAgeId);
    ScriptType(kDlg, kObserverAgeId, "77");
    // Unlike a change of selection, Add does not commit the fields first: the typed "Changed" and
    // 77 are lost and Alice's record keeps its old bytes.
    ScriptClick(kDlg, kObserverAddId);
    ScriptCall([] {
        EXPECT_EQ(ListRows(kDlg, kObserverListId), (std::vector<std::string>{"Alice", "New Observer"}));
        EXPECT_EQ(ListSelection(kDlg, kObserverListId), 1);
        EXPECT_EQ(ControlText(kDlg, kObserverAgeId), "40");
        EXPECT_EQ(ControlText(kDlg, kObserverPupilId), "6.5");
        EXPECT_EQ(ListSelection(kDlg, kObserverExperienceId), 2);
        // Appended with the pupil from the age; Alice kept as stored.
        EXPECT_TRUE(SameBytes(Store(), StoreOf({kAlice, {"New Observer", 40, 7.0 * std::exp(-0.08), 0.5}})));
    });
    ScriptClick(kDlg, IDOK);
    EXPECT_EQ(RunObserverDlg(nullptr, ProgramInstance(), &caller), 1);
    // OK reads the fields again: the pupil as shown.
    const ObserverFixture added = {"New Observer", 40, 6.5, 0.5};
    EXPECT_EQ(BytesOf(caller), ObserverRecordBytes(added));
    EXPECT_TRUE(SameBytes(Store(), StoreOf({kAlice, added})));
}

TEST_F(ObserverDialogs, StoredValuesOutsideTheirRangeShowWithinTheControls) {
    struct Case {
        double experience;
        int row;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The rows follow from four times the experience, rounded to the nearest and held within 0 to
    // 4: 0.375 gives 1.5 and row 2, 0.3 gives 1.2 and row 1. NaN fails every ordered comparison
    // and 1e300 does not fit an int, so neither may reach a plain conversion to a row.
    const Case cases[] = {{1.5, 4}, {0.375, 2}, {0.3, 1}, {-0.3, 0}, {nan, 0}, {1e300, 4}};
    std::vector<ObserverFixture> stored;
    // The size is read before the record is appended, so the names run from "Row 0" up and no name
    // is a prefix of another, which keeps the look-up of the caller's observer unambiguous.
    for (const Case& c : cases) stored.push_back({"Row " + std::to_string(stored.size()), 40, 0.0, c.experience});
    // A name that fills its field shows 63 characters.
    stored.push_back({std::string(64, 'N'), 40, 6.0, 0.5});
    WriteObservers(stored);
    ObserverRecord caller = RecordOf(stored[0]);
    ScriptCall([] {
        EXPECT_EQ(ControlText(kDlg, kObserverPupilId), "0.0");
        EXPECT_EQ(ControlText(kDlg, kObserverExperienceId), "Expert");
    });
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ScriptSelectRow(kDlg, kObserverListId, static_cast<int>(i));
        ScriptExpect(kDlg, kObserverExperienceId, "selection", "", cases[i].row);
    }
    ScriptSelectRow(kDlg, kObserverListId, static_cast<int>(std::size(cases)));
    ScriptCall([] {
        // With 64 characters there is no room for a terminating zero, so both the list and the
        // edit field must cut the name rather than read past its end.
        EXPECT_EQ(ListRows(kDlg, kObserverListId).back(), std::string(63, 'N'));
        EXPECT_EQ(ControlText(kDlg, kObserverNameId), std::string(63, 'N'));
    });
    ScriptClick(kDlg, IDCANCEL);
    EXPECT_EQ(RunObserverDlg(nullptr, ProgramInstance(), &caller), -1);
}

TEST_F(ObserverDialogs, WithoutAStoreTheListIsEmptyAndOkChoosesNothing) {
    fs::remove_all("user");
    ObserverRecord caller = RecordOf(kAlice);
    // With no store the caller's observer is not added either, in contrast to a store that opens
    // but lacks the name.
    ScriptExpect(kDlg, kObserverListId, "rows", "", 0);
    ScriptClick(kDlg, IDOK);
    EXPECT_EQ(RunObserverDlg(nullptr, ProgramInstance(), &caller), -1);
    EXPECT_EQ(BytesOf(caller), ObserverRecordBytes(kAlice));
    EXPECT_FALSE(fs::exists("user"));

    // A store that exists but does not open is left as it is.
    ASSERT_TRUE(WriteFileBytes("user/observer.bin", "\x05"));
    ScriptExpect(kDlg, kObserverListId, "rows", "", 0);
    ScriptClick(kDlg, IDCANCEL);
    EXPECT_EQ(RunObserverDlg(nullptr, ProgramInstance(), &caller), -1);
    EXPECT_EQ(Store(), "\x05");
    EXPECT_FALSE(fs::exists("user/observer.bak"));
}

TEST_F(ObserverDialogs, TheEditorHandsItsObserverToTheFavourites) {
    WriteObservers({kAlice, kBob});
    // A stored prefix with other data: the message, and the editor stays.
    ObserverRecord observer = RecordOf({"Bobby", 33, 4.0, 0.5});
    const std::string snapshot = SnapshotPath("observer-edit-dlg.png");
    ScriptCall([] {
        EXPECT_EQ(DialogCaption(kEditDlg), "Edit Observer");
        EXPECT_EQ(ControlText(kEditDlg, kObserverEditNameId), "Bobby");
        EXPECT_EQ(ListSelection(kEditDlg, kObserverEditExperienceId), 2);
    });
    ScriptSnapshot(kEditDlg, snapshot);
    ScriptClick(kEditDlg, kObserverFavoriteId);
    ScriptAnswerBox("Noctivue Message", IDOK);
    ScriptExpect(kEditDlg, kNoControl, "open");
    ScriptClick(kEditDlg, IDCANCEL);
    // The editor returns 1 when it gives a record back and 0 when it does not, never a row number.
    EXPECT_EQ(RunObserverEditDlg(nullptr, ProgramInstance(), &observer), 0);
    ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(RecordedMessageBoxes()[0].text,
              "An entry already exists for this observer with different data.\r\n"
              "If you wish a second entry for this observer in the favorites list you must modify the name.");
    EXPECT_EQ(RecordedMessageBoxes()[0].flags, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(BytesOf(observer), ObserverRecordBytes({"Bobby", 33, 4.0, 0.5}));
    EXPECT_TRUE(IsPngFile(snapshot));

    // Another name: the favourites dialog adds it and is run next.
    ScriptClear(kEditDlg, kObserverEditNameId);
    ScriptType(kEditDlg, kObserverEditNameId, "Dora");
    ScriptClear(kEditDlg, kObserverEditAgeId);
    ScriptType(kEditDlg, kObserverEditAgeId, "20");
    ScriptClick(kEditDlg, kObserverFavoriteId);
    // By now the favourites dialog is open, with Dora appended as row 2. The backup equals the
    // store because it was made after the addition.
    ScriptCall([] {
        EXPECT_EQ(ListRows(kDlg, kObserverListId), (std::vector<std::string>{"Alice", "Bob", "Dora"}));
        EXPECT_EQ(ListSelection(kDlg, kObserverListId), 2);
        EXPECT_EQ(ReadFileBytes("user/observer.bak"), Store());
    });
    ScriptClick(kDlg, IDOK);
    // The result is 1 for accepted, although Dora sits in row 2 of the favourites.
    EXPECT_EQ(RunObserverEditDlg(nullptr, ProgramInstance(), &observer), 1);
    const ObserverFixture dora = {"Dora", 20, 4.0, 0.5};
    EXPECT_EQ(BytesOf(observer), ObserverRecordBytes(dora));
    EXPECT_TRUE(SameBytes(Store(), StoreOf({kAlice, kBob, dora})));

    // OK gives the edits back and writes nothing; Cancel gives nothing back.
    const std::string stored = Store();
    ScriptClick(kEditDlg, kObserverEditComputeId);
    ScriptExpect(kEditDlg, kObserverEditPupilId, "text", "6.9");
    ScriptSelectRow(kEditDlg, kObserverEditExperienceId, 4);
    ScriptClick(kEditDlg, IDOK);
    EXPECT_EQ(RunObserverEditDlg(nullptr, ProgramInstance(), &observer), 1);
    // The pupil is exactly 6.9 because OK reads the displayed text, not the computed value; row 4
    // gives experience 1.0.
    EXPECT_EQ(BytesOf(observer), ObserverRecordBytes({"Dora", 20, 6.9, 1.0}));
    ScriptType(kEditDlg, kObserverEditNameId, "Eve");
    ScriptClick(kEditDlg, IDCANCEL);
    EXPECT_EQ(RunObserverEditDlg(nullptr, ProgramInstance(), &observer), 0);
    EXPECT_STREQ(observer.name, "Dora");
    EXPECT_EQ(Store(), stored);
}

TEST_F(ObserverDialogs, HelpButtonsAndContextHelpWithTheEmptyTable) {
    WriteObservers({kAlice});
    ObserverRecord caller = RecordOf(kAlice);
    ScriptClick(kDlg, IDHELP);
    ScriptHelp(kDlg, kObserverNameId);
    ScriptClick(kDlg, IDOK);
    RunObserverDlg(nullptr, ProgramInstance(), &caller);
    ScriptClick(kEditDlg, IDHELP);
    ScriptHelp(kEditDlg, kObserverEditAgeId);
    ScriptClick(kEditDlg, IDOK);
    RunObserverEditDlg(nullptr, ProgramInstance(), &caller);

    // Each dialog yields two calls in script order: the Help button first, then context help.
    // Indexes 0 and 1 belong to the favourites, 2 and 3 to the editor.
    const std::vector<HelpRecord>& calls = RecordedHelpCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].command, HELP_CONTEXT);
    EXPECT_EQ(calls[0].data, 18190u);
    EXPECT_EQ(calls[2].command, HELP_CONTEXT);
    EXPECT_EQ(calls[2].data, 18370u);
    // Both dialogs pass the same table, compared by address.
    for (int i : {1, 3}) {
        EXPECT_EQ(calls[i].command, HELP_WM_HELP);
        EXPECT_EQ(calls[i].data, reinterpret_cast<ULONG_PTR>(ObserverHelpTable));
        EXPECT_TRUE(calls[i].table.empty());
    }
}

TEST_F(ObserverDialogs, LaunchersRefuseWhileTheirContextIsMissingOrTaken) {
    WriteObservers({kAlice});
    ObserverRecord caller = RecordOf(kBob);
    // The failure is armed anew for each launcher. Each must return its own value for no choice,
    // -1 or 0, and leave the global context null.
    FailAllocationAfter(1);
    EXPECT_EQ(RunObserverDlg(nullptr, ProgramInstance(), &caller), -1);
    FailAllocationAfter(1);
    EXPECT_EQ(RunObserverEditDlg(nullptr, ProgramInstance(), &caller), 0);
    EXPECT_EQ(ObserverContext, nullptr);

    // Launched from inside an open observer dialog: refused, and the open
    // dialog's context stays.
    int inner = 0, innerEdit = 1;
    ScriptCall([&inner, &innerEdit, &caller] {
        ObserverDialogContext* open = ObserverContext;
        ObserverRecord other = RecordOf(kCarol);
        inner = RunObserverDlg(nullptr, ProgramInstance(), &other);
        innerEdit = RunObserverEditDlg(nullptr, ProgramInstance(), &other);
        // Both launchers share this one global pointer; a refused launch must neither replace nor
        // clear it, since the open dialog still works through it.
        EXPECT_EQ(ObserverContext, open);
        EXPECT_EQ(BytesOf(other), ObserverRecordBytes(kCarol));
    });
    ScriptClick(kDlg, IDCANCEL);
    EXPECT_EQ(RunObserverDlg(nullptr, ProgramInstance(), &caller), -1);
    EXPECT_EQ(inner, -1);
    EXPECT_EQ(innerEdit, 0);
    EXPECT_EQ(BytesOf(caller), ObserverRecordBytes(kBob));
    EXPECT_EQ(ObserverContext, nullptr);
}

TEST_F(ObserverDialogs, TheDefaultObserverIsTheFirstFavouriteOrTheBuiltInOne) {
    // The same values as a record made by Add, apart from the name, with the pupil left unrounded.
    const ObserverFixture builtIn = {"Default Observer", 40, 7.0 * std::exp(-0.08), 0.5};
    struct Case {
        const char* what;
        std::string store;  // "" no file
        ObserverFixture expected;
    };
    // What decides is whether record 0 can be read, not the count alone: a count of 2 with one
    // record still gives Bob, while a count of 1 with no record falls back to the built-in
    // observer.
    const Case cases[] = {
        {"no store", "", builtIn},
        {"empty", StoreOf({}), builtIn},
        {"two", StoreOf({kBob, kAlice}), kBob},
        {"count beyond the records", CountHeader(2) + ObserverRecordBytes(kBob), kBob},
        {"record 0 missing", CountHeader(1), builtIn},
    };
    for (const Case& c : cases) {
        // Removes the file of the previous case, so that a case without a store really has none.
        fs::remove("user/observer.bin");
        if (!c.store.empty()) {
            ASSERT_TRUE(WriteFileBytes("user/observer.bin", c.store));
        }
        ObserverRecord out;
        // Fills the record with a pattern so that any byte GetDefaultObserver leaves unwritten,
        // such as one behind the name, shows up in the comparison.
        std::memset(&out, 0x55, sizeof out);
        GetDefaultObserver(&out);
        EXPECT_EQ(BytesOf(out), ObserverRecordBytes(c.expected)) << c.what;
    }
}

}  // namespace
