// The stores that attach things to sky objects: the links and images stores
// (a class index, an object file and the registry of packages), the image
// plot registry, the link and image entries of a package, and whole link
// and image packages imported into a user database (with its user stars). The first
// input byte picks one, the rest is its files. Each
// is read the way its users read it, then changed (lines appended, replaced
// and deleted, keys inserted and removed, records added and deleted, a
// backup made), so that damaged files meet the write paths too.
#include <cstdio>
#include <cstdlib>

#include "attachments/images.h"
#include "attachments/links.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "platform/kernel/fileio.h"
#include "stores/imageplot.h"
#include "stores/registry.h"
#include "tests/fixtures/class_index_writer.h"
#include "tests/fixtures/implot_writer.h"
#include "tests/fixtures/object_data.h"
#include "tests/fixtures/object_file_writer.h"
#include "tests/fixtures/package_writer.h"
#include "tests/fixtures/registry_writer.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::fuzz;

namespace {

// The values index the file lists in Files and are what the first input byte selects, so a new
// kind needs a list at the same position, and reordering changes what existing inputs reach.
enum Kind : uint8_t { kLinks, kImages, kPlots, kLinkEntries, kImageEntries, kLinkPackage, kImagePackage, kKindCount };

// One list per Kind, in the same order. The input's bytes and the seeds both go through these
// lists, which keeps their layouts alike. The lists are static, so the returned reference stays
// valid.
const std::vector<std::string>& Files(int kind) {
    static const std::vector<std::string> files[kKindCount] = {
        {"user/links/stars/index.bin", "user/links/stars/2071.dat", "user/links/stars/12s.dat",
         "user/links/registry.bin"},
        {"user/images/stars/index.bin", "user/images/stars/2071.dat", "user/images/stars/12s.dat",
         "user/images/registry.bin", "user/images/implot.bin"},
        {"user/images/implot.bin"},
        {"entries.bin"},
        {"entries.bin", "user/images/implot.bin", "target/mine.jpg"},
        {"in.nvx", "user/links/stars/index.bin", "user/stellar.bin"},
        {"in.nvx", "user/images/stars/index.bin", "user/stellar.bin", "target/mine.jpg"},
    };
    return files[kind];
}

// Reads every line of an object, as a list of its links or images does.
void ReadLines(FILE* file) {
    // Both buffers are overwritten by each line; the loop ends at the first failed read, and a
    // null file reads nothing.
    char first[kObjectLineSize], second[kObjectLineSize];
    while (file && ReadObjectLine(file, first, second)) {}
}

// Runs the reading calls first and the changes after them, since the changes would otherwise
// replace the input's content before it is read. Results are ignored: damaged files may make any
// step fail, and the later steps must cope with that.
void Attachments(const PerObjectStore& store) {
    // These two match the object files of the group: 2071 belongs to 2071.dat and user star 12 to
    // 12s.dat.
    const ObjectRecord star = ferrimo::test::AttachmentObject(5, 2071, kClassStar);
    const ObjectRecord user = ferrimo::test::AttachmentObject(12, 12, kClassStar);
    ObjectIndexSet set;
    if (LoadObjectIndexes(store, &set)) IsObjectInIndexes(&set, &star);
    std::vector<ClassKey> keys;
    ListObjectKeys(store, &keys);
    uint8_t marks[64] = {};
    MarkUserIds(store, 12, marks, sizeof marks);
    // Each stream is closed within its turn, before the changes below work on the same files.
    for (const ObjectRecord* rec : {&star, &user}) {
        StoreStream file = OpenObjectFile(store, rec);
        ReadLines(file.get());
        if (file) {
            char first[kObjectLineSize], second[kObjectLineSize];
            // ReadLines has left the stream at its end or at a bad line, so the read by position
            // starts from the beginning again.
            std::rewind(file.get());
            // The seeded 2071.dat has three lines, so position 5 lies past its end.
            ReadObjectLineAt(file.get(), 5, first, second);
            file.reset();
        }
    }
    FindObjectRegistryEntry(store, "Spring links", nullptr);
    const uint32_t stamp[2] = {1, 2};
    // The seeded registry already has this name with the stamp 1, 2, so this meets an existing
    // entry; a damaged registry may lack it.
    RegisterObjectPackage(store, "Spring links", stamp);
    // The seeded index holds 2071 alone, so this key is new to it.
    InsertObjectKey(store, &user);
    // Compares addresses, so the caller has to pass the global store itself; a copy of the link
    // store would take the image branch.
    if (&store == &kLinkStore) {
        // The seed's star already has this address with the text "one", so the line is replaced
        // there and appended where it is absent.
        AppendLinkLine(&star, "http://example.org/a", "new");
        DeleteLink(&user, "http://example.org/b");
        BackupLinks("backups", "Fuzz");
    } else {
        AppendImageLine(&star, "user/images/a.jpg", "again");
        DeleteImage(&user, "user/images/b.jpg");
        DeleteImageEverywhere("user/images/a.jpg");
        BackupImages("backups", "Fuzz", 1);
    }
    // Comes last so that the steps above still work with the star's key in the index.
    RemoveObjectKey(store, &star);
}

// Reads the plot registry through one open stream, changes it through the same stream, then closes
// it and uses the calls that take just a name or a flag.
void Plots() {
    uint32_t count = 0;
    StoreStream file = OpenPlotFile(&count);
    if (!file) return;
    PlotRecord record{};
    if (SeekFirstPlotRecord(file.get())) {
        // The count comes from the input, so a damaged one could be huge; the loop stops after
        // 1000 records or at the first failed read.
        for (uint32_t i = 0; i < count && i < 1000 && ReadNextPlotRecord(file.get(), &record); ++i) {}
    }
    FindPlotRecord(file.get(), "m31.jpg", &record);
    PlotRecord added{};
    BuildPlotRecord(&added, "M42", kPlotImageJpeg, 5.5, -5.4, 1.0, 640, 480, 0.0, 0, "Orion");
    AddOrReplacePlotRecord(file.get(), &added);
    // Record 0 is written back unchanged, and only after a successful read, so the write path gets
    // the content of the file.
    if (ReadPlotRecord(file.get(), &record, 0)) WritePlotRecord(file.get(), &record, 0);
    DeletePlotRecord(file.get(), 0);
    // Closed first, because the calls below take no stream and reach the registry on their own.
    file.reset();
    SetAllPlotsShown(1);
    TogglePlotShownByName("m42.jpg");
    IsPlotShownByName("m31.jpg");
}

// Reads link entries until the end marker or a failure, as an import does.
void LinkEntries() {
    UniqueFile package(std::fopen("entries.bin", "rb"));
    std::string line;
    char address[kObjectLineSize], description[kObjectLineSize];
    // A result of 1 means an entry was read; anything else, end marker or failure, ends the loop.
    // The cap of 10000 bounds the time one input can take.
    for (int i = 0; i < 10000 && ReadPackageLinkEntry(package.get(), &line) == 1; ++i)
        SplitPackageLink(line, address, description);
}

// Reads image entries into "target", as an import does.
void ImageEntries() {
    // Writing this file makes sure the folder exists before the images are unpacked into it.
    PutFile("target/.keep", "");
    UniqueFile package(std::fopen("entries.bin", "rb"));
    PackageImage image;
    for (int i = 0; i < 10000 && ReadPackageImage(package.get(), "target", &image) == 1; ++i) {}
}

int g_steps = 0;
void CountSteps(int32_t) { ++g_steps; }

// Imports a link package, then again (all of it known by then), and exports
// what arrived for a star and a user star.
void LinkPackage() {
    // The import hands over an allocated text that the caller releases with free, here when the
    // result is not negative.
    char* description = nullptr;
    StoreFileHeader header;
    if (ImportLinkPackage("in.nvx", &header, &description, CountSteps) >= 0) std::free(description);
    // The null arguments show that header, description and progress callback are optional.
    ImportLinkPackage("in.nvx", nullptr, nullptr, nullptr);
    StoreStream out = StoreOpen("out.nvx", "w+b");
    const ObjectRecord star = ferrimo::test::AttachmentObject(5, 2071, kClassStar);
    // Identifier 1 is the user star of the seeded package, unlike the 12 that Attachments uses.
    const ObjectRecord user = ferrimo::test::AttachmentObject(12, 1, kClassStar);
    ExportObjectLinks(out.get(), &star);
    ExportObjectLinks(out.get(), &user);
}

// Imports an image package into "target" and into "user/images".
void ImagePackage() {
    PutFile("target/.keep", "");
    char* description = nullptr;
    if (ImportImagePackage("target", "in.nvx", nullptr, &description, CountSteps) >= 0) std::free(description);
    // Without a target folder the images go to "user/images", so both destinations are covered in
    // one run.
    ImportImagePackage(nullptr, "in.nvx", nullptr, nullptr, nullptr);
    StoreStream out = StoreOpen("out.nvx", "w+b");
    const ObjectRecord galaxy = ferrimo::test::AttachmentObject(6, 31, kClassGalaxy);
    ExportObjectImages(out.get(), &galaxy);
}

}  // namespace

