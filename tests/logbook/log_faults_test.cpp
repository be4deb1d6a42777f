// The writes of the log's notes and registry under the fault hook, in one
// table: every write-side call of each operation made to fail, alone and as
// a crash, must leave the notes and the registry as they were, or the
// operation must have succeeded.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "logbook/logexchange.h"
#include "logbook/logindex.h"
#include "logbook/logmisc.h"
#include "logbook/lognotes.h"
#include "platform/kernel/fileio.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/log_exchange_writer.h"
#include "tests/fixtures/registry_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

constexpr char kNight[] = "user/log/night/20261218.bin";
constexpr FILETIME kStamp{0x11111111u, 0x01d00000u};

// The store before every run: three misc notes, a night note, two titles.
void Store() {
    fs::create_directories("user/log/night");
    WriteMiscTree(9, {{4, "Andromeda", "Fine dust lanes"},
                      {2, "seeing", "Steady after midnight"},
                      {7, "Weather", "Clouds at dawn"}});
    WriteFacetNote(kNight, "Calm.");
    WriteRegistryFile(kLogRegistryPath, {{"Spring log", 1, 2}, {"Autumn log", 3, 4}});
}

std::string NightText() {
    UniqueFile file(std::fopen(kNight, "rb"));
    char* text = nullptr;
    if (!file || !ReadLogFacetNote(file.get(), &text)) return "<unread>";
    std::string result = text;
    std::free(text);
    return result;
}

// The misc index and the notes it lists (an unlisted file is no part of the
// store), the night note and the counted registry records.
std::string MiscState() {
    std::string state = WholeFileState(kLogMiscIndexPath);
    LogMiscIndexEntry* entries = nullptr;
    uint32_t count = 0;
    if (LoadLogMiscIndex(&entries, &count)) {
        for (uint32_t i = 0; i < count; ++i) {
            char path[64];
            std::snprintf(path, sizeof path, "user/log/misc/%08u.bin", static_cast<unsigned>(entries[i].number));
            state += std::string("\n") + path + ":" + WholeFileState(path);
        }
    }
    std::free(entries);
    return state;
}
std::string OthersState() { return MiscState() + "\nregistry:" + CountedState32(kLogRegistryPath, 4, 0, 46); }
std::string State() { return OthersState() + "\nnight:" + WholeFileState(kNight); }

int Update(int32_t number, const char* name, const char* text) {
    LogMiscNoteHead head{};
    std::snprintf(head.name, sizeof head.name, "%s", name);
    return UpdateLogMiscNote(number, &head, text);
}

int AppendNight(const char* text) {
    StoreStream note = OpenLogNightNote(2026, 12, 18);
    return note ? AppendLogFacetNote(note.get(), text, static_cast<int32_t>(std::strlen(text) + 1)) : 0;
}

TEST(LogFaults, FailuresLeaveTheNotesAndTheRegistryAsTheyWere) {
    TempWorkDir dir;
    StoreFaultReset();
    // A rename whose delete failed leaves both notes.
    Store();
    const std::string others = OthersState();
    ASSERT_EQ(AddLogMiscNote("Transparency", "Good"), 1);
    const std::string both = State();
    auto bothNotes = [both](int, const std::string&, const std::string&, const std::string& now) {
        return now == both;
    };
    // Stopped before its length, an appended note still reads its old text,
    // at most with one blank behind it.
    auto oldNight = [others](int mode, const std::string&, const std::string&, const std::string&) {
        const std::string text = NightText();
        return mode == kStoreFaultCrash && OthersState() == others && (text == "Calm." || text == "Calm. ");
    };
    LogFacetNoteRecord record{};
    record.flag = kLogFacetNight;
    std::snprintf(record.key, sizeof record.key, "%s", "2026 12 18");

    RunFaultTable({
        {"add a misc note", Store, [] { return AddLogMiscNote("Comets", "bright"); }, State, true},
        {"delete a misc note", Store, [] { return DeleteLogMiscNote(4); }, State, true},
        {"rewrite a misc note", Store, [] { return Update(2, "Seeing", "Calm"); }, State, true},
        {"rename a misc note", Store, [] { return Update(2, "Transparency", "Good"); }, State, true, bothNotes},
        {"append to a facet note", Store, [] { return AppendNight("Wind later"); }, State, true, oldNight},
        {"import a facet note", Store, [record] { return ImportLogFacetNoteRecord(&record, "Wind later"); }, State,
         true},
        {"register a new title", Store, [] { return AddLogRegistryEntry("Winter log", &kStamp); }, State, true},
        {"register a title again", Store, [] { return AddLogRegistryEntry("autumn LOG", &kStamp); }, State, true},
    });
}

}  // namespace
