// The notes store and the notes that travel: the first input byte picks the
// live store (a class index, two note files and the registry), a notes
// exchange file, or a backup's notes; the rest is their files. The store is
// read as its users read it and then changed (append, set, delete, a backup),
// an exchange file imported and exported again, a backup restored, so that
// damaged files meet the write paths too.
#include <cstdio>
#include <cstdlib>

#include "attachments/notes.h"
#include "attachments/notesexchange.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "platform/kernel/fileio.h"
#include "tests/fixtures/class_index_writer.h"
#include "tests/fixtures/note_files.h"
#include "tests/fixtures/object_data.h"
#include "tests/fixtures/object_file_writer.h"
#include "tests/fixtures/registry_writer.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::fuzz;

namespace {

// PutGroupFiles takes the kind from the input and writes the files that Files lists for it, along
// with a sample user database that the user objects in the notes refer to. One function per kind
// then works on those files and leaves its results on disk, with no checks of its own beyond what
// the called code does. Store reads first and writes afterwards, Exchange sends what it imported
// out again, and Backup restores and clears up. The seeds write well-formed files with the
// fixtures and pack them by the same lists, so the order of kinds and paths is part of the input
// format.
enum Kind : uint8_t { kStore, kExchange, kBackup, kKindCount };

// The folder for the backup called "fuzz", the name that Backup asks to have restored.
const std::string kBackupNotes = "bk/noctivue backup fuzz/notes";

const std::vector<std::string>& Files(int kind) {
    static const std::vector<std::string> files[kKindCount] = {
        {"user/notes/stars/index.bin", "user/notes/stars/00000000.bin", "user/notes/stars/00000001.bin",
         "user/notes/registry.bin"},
        {"in.nts"},
        {kBackupNotes + "/stars/00000000.bin", kBackupNotes + "/stars/00000001.bin",
         kBackupNotes + "/comets/00000000.bin"},
    };
    return files[kind];
}

// Takes its arguments by value because AppendObjectNote wants pointers to data it may change. The
// callers' constant records and literals are thus never handed over themselves.
void Append(ObjectRecord rec, std::string title, std::string text) {
    AppendObjectNote(&rec, title.data(), text.data());
}
void Set(ObjectRecord rec, std::string title, std::string text) { SetObjectNote(&rec, title.data(), text.data()); }

void Store() {
    // The two objects that have notes in the seed: catalogue star 2071 and user star 1. On that
    // input the appends below therefore extend existing notes.
    const ObjectRecord star = ferrimo::test::AttachmentObject(5, 2071, kClassStar);
    const ObjectRecord user = ferrimo::test::AttachmentObject(12, 1, kClassStar);
    NoteIndexLists lists;
    if (LoadNoteIndexes(&lists)) {
        // List 4 is the one for stars, the class number under which the seed files its star notes.
        // The entry numbers come from the index part and may name note files that don't exist.
        for (const NoteIndexEntry& entry : lists.entries[4]) {
            NoteFileHead head;
            std::string text;
            ReadNoteFile(kClassStar, entry.number, &head, &text);
        }
        ObjectRecord rec = star;
        FindObjectNote(&lists, &rec);
        FreeNoteIndexes(&lists);
    }
    std::vector<NoteListEntry> notes;
    ListAllNotes(&notes);
    uint8_t marks[64] = {};
    MarkUserObjectsWithNotes(kObjectUserStar, marks, sizeof marks);
    FindNoteRegistryEntry("Spring notes", nullptr);
    const FILETIME stamp{1, 2};
    AddNoteRegistryEntry("Spring notes", &stamp);
    // From here on the store is changed. The reads above come first so that they meet the input's
    // files and not ones already rewritten.
    Append(star, "Double", "a new look");
    Append(user, "Alpha", "again");
    // The export and the backup are made while both notes should still be there; the calls after
    // them empty, replace and delete notes.
    StoreStream out = StoreOpen("out.nts", "w+b");
    if (out) {
        ObjectRecord rec = star;
        WriteObjectNoteRecord(out.get(), &rec);
        StoreClose(out);
    }
    BackupNotesStore("bk", "out");
    Set(user, "", "");
    Set(star, "Replaced", "text");
    ObjectRecord rec = star;
    DeleteObjectNote(&rec, 1);
}

void Exchange() {
    StoreFileHeader header;
    // Null from the start, so the free below is harmless if the import fails before it sets a
    // description.
    char* description = nullptr;
    ImportNotesExchangeFile("in.nts", &header, &description, [](int32_t) {});
    std::free(description);
    std::vector<NoteListEntry> notes;
    ListAllNotes(&notes);
    StoreStream out = CreateNotesExchangeFile("out.nts", "again", "");
    if (!out) return;
    uint32_t written = 0;
    // The limit of 100 notes bounds the export when a damaged file brings in a long list.
    for (std::size_t i = 0; i < notes.size() && i < 100; ++i) {
        ObjectRecord rec;
        ClearObjectRecord(&rec);
        rec.classFlags = notes[i].classFlag;
        // A list key carries the number and a mark for user objects in one value. Without the mark
        // it is the object number, and the mark alone decides between catalogue and user type
        // below: 4 | kNoteUserKeyBit becomes number 4 of the user type.
        rec.objectId = notes[i].key & ~kNoteUserKeyBit;
        rec.objectType = NoteTypeFromClass(ClassFromFlag(notes[i].classFlag),
                                           static_cast<int32_t>(notes[i].key & kNoteUserKeyBit));
        // Only records really written are counted, since FinishNotesExchangeFile is given this
        // number for the file.
        if (WriteObjectNoteRecord(out.get(), &rec) == 1) ++written;
    }
    FinishNotesExchangeFile(out, written);
}

void Backup() {
    RestoreNotesStore("bk", "fuzz");
    // Runs whether or not the restore succeeded.
    ClearNotesRestoreTemp();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int group = PutGroupFiles(data, size, kKindCount, Files, [](int g) {
        ferrimo::test::WriteUserDatabase(ferrimo::test::SampleUserDatabase());
        // The backup's registry is not one of the input's parts, so an empty one is put beside the
        // note files.
        if (g == kBackup) PutFile(kBackupNotes + "/registry.bin", "");
    });
    // A negative group means that the input chose none, so there is nothing to run.
    if (group < 0) return 0;
    const Kind kind = static_cast<Kind>(group);
    StoreFaultReset();
    switch (kind) {
        case kStore: Store(); break;
        case kExchange: Exchange(); break;
        default: Backup(); break;
    }
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    std::vector<FuzzSeed> seeds;
    // The callback writes its files to the paths in Files(kind), from which they are packed. A
    // file written elsewhere would not get into the seed.
    auto add = [&](const char* name, Kind kind, const std::function<void()>& write) {
        seeds.push_back(GroupSeedWritten(name, kind, Files(kind), write));
    };
    const auto note = [](uint8_t type, uint32_t id, uint32_t mask, const std::string& title, const std::string& text,
                         const std::string& userData = "") {
        NoteFileFixture file;
        file.type = type;
        file.id = id;
        file.classFlags = mask;
        file.title = title;
        file.text = text;
        file.userData = userData;
        return file;
    };
    const std::string starData = V1StarRecordBytes(SampleUserDatabase().stars[0]);
    add("store", kStore, [&] {
        // Both notes belong to class 4, in files 0 and 1. The user star's key has kNoteUserKeyBit
        // set, which keeps user star 1 apart from catalogue star 1.
        WriteNoteTree("user/notes",
                      {{4, 0, 2071, note(5, 2071, kClassStar, "Double", "wide pair")},
                       {4, 1, 1 | kNoteUserKeyBit, note(12, 1, kClassStar, "Alpha", "bright", starData)}});
        WriteRegistryFile("user/notes/registry.bin", {{"Spring notes", 1, 2}});
    });
    add("exchange", kExchange, [&] {
        NotesExchangeFixture file;
        file.title = "Spring notes";
        NoteRecordFixture a;
        a.type = 5;
        a.id = 2071;
        a.title = "Double";
        a.text = "wide pair";
        NoteRecordFixture b;
        b.type = 12;
        b.id = 4;
        b.title = std::string(60, 'T');
        b.text = "a user star";
        b.userData = starData;
        NoteRecordFixture c;
        c.type = 13;
        c.id = 7;
        c.title = "Comet";
        c.text = "coma";
        c.userData = UserDataBlock(13, 7, 2, 2);
        // A catalogue star, a user star and a user comet. The last two bring their object data
        // with them, as the receiving database may not have these objects.
        file.records = {a, b, c};
        WriteFileBytes("in.nts", NotesExchangeBytes(file));
    });
    add("backup", kBackup, [&] {
        WriteNoteTree(
            kBackupNotes,
            {{4, 0, 2071, note(5, 2071, kClassStar, "Double", "wide pair")},
             {4, 1, 1 | kNoteUserKeyBit, note(12, 1, kClassStar, "Alpha", "bright", starData)},
             {2, 0, 7 | kNoteUserKeyBit, note(13, 7, kClassComet, "Comet", "coma", UserDataBlock(13, 7, 1, 1))}},
            false);
    });
    return seeds;
}
