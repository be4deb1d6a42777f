// The whole-store restores and their backups: the observing lists, the links
// and images stores (images restored to their stored paths or into a
// folder) and the four supplemental stores, each restored from a named
// backup that the input stands for, beside live files and an older save
// area. The first input byte picks one, the rest is its files. The restored
// store is then read the way its users read it, backed up again and restored
// from that second backup, so that what a damaged backup leaves meets the
// backup's write paths too. The frame's write guard fails any write outside
// the private folder.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "attachments/images.h"
#include "attachments/links.h"
#include "catalogs/comet_user.h"
#include "catalogs/mp_user.h"
#include "catalogs/supplemental.h"
#include "catalogs/supplemental_backup.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "files/fileutil.h"
#include "files/storeheader.h"
#include "logbook/listpackages.h"
#include "logbook/lists.h"
#include "platform/kernel/fileio.h"
#include "tests/fixtures/class_index_writer.h"
#include "tests/fixtures/implot_writer.h"
#include "tests/fixtures/list_files.h"
#include "tests/fixtures/object_data.h"
#include "tests/fixtures/object_file_writer.h"
#include "tests/fixtures/registry_writer.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::fuzz;

namespace {

enum Kind : uint8_t { kLists, kLinks, kImages, kImagesIntoFolder, kSupplemental, kKindCount };

constexpr char kRoot[] = "backups";
constexpr char kName[] = "Fuzz";
constexpr char kAgain[] = "Again";
#define BACKUP "backups/noctivue backup Fuzz/"

const std::vector<std::string>& Files(int kind) {
    static const std::vector<std::string> lists = {
        BACKUP "lists/obs.idx", BACKUP "lists/obs.000", BACKUP "lists/desc.000", BACKUP "lists/obs.001",
        "user/lists/obs.idx",   "user/lists/obs.000",   "user/lists/obs.002",    "tmp/lists/obs.idx"};
    static const std::vector<std::string> links = {BACKUP "web links/stars/2071.dat",
                                                   BACKUP "web links/stars/12s.dat",
                                                   BACKUP "web links/galaxies/31.dat",
                                                   BACKUP "web links/registry.bin",
                                                   "user/links/stars/index.bin",
                                                   "user/links/stars/2071.dat",
                                                   "tmp/links/stars/5.dat"};
    static const std::vector<std::string> images = {BACKUP "images/stars/2071.dat",
                                                    BACKUP "images/stars/12s.dat",
                                                    BACKUP "images/stars/m31.jpg",
                                                    BACKUP "images/galaxies/31.dat",
                                                    BACKUP "images/galaxies/m31.jpg",
                                                    BACKUP "images/implot.bin",
                                                    BACKUP "images/registry.bin",
                                                    "user/images/stars/index.bin",
                                                    "user/images/m31.jpg",
                                                    "pics/own.jpg"};
    static const std::vector<std::string> supplemental = {
        BACKUP "supp/stellar.bin", BACKUP "supp/mp.bin", BACKUP "supp/comet.bin", BACKUP "supp/uds.bin",
        "user/stellar.bin",        "user/mp.bin",        "user/us_pid.bin",       "tmp/supp/uds.bin"};
    switch (kind) {
        case kLists: return lists;
        case kLinks: return links;
        case kImages:
        case kImagesIntoFolder: return images;
        default: return supplemental;
    }
}

// Every record of every list in use, as the lists window reads them.
void ReadLists() {
    uint16_t slots = 0;
    StoreStream index = OpenListIndex(&slots);
    if (!index || !SeekFirstListSlot(index.get())) return;
    char name[64];
    for (int guard = 0; guard < 70000; ++guard) {
        const int next = NextUsedListSlot(index.get(), static_cast<int16_t>(slots), name);
        if (next <= 0) break;
        uint16_t count = 0;
        StoreStream list = OpenList(static_cast<int16_t>(next - 1), &count);
        ObjectRecord rec;
        for (int16_t i = 0; list && i < static_cast<int16_t>(count) && i < 64; ++i)
            if (!ReadListRecordAt(list.get(), i, static_cast<int16_t>(count), &rec)) break;
    }
    uint8_t marks[64];
    MarkUserIdsInLists(kObjectUserStar, marks, sizeof marks);
}

void Lists() {
    RestoreLists(kRoot, kName);
    ReadLists();
    if (BackupLists(kRoot, kAgain) == 1) RestoreLists(kRoot, kAgain);
    DeleteListTemp();
}

// The keys and lines of every object of a store, as its users read them.
void ReadObjects(const PerObjectStore& store) {
    std::vector<ClassKey> keys;
    ListObjectKeys(store, &keys);
    char first[kObjectLineSize], second[kObjectLineSize];
    for (std::size_t i = 0; i < keys.size() && i < 64; ++i) {
        ObjectRecord rec;
        ClearObjectRecord(&rec);
        rec.objectId = keys[i].key & kKeyIdMask;
        rec.classFlags = keys[i].classFlag;
        rec.objectType = NoteTypeFromClass(ClassFromFlag(keys[i].classFlag), IsUserKey(keys[i].key));
        StoreStream file = OpenObjectFile(store, &rec);
        while (file && ReadObjectLine(file.get(), first, second)) {}
    }
}

void Links() {
    RestoreLinks(kRoot, kName);
    ReadObjects(kLinkStore);
    if (BackupLinks(kRoot, kAgain) == 1) RestoreLinks(kRoot, kAgain);
    DeleteLinkTemp();
}

// True when an image line of the backup's object files names an absolute path
// (from the root, or with a drive letter): a restore without a folder copies
// such an image where the path points, the user's own pictures, which lie
// outside the working folder. Read as the restore reads the lines.
bool NamesAbsolutePaths(const std::string& part) {
    char path[kObjectLineSize], description[kObjectLineSize];
    for (int32_t c = 0; c < kObjectClassFolderCount; ++c) {
        const std::string folder = part + "/" + kObjectClassFolders[c];
        for (const std::string& name : ListPlainFiles(folder.c_str(), "*.dat")) {
            UniqueFile file(PlatformFopen((folder + "/" + name).c_str(), "rb"));
            if (!file || !ReadVersionHeadLines(file.get(), nullptr, nullptr, nullptr)) continue;
            for (const std::string& line : ReadObjectLines(file.get())) {
                SplitImageLine(line.c_str(), path, description);
                if (path[0] == '/' || path[0] == '\\' ||
                    (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':'))
                    return true;
            }
        }
    }
    return false;
}

void Images(bool intoFolder) {
    PutFile("restored/.keep", "");
    // Stored absolute paths are restored with a folder: see NamesAbsolutePaths.
    const bool withFolder = intoFolder || NamesAbsolutePaths(BACKUP "images");
    RestoreImages(kRoot, kName, withFolder ? "restored" : nullptr);
    ReadObjects(kImageStore);
    if (BackupImages(kRoot, kAgain, 1) == 1) RestoreImages(kRoot, kAgain, "restored");
    DeleteImageTemp();
}

void Supplemental() {
    RestoreSupplementalStores(kRoot, kName);
    uint32_t count = 0;
    if (StoreStream store = OpenSupplementalStarStore(&count)) StoreClose(store);
    if (StoreStream store = OpenSupplementalMinorPlanetStore(&count)) StoreClose(store);
    if (StoreStream store = OpenSupplementalCometStore(&count)) StoreClose(store);
    if (StoreStream store = OpenSupplementalDeepSkyStore(&count)) StoreClose(store);
    if (BackupSupplementalStores(kRoot, kAgain) == 1) RestoreSupplementalStores(kRoot, kAgain);
    ClearSupplementalTemp();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int group = PutGroupFiles(data, size, kKindCount, Files, [](int) { PutFile("user/.keep", ""); });
    if (group < 0) return 0;
    const Kind kind = static_cast<Kind>(group);
    StoreFaultReset();
    switch (kind) {
        case kLists: Lists(); break;
        case kLinks: Links(); break;
        case kImages: Images(false); break;
        case kImagesIntoFolder: Images(true); break;
        default: Supplemental(); break;
    }
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    std::vector<FuzzSeed> seeds;
    auto add = [&](const char* name, Kind kind, const std::function<void()>& write) {
        seeds.push_back(GroupSeedWritten(name, kind, Files(kind), write));
    };
    // Each seed: the live store backed up as "Fuzz", then changed, so that
    // the restore has something to put back.
    add("lists", kLists, [] {
        WriteListIndex({ListSlotFixture{"Spring", 2, {7, 8}}, ListSlotFixture{"Autumn", 1, {1, 2}}});
        WriteListFile(0, {ListObject(1), ListObject(2)});
        WriteListFile(1, {ListObject(3)});
        WriteDescription(0, "spring");
        BackupLists(kRoot, kName);
        WriteListIndex({ListSlotFixture{"Spring", 2, {7, 8}}, ListSlotFixture{"Autumn", 1, {1, 2}},
                        ListSlotFixture{"Winter", 1, {3, 4}}});
        WriteListFile(2, {ListObject(9)});
        WriteFileBytes("tmp/lists/obs.idx", ListIndexBytes({ListSlotFixture{"Old", 0, {0, 0}}}));
    });
    auto objects = [](const std::string& root, const std::string& first, const std::string& second) {
        WriteEmptyClassIndexes(root);
        WriteClassIndex(root, "stars", {{2071, 0x5000000Cu}});
        WriteClassIndex(root, "galaxies", {{31}});
        WriteObjectFile(root + "/stars/2071.dat", {2071, 5, 16, {first + "#one", second + "#two"}});
        WriteObjectFile(root + "/stars/12s.dat", {12, 12, 16, {second + "#three"}, "55555", "VER 2.0f", "\r\n"});
        WriteObjectFile(root + "/galaxies/31.dat", {31, 6, 256, {first + "#Andromeda"}});
        WriteRegistryFile(root + "/registry.bin", {{"Spring", 1, 2}});
    };
    add("links", kLinks, [&] {
        objects("user/links", "http://example.org/a", "https://example.org/b");
        BackupLinks(kRoot, kName);
        WriteObjectFile("user/links/stars/2071.dat", {2071, 5, 16, {"http://example.org/new#later"}});
        WriteObjectFile("tmp/links/stars/5.dat", {5, 5, 16, {"http://old.example.org/#kept"}});
    });
    auto images = [&] {
        objects("user/images", "user/images/m31.jpg", "pics/../../m31.jpg");
        WriteFileBytes("user/images/m31.jpg", "andromeda");
        WritePlotFile({{0.1, 0.2, 0.01, 640, 480, 0.0, 0, 3, 1, "m31.jpg", "Andromeda"}});
        BackupImages(kRoot, kName, 1);
        WriteFileBytes("pics/own.jpg", "the user's own");
        std::remove("user/images/m31.jpg");
    };
    add("images", kImages, images);
    add("images-into-folder", kImagesIntoFolder, images);
    add("supplemental", kSupplemental, [] {
        WriteUserDatabase(SampleUserDatabase());
        BackupSupplementalStores(kRoot, kName);
        WriteUserDatabase(OtherUserDatabase());
        WriteFileBytes("tmp/supp/uds.bin", "older");
    });
    return seeds;
}