// Writes the input's files, then runs the one function for the chosen kind. Inputs that yield no
// group end before any store is opened.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int group = PutGroupFiles(data, size, kKindCount, Files, [](int) { PutFile("user/.keep", ""); });
    if (group < 0) return 0;
    const Kind kind = static_cast<Kind>(group);
    // One process runs many inputs, so the fault state is reset before each to keep a run from
    // depending on the one before.
    StoreFaultReset();
    switch (kind) {
        case kLinks: Attachments(kLinkStore); break;
        case kImages: Attachments(kImageStore); break;
        case kLinkEntries: LinkEntries(); break;
        case kImageEntries: ImageEntries(); break;
        case kLinkPackage: LinkPackage(); break;
        case kImagePackage: ImagePackage(); break;
        // Takes kPlots, the one kind without a case of its own.
        default: Plots(); break;
    }
    return 0;
}

// Builds well-formed and slightly odd files for each kind, so that mutation starts from content
// the readers accept. Names and addresses match those the functions above look up.
std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    std::vector<FuzzSeed> seeds;
    auto add = [&](const char* name, Kind kind, const std::function<void()>& write) {
        seeds.push_back(GroupSeedWritten(name, kind, Files(kind), write));
    };
    // Shared by links and images, which differ in root folder and line content. The line "no mark"
    // lacks the '#' that separates the two parts in its neighbours.
    auto objects = [](const std::string& root, const std::string& first, const std::string& second) {
        WriteClassIndex(root, "stars", {{2071, 0x5000000Cu}});
        WriteObjectFile(root + "/stars/2071.dat", {2071, 5, 16, {first + "#one", "no mark", second + "#two"}});
        WriteObjectFile(root + "/stars/12s.dat", {12, 12, 16, {second + "#three"}, "55555", "VER 2.0f", "\r\n"});
        WriteRegistryFile(root + "/registry.bin", {{"Spring links", 1, 2}, {std::string(38, 'x'), 3, 4}});
    };
    add("links", kLinks, [&] { objects("user/links", "http://example.org/a", "http://example.org/b"); });
    add("images", kImages, [&] {
        objects("user/images", "user/images/a.jpg", "user/images/b.jpg");
        WritePlotFile({{0.1, 0.2, 0.01, 640, 480, 0.0, 0, 3, 1, "a.jpg", "A"}});
    });
    add("plots", kPlots, [] {
        WritePlotFile({{0.1, 0.2, 0.01, 640, 480, 0.0, 0, 3, 1, "m31.jpg", "Andromeda"},
                       {1.4, -0.1, 0.02, 800, 600, 0.0, 0, 4, 0, "m42.fits", "Orion"}});
    });
    // The names are out of order, as "../x" sorts before "zeta.jpg", and the second one holds a
    // path.
    add("plots-unsorted", kPlots, [] {
        WritePlotFile({{0.1, 0.2, 0.01, 640, 480, 0.0, 0, 3, 1, "zeta.jpg", "Z"},
                       {1.4, -0.1, 0.02, 800, 600, 0.0, 0, 4, 0, "../x", "Up"}});
    });
    add("link-entries", kLinkEntries, [] {
        WriteFileBytes("entries.bin", LinkEntryBytes("https://example.org/#one\n") +
                                          LinkEntryBytes("http://a.example.org/?x#no\n") + LinkEntriesEnd());
    });
    add("image-entries", kImageEntries, [] {
        WritePlotFile({{0.1, 0.2, 0.01, 640, 480, 0.0, 0, 3, 1, "mine.jpg", "Mine"}});
        WriteFileBytes("target/mine.jpg", "the user's own");
        // The first entry has 2 and carries a plot record, the others have 1 and an empty one.
        // Their names cover a full path, a file already in the target and "..". The end is built
        // as std::string(1, '\0') because the literal "\0" would convert to an empty string.
        WriteFileBytes("entries.bin",
                       ImageEntryBytes({2, PlotRecordBytes({0.1, 0.2, 0.01, 64, 48, 0.0, 0, 3, 1, "../x", "Up"}),
                                        "C:\\pics\\M31.JPG#Andromeda\n", "galaxy"}) +
                           ImageEntryBytes({1, "", "mine.jpg#theirs\n", "theirs"}) +
                           ImageEntryBytes({1, "", "..#up\n", "c"}) + std::string(1, '\0'));
    });
    // Whole packages: a catalog star, the Sun, a user star with its data (as
    // the user star store of the seed holds it) and a user deep-sky object.
    const std::string userStar = ObjectHeadBytes(12, 1) + UserDataBlock(12, 1, 0, 0);
    auto package = [](uint8_t kind, const std::string& objects) {
        PackageFixture p;
        p.kind = kind;
        p.title = "Fuzz package";
        p.description = "seed";
        // A link package (3) fills counters[3], an image package (4) fills counters[4].
        p.counters[kind == 3 ? 3 : 4] = 4;
        p.objects = objects;
        return PackageBytes(p);
    };
    add("link-package", kLinkPackage, [&] {
        // Each object is a head, a data block if it is a user object, its entries and an end
        // marker. The last object has no entries, so its end marker follows the data directly.
        WriteFileBytes(
            "in.nvx",
            package(3, ObjectHeadBytes(5, 2071) + LinkEntryBytes("https://example.org/#one\n") +
                           LinkEntryBytes("ftp://example.org/f#two\n") + LinkEntriesEnd() + ObjectHeadBytes(2, 0) +
                           LinkEntryBytes("http://sun.example.org/#sun\n") + LinkEntriesEnd() + userStar +
                           LinkEntryBytes("http://user.example.org/#u\n") + LinkEntriesEnd() + ObjectHeadBytes(18, 2) +
                           UserDataBlock(18, 2, 0, 0) + LinkEntriesEnd()));
        // The index already knows 2071, so the import meets an existing key.
        WriteClassIndex("user/links", "stars", {{2071}});
    });
    add("image-package", kImagePackage, [&] {
        WriteFileBytes(
            "in.nvx",
            package(4, ObjectHeadBytes(6, 31) +
                           ImageEntryBytes({2, PlotRecordBytes({0.1, 0.2, 0.01, 64, 48, 0.0, 0, 3, 1, "../x", "Up"}),
                                            "C:\\pics\\M31.JPG#Andromeda\n", "galaxy"}) +
                           ImageEntryBytes({1, "", "mine.jpg#theirs\n", "theirs"}) + ImageEntriesEnd() + userStar +
                           ImageEntryBytes({1, "", "a/star.png#sketch\n", "star"}) + ImageEntriesEnd()));
        // The package brings an image of the same name, so the import has to deal with a file that
        // is already there.
        WriteFileBytes("target/mine.jpg", "the user's own");
    });
    return seeds;
}
