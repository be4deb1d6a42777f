// The observing log's notes and registry: the miscellaneous-note tree (its
// index and two note files) with the log registry, a miscellaneous-note
// exchange file (kind 8), facet notes beside their indexes, and a facet-note
// exchange file (kind 7). The first input byte picks one, the rest is its
// files. The trees are read as their users read them and then changed (notes
// added, appended, rewritten, renamed, deleted and exported, titles
// registered); the exchange files are imported into small trees.
#include <cstdio>
#include <cstdlib>

#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "logbook/logexchange.h"
#include "logbook/logmisc.h"
#include "logbook/lognotes.h"
#include "platform/kernel/fileio.h"
#include "tests/fixtures/log_exchange_writer.h"
#include "tests/fixtures/registry_writer.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::fuzz;

namespace {

// The values index the rows of Files() and are the group numbers that LLVMFuzzerTestOneInput
// dispatches on, so a new kind goes before kKindCount and needs a row at the same position, plus a
// case in the switch, whose default would otherwise run FacetExchange for it.
enum Kind : uint8_t { kMiscTree, kMiscExchange, kFacetTree, kFacetExchange, kKindCount };

const std::vector<std::string>& Files(int kind) {
    // Built once, on the first call. The seeds and the fuzz entry both take their paths from here,
    // so reordering a row changes which file a stored input's parts stand for.
    static const std::vector<std::string> files[kKindCount] = {
        {"user/log/misc/index.bin", "user/log/misc/00000002.bin", "user/log/misc/00000004.bin",
         "user/log/registry.bin"},
        {"in.nvx", "user/log/misc/index.bin", "user/log/registry.bin"},
        {"user/log/night/20261218.bin", "user/log/night/20261218.idx", "user/log/loc/Mt] Wilson.idx",
         "user/log/loc/Mt. Wilson.bin", "user/log/cons/255.idx", "user/log/cons/26.bin", "user/log/cons/26.idx",
         "user/log/class/02.idx", "user/log/class/02.bin"},
        {"in.nvx", "user/log/night/20261218.bin", "user/log/registry.bin"},
    };
    return files[kind];
}

// Does nothing; the imports of "in.nvx" pass it, while the re-imports of "out.nvx" pass a null
// callback, so both forms are run.
void Progress(int32_t) {}

// Reads and exports the tree before changing it, then imports its own export into the changed
// tree. With the "misc-tree" seed, note 2 has by then been deleted and note 4 renamed from
// "Andromeda" to "Transparency".
void MiscTree() {
    LogMiscIndexEntry* entries = nullptr;
    uint32_t count = 0;
    if (LoadLogMiscIndex(&entries, &count)) {
        // The count is read from the input's index, so the cap of 64 bounds the work whatever it
        // says.
        for (uint32_t i = 0; i < count && i < 64; ++i) {
            FindLogMiscNote(entries[i].name);
            UniqueFile note(std::fopen("user/log/misc/00000002.bin", "rb"));
            LogMiscNoteHead head;
            char* text = nullptr;
            if (note && ReadLogMiscNote(note.get(), &head, &text)) std::free(text);
        }
    }
    StoreStream out = CreateLogMiscExchangeFile("out.nvx", "Fuzz notes", "exported");
    if (out) {
        uint32_t written = 0;
        for (uint32_t i = 0; i < count && i < 64; ++i)
            written += WriteLogMiscNoteToExchange(out.get(), entries[i].name);
        // When the index does not load, count stays 0 and the loop above is skipped; this is then
        // the one note the export asks for.
        WriteLogMiscNoteToExchange(out.get(), "seeing");
        FinishLogMiscExchangeFile(out.get(), written);
        StoreClose(out);
    }
    // Not freed earlier, because the export loop still reads the entry names. After a failed load
    // the pointer may still be null, which free accepts.
    std::free(entries);
    FILETIME time{};
    FindLogRegistryEntry("Spring log", &time);
    const FILETIME stamp{1, 2};
    // Differs only in case from the title looked up above, which the seed registry holds.
    AddLogRegistryEntry("spring LOG", &stamp);
    AddLogMiscNote("Comets", "bright");
    LogMiscNoteHead head{};
    std::snprintf(head.name, sizeof head.name, "%s", "seeing");
    UpdateLogMiscNote(2, &head, "steady");
    std::snprintf(head.name, sizeof head.name, "%s", "Transparency");
    UpdateLogMiscNote(4, &head, "good");
    // Comes after the update of note 2, which needs the note to be there still.
    DeleteLogMiscNote(2);
    StoreFileHeader header;
    ImportLogMiscExchangeFile("out.nvx", &header, nullptr, nullptr);
}

void MiscExchange() {
    StoreFileHeader header;
    char* description = nullptr;
    ImportLogMiscExchangeFile("in.nvx", &header, &description, Progress);
    std::free(description);
}

void FacetTree() {
    StoreStream note = OpenLogNightNote(2026, 12, 18);
    if (note) {
        char* text = nullptr;
        if (ReadLogFacetNote(note.get(), &text)) std::free(text);
        // The length counts the closing NUL: " wind later" is 11 characters, so 12.
        AppendLogFacetNote(note.get(), " wind later", 12);
        StoreClose(note);
    }
    // 0x3f sets the six low bits, 1 to 32. The night note is closed first, so its appended text is
    // in place for the export.
    ExportLogFacetNotes(0x3f, "out.nvx", "Fuzz facets", "exported");
    LogFacetNoteRecord record{};
    record.flag = 8;
    std::snprintf(record.key, sizeof record.key, "%s", "Mt. Wilson");
    // In the "facet-tree" seed this site already has the note "Dark skies", which begins with the
    // imported text.
    ImportLogFacetNoteRecord(&record, "Dark");
    StoreFileHeader header;
    ImportLogFacetNotesFile("out.nvx", &header, nullptr, nullptr);
}

void FacetExchange() {
    StoreFileHeader header;
    char* description = nullptr;
    ImportLogFacetNotesFile("in.nvx", &header, &description, Progress);
    std::free(description);
}

}  // namespace

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    std::vector<FuzzSeed> seeds;
    // The writer has to create its files at the paths of Files(kind).
    auto add = [&](const char* name, Kind kind, const std::function<void()>& write) {
        seeds.push_back(GroupSeedWritten(name, kind, Files(kind), write));
    };
    auto tree = [] {
        WriteMiscTree(5, {{4, "Andromeda", "Fine dust lanes"}, {2, "seeing", "Steady after midnight"}});
        WriteRegistryFile("user/log/registry.bin", {{"Spring log", 1, 2}, {std::string(38, 'x'), 3, 4}});
    };
    add("misc-tree", kMiscTree, tree);
    // The index lists "seeing" as note 2, but that note's file carries a name of 49 letters
    // instead. Note 4 and the registry get no file.
    add("misc-tree-stale", kMiscTree, [] {
        WriteFileBytes("user/log/misc/index.bin",
                       MiscIndexBytes(5, {{"seeing", 2}}, {}, MiscIndexBytes(0, {{"Weather", 4}}).substr(8)));
        WriteFileBytes("user/log/misc/00000002.bin", MiscNoteBytes(std::string(49, 'n'), "x", 30));
    });
    add("misc-exchange", kMiscExchange, [tree] {
        tree();
        MiscExchangeFixture file;
        file.header.counter2 = 3;
        // "SEEING" meets the tree's "seeing" in another case, and the other two names are new to
        // it.
        file.notes = {{"Comets", "Two bright ones", {}}, {"SEEING", "Poor", {}}, {"Zodiacal light", "Seen", {}}};
        WriteMiscExchangeFile("in.nvx", file);
    });
    // Index names spell the site's dot as "]", note names keep it. "255.idx" has no note beside
    // it, while 26 has both files.
    auto facets = [] {
        WriteFacetNote("user/log/night/20261218.bin", "Calm.");
        WriteFacetIndex("user/log/night/20261218.idx", 1);
        WriteFacetIndex("user/log/loc/Mt] Wilson.idx", 1);
        WriteFacetNote("user/log/loc/Mt. Wilson.bin", "Dark skies");
        WriteFacetIndex("user/log/cons/255.idx", 1);
        WriteFacetNote("user/log/cons/26.bin", "Constellation 26");
        WriteFacetIndex("user/log/cons/26.idx", 1);
        WriteFacetIndex("user/log/class/02.idx", 2, 2);
        WriteFacetNote("user/log/class/02.bin", "Open clusters");
    };
    add("facet-tree", kFacetTree, facets);
    add("facet-exchange", kFacetExchange, [] {
        WriteFacetNote("user/log/night/20261218.bin", "Calm.");
        FacetExchangeFixture file;
        file.header.counter2 = 4;
        // The first key names the night whose note "Calm." was just written, so the import meets
        // an existing note; the third is made of parent-folder steps.
        file.notes = {{2, "2026 12 18", "Wind later"},
                      {8, "Mt. Wilson", "Dark", {}, 0x5a},
                      {8, "../../observer", "x"},
                      {32, "255", "Unknown"},
                      {1, "2", "Clusters"}};
        WriteFacetExchangeFile("in.nvx", file);
    });
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The lambda ignores its group number, so the misc folder exists for the facet kinds as well.
    const int group = PutGroupFiles(data, size, kKindCount, Files, [](int) { PutFile("user/log/misc/.keep", ""); });
    if (group < 0) return 0;
    const Kind kind = static_cast<Kind>(group);
    StoreFaultReset();
    switch (kind) {
        case kMiscTree: MiscTree(); break;
        case kMiscExchange: MiscExchange(); break;
        case kFacetTree: FacetTree(); break;
        default: FacetExchange(); break;
    }
    return 0;
}
