// The observing log's notes and registry: the miscellaneous-note tree (its
// index and two note files) with the log registry, and a miscellaneous-note
// exchange file (kind 8). The first input byte picks one, the rest is its
// files. The tree is read as its users read it and then changed (notes
// added, rewritten, renamed, deleted and exported, titles registered); the
// exchange file is imported into a small tree.
#include <cstdio>
#include <cstdlib>

#include "files/storefile.h"
#include "platform/kernel/fileio.h"
#include "stores/logexchange.h"
#include "stores/logmisc.h"
#include "tests/fixtures/log_exchange_writer.h"
#include "tests/fixtures/registry_writer.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::fuzz;

namespace {

enum Kind : uint8_t { kMiscTree, kMiscExchange, kKindCount };

const std::vector<std::string>& Files(Kind kind) {
    static const std::vector<std::string> files[kKindCount] = {
        {"user/log/misc/index.bin", "user/log/misc/00000002.bin", "user/log/misc/00000004.bin",
         "user/log/registry.bin"},
        {"in.nvx", "user/log/misc/index.bin", "user/log/registry.bin"},
    };
    return files[kind];
}

void Progress(int32_t) {}

void MiscTree() {
    LogMiscIndexEntry* entries = nullptr;
    uint32_t count = 0;
    if (LoadLogMiscIndex(&entries, &count)) {
        for (uint32_t i = 0; i < count && i < 64; ++i) {
            FindLogMiscNote(entries[i].name);
            UniqueFile note(std::fopen("user/log/misc/00000002.bin", "rb"));
            LogMiscNoteHead head;
            char* text = nullptr;
            if (note && ReadLogMiscNote(note.get(), &head, &text)) std::free(text);
        }
    }
    FILE* out = CreateLogMiscExchangeFile("out.nvx", "Fuzz notes", "exported");
    if (out) {
        uint32_t written = 0;
        for (uint32_t i = 0; i < count && i < 64; ++i) written += WriteLogMiscNoteToExchange(out, entries[i].name);
        WriteLogMiscNoteToExchange(out, "seeing");
        FinishLogMiscExchangeFile(out, written);
        StoreClose(out);
    }
    std::free(entries);
    FILETIME time{};
    FindLogRegistryEntry("Spring log", &time);
    const FILETIME stamp{1, 2};
    AddLogRegistryEntry("spring LOG", &stamp);
    AddLogMiscNote("Comets", "bright");
    LogMiscNoteHead head{};
    std::snprintf(head.name, sizeof head.name, "%s", "seeing");
    UpdateLogMiscNote(2, &head, "steady");
    std::snprintf(head.name, sizeof head.name, "%s", "Transparency");
    UpdateLogMiscNote(4, &head, "good");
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

}  // namespace

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    std::vector<FuzzSeed> seeds;
    auto add = [&](const char* name, Kind kind, const std::function<void()>& write) {
        seeds.push_back({name, std::string(1, static_cast<char>(kind)) + PackWritten(Files(kind), write)});
    };
    auto tree = [] {
        WriteMiscTree(5, {{4, "Andromeda", "Fine dust lanes"}, {2, "seeing", "Steady after midnight"}});
        WriteRegistryFile("user/log/registry.bin", {{"Spring log", 1, 2}, {std::string(38, 'x'), 3, 4}});
    };
    add("misc-tree", kMiscTree, tree);
    add("misc-tree-stale", kMiscTree, [] {
        WriteFileBytes("user/log/misc/index.bin",
                       MiscIndexBytes(5, {{"seeing", 2}}, {}, MiscIndexBytes(0, {{"Weather", 4}}).substr(8)));
        WriteFileBytes("user/log/misc/00000002.bin", MiscNoteBytes(std::string(49, 'n'), "x", 30));
    });
    add("misc-exchange", kMiscExchange, [tree] {
        tree();
        MiscExchangeFixture file;
        file.header.counter2 = 3;
        file.notes = {{"Comets", "Two bright ones", {}}, {"SEEING", "Poor", {}}, {"Zodiacal light", "Seen", {}}};
        WriteMiscExchangeFile("in.nvx", file);
    });
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const Kind kind = static_cast<Kind>(data[0] % kKindCount);
    const std::vector<std::string>& files = Files(kind);
    std::vector<std::string_view> parts = SplitParts(data + 1, size - 1, files.size());
    FreshWorkFolder();
    PutFile("user/log/misc/.keep", "");
    // An empty part means no file, as a store that does not exist yet.
    for (size_t i = 0; i < files.size(); ++i)
        if (!parts[i].empty()) PutFile(files[i], parts[i]);
    StoreFaultReset();
    if (kind == kMiscTree) {
        MiscTree();
    } else {
        MiscExchange();
    }
    return 0;
}
