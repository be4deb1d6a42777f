#include "attachments/images.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "platform/kernel/fileio.h"
#include "stores/imageplot.h"
#include "tests/attachments/attachment_state.h"
#include "tests/fixtures/class_index_writer.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/implot_writer.h"
#include "tests/fixtures/object_file_writer.h"
#include "tests/fixtures/package_writer.h"
#include "tests/fixtures/registry_writer.h"
#include "tests/logbook/log_state.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

class ImagesTest : public UserStoreTest {
protected:
    void SetUp() override {
        UserStoreTest::SetUp();
        ASSERT_TRUE(WriteEmptyClassIndexes(kImageStore.root));
    }
};

const ObjectRecord kGalaxy = AttachmentObject(6, 31, kClassGalaxy);
const ObjectRecord kUserStar = AttachmentObject(12, 12, kClassStar);
const ObjectRecord kStar = AttachmentObject(5, 2071, kClassStar);

const std::string kGalaxyFile = "user/images/galaxies/31.dat";
const std::string kGalaxyHead = "55555\nVER 2.0f\n31 6 256\n";
const std::string kUserStarFile = "user/images/stars/12s.dat";

bool HasImages(const ObjectRecord& rec) {
    ImageIndexSet set;
    return LoadImageIndexes(&set) && IsObjectInImageIndexes(&set, &rec);
}

TEST_F(ImagesTest, ANewDescriptionReplacesTheLinesOfThePath) {
    ASSERT_EQ(InsertObjectKey(kImageStore, &kGalaxy), 1);
    // The only line of the object gets its new description.
    ASSERT_EQ(AppendImageLine(&kGalaxy, "user/images/m31.jpg", "Andromeda"), 1);
    ASSERT_EQ(AppendImageLine(&kGalaxy, "USER/IMAGES/M31.JPG", "Andromeda, 2024"), 1);
    EXPECT_EQ(ReadFileBytes(kGalaxyFile), kGalaxyHead + "USER/IMAGES/M31.JPG#Andromeda, 2024\n");
    EXPECT_TRUE(HasImages(kGalaxy));
    EXPECT_FALSE(fs::exists(kGalaxyFile + "T"));

    // Among others: every line of the path goes, the new one comes last.
    ASSERT_EQ(AppendImageLine(&kGalaxy, "sketch.gif", "Sketch"), 1);
    ASSERT_EQ(AppendImageLine(&kGalaxy, "user/images/m31.jpg", ""), 1);  // an empty description lists it again
    EXPECT_EQ(ReadFileBytes(kGalaxyFile), kGalaxyHead +
                                              "USER/IMAGES/M31.JPG#Andromeda, 2024\nsketch.gif#Sketch\n"
                                              "user/images/m31.jpg#\n");
    ASSERT_EQ(AppendImageLine(&kGalaxy, "user/images/m31.jpg", "Third"), 1);
    EXPECT_EQ(ReadFileBytes(kGalaxyFile), kGalaxyHead + "sketch.gif#Sketch\nuser/images/m31.jpg#Third\n");

    // Refusals give 0, never -1.
    const std::string before = ReadFileBytes(kGalaxyFile);
    EXPECT_EQ(AppendImageLine(&kGalaxy, "a\nb.jpg", "x"), 0);
    EXPECT_EQ(AppendImageLine(&kGalaxy, "a.jpg", std::string(1100, 'd').c_str()), 0);
    const ObjectRecord deepSky = AttachmentObject(18, 3, kClassAllDeepSky);
    EXPECT_EQ(AppendImageLine(&deepSky, "a.jpg", "x"), 0);
    EXPECT_EQ(ReadFileBytes(kGalaxyFile), before);
}

TEST_F(ImagesTest, DeletingTheLastImageRemovesTheKey) {
    const ObjectRecord other = AttachmentObject(6, 40, kClassGalaxy);
    ASSERT_EQ(InsertObjectKey(kImageStore, &kGalaxy), 1);
    ASSERT_EQ(InsertObjectKey(kImageStore, &other), 1);
    ASSERT_EQ(AppendImageLine(&kGalaxy, "m31.jpg", "a"), 1);
    ASSERT_EQ(AppendImageLine(&kGalaxy, "m32.jpg", "b"), 1);
    ASSERT_TRUE(WriteFileBytes("m31.jpg", "image"));

    EXPECT_EQ(DeleteImage(&kGalaxy, "M31.jpg"), 1);
    EXPECT_EQ(ReadFileBytes(kGalaxyFile), kGalaxyHead + "m32.jpg#b\n");
    EXPECT_TRUE(HasImages(kGalaxy));
    EXPECT_EQ(DeleteImage(&kGalaxy, "m32.jpg"), 1);
    EXPECT_FALSE(fs::exists(kGalaxyFile));
    EXPECT_FALSE(HasImages(kGalaxy));  // unlike links
    EXPECT_TRUE(HasImages(other));
    EXPECT_EQ(ReadFileBytes("m31.jpg"), "image");  // the image files stay
}

TEST_F(ImagesTest, RemovingAKeyLowersTheCountAndKeepsTheFileLength) {
    ASSERT_TRUE(WriteClassIndex("user/images", "stars", {{2071, 0x5000000Cu, 0x50000010u}}));
    EXPECT_EQ(RemoveImageIndexKey(&kUserStar), 1);
    EXPECT_EQ(ReadFileBytes("user/images/stars/index.bin"), ClassIndexBytes({{2071, 0x50000010u, 0x50000010u}, 2}));
    EXPECT_EQ(RemoveImageIndexKey(&kUserStar), 1);  // not there: nothing written
    EXPECT_EQ(ReadFileBytes("user/images/stars/index.bin"), ClassIndexBytes({{2071, 0x50000010u, 0x50000010u}, 2}));
    const ObjectRecord deepSky = AttachmentObject(18, 3, kClassAllDeepSky);
    EXPECT_EQ(RemoveImageIndexKey(&deepSky), 0);
    EXPECT_EQ(RemoveImageIndexKey(nullptr), 0);
}

TEST_F(ImagesTest, DeleteEverywhereRemovesThePathFromEveryObject) {
    const ObjectRecord comet = AttachmentObject(13, 4, kClassComet);
    for (const ObjectRecord* rec : {&kGalaxy, &kUserStar, &kStar, &comet})
        ASSERT_EQ(InsertObjectKey(kImageStore, rec), 1);
    ASSERT_EQ(AppendImageLine(&kGalaxy, "user/images/shared.jpg", "on the galaxy"), 1);
    ASSERT_EQ(AppendImageLine(&kGalaxy, "user/images/m31.jpg", "own"), 1);
    ASSERT_EQ(AppendImageLine(&kUserStar, "USER/IMAGES/SHARED.JPG", "on the user star"), 1);
    ASSERT_EQ(AppendImageLine(&kStar, "other.jpg", "kept"), 1);
    ASSERT_EQ(AppendImageLine(&comet, "user/images/shared.jpg", "on the user comet"), 1);
    ASSERT_TRUE(WriteFileBytes("user/images/shared.jpg", "image"));

    EXPECT_EQ(DeleteImageEverywhere("user/images/shared.jpg"), 1);
    EXPECT_EQ(ReadFileBytes(kGalaxyFile), kGalaxyHead + "user/images/m31.jpg#own\n");
    EXPECT_FALSE(fs::exists(kUserStarFile));                // found as a user star (type 12) under its key
    EXPECT_FALSE(fs::exists("user/images/comets/4s.dat"));  // a user comet, type 13
    EXPECT_FALSE(HasImages(kUserStar));
    EXPECT_FALSE(HasImages(comet));
    EXPECT_TRUE(HasImages(kStar));
    EXPECT_EQ(ReadFileBytes("user/images/stars/2071.dat"), "55555\nVER 2.0f\n2071 5 16\nother.jpg#kept\n");
    EXPECT_TRUE(fs::exists("user/images/shared.jpg"));

    ASSERT_TRUE(WriteClassIndex("user/images", "stars", {{1}, 4}));
    EXPECT_EQ(DeleteImageEverywhere("other.jpg"), 0);
}

TEST_F(ImagesTest, CopyStreamBytesInChunks) {
    std::string bytes(5000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(WriteFileBytes("from.bin", bytes));
    UniqueFile from(std::fopen("from.bin", "rb"));
    StoreStream to = StoreOpen("to.bin", "w+b");
    StoreFaultReset();
    ASSERT_EQ(CopyStreamBytes(from.get(), to.get(), 5000), 1);
    EXPECT_EQ(StoreFaultCalls(), 3);  // 2048, 2048 and 904 bytes
    to.reset();
    EXPECT_EQ(ReadFileBytes("to.bin"), bytes);

    to = StoreOpen("to.bin", "w+b");
    StoreFaultReset();
    EXPECT_EQ(CopyStreamBytes(from.get(), to.get(), 0), 1);
    EXPECT_EQ(CopyStreamBytes(from.get(), to.get(), -5), 1);
    EXPECT_EQ(StoreFaultCalls(), 0);
    std::rewind(from.get());
    EXPECT_EQ(CopyStreamBytes(from.get(), to.get(), 5001), 0);  // the source is shorter
    std::rewind(from.get());
    StoreFaultArm(2, kStoreFaultSingle, 0);
    EXPECT_EQ(CopyStreamBytes(from.get(), to.get(), 5000), 0);  // the second write fails
}

TEST_F(ImagesTest, PackageEntriesCarryTheImageFilesAndTheirPlacement) {
    ASSERT_TRUE(WriteFileBytes("pictures/M31.JPG", "galaxy bytes"));
    ASSERT_TRUE(WriteFileBytes("pictures/star.png", "star bytes"));
    ASSERT_TRUE(WritePlotFile({SamplePlot("m31.jpg")}));
    ASSERT_TRUE(WriteObjectFile(
        kGalaxyFile,
        {31, 6, kClassGalaxy, {"pictures/M31.JPG#Andromeda", "missing.jpg#gone", "pictures/star.png#Star"}}));
    StoreStream file = OpenImageFile(&kGalaxy);
    StoreStream package = StoreOpen("entries.bin", "w+b");
    ASSERT_EQ(WritePackageImages(package.get(), file.get()), 2);
    const std::string entries = ImageEntryBytes({2, PlotRecordBytes(SamplePlot("m31.jpg")),
                                                 "pictures/M31.JPG#Andromeda\n", "galaxy bytes"}) +
                                ImageEntryBytes({1, "", "pictures/star.png#Star\n", "star bytes"}) +
                                std::string(1, '\0');
    EXPECT_EQ(ReadFileBytes("entries.bin"), entries);

    // An object whose image files are all missing writes only the end.
    ASSERT_TRUE(WriteObjectFile(kUserStarFile, {12, 12, kClassStar, {"gone.jpg#a", "also/gone.jpg#b"}}));
    file = OpenImageFile(&kUserStar);
    package = StoreOpen("entries.bin", "w+b");
    EXPECT_EQ(WritePackageImages(package.get(), file.get()), 0);
    EXPECT_EQ(ReadFileBytes("entries.bin"), std::string(1, '\0'));
    ASSERT_TRUE(WriteObjectFile(kUserStarFile, {12, 12, kClassStar, {"no mark"}}));
    file = OpenImageFile(&kUserStar);
    EXPECT_EQ(WritePackageImages(package.get(), file.get()), -1);
}

// Reads the entries of bytes into "target", as an import does.
std::vector<std::pair<int, PackageImage>> ReadEntries(const std::string& bytes) {
    WriteFileBytes("entries.bin", bytes);
    UniqueFile package(std::fopen("entries.bin", "rb"));
    std::vector<std::pair<int, PackageImage>> read;
    for (;;) {
        PackageImage image;
        const int result = ReadPackageImage(package.get(), "target", &image);
        read.emplace_back(result, image);
        if (result != 1) return read;
    }
}

TEST_F(ImagesTest, PackageImagesAreWrittenOnlyIntoTheFolderAndNeverOverTheUsersFiles) {
    fs::create_directories("target");
    ASSERT_TRUE(WriteFileBytes("target/Mine.jpg", "the user's own"));
    ASSERT_TRUE(WritePlotFile({SamplePlot("mine.jpg")}));
    const std::string before = ReadFileBytes(kPlotFilePath);
    auto entries = ReadEntries(
        // A new image whose placement names a file outside the folder.
        ImageEntryBytes({2, PlotRecordBytes(SamplePlot("../x")), "C:\\pics\\M31.JPG#Andromeda\n", "galaxy"}) +
        // A file of that base name is there: kept, and its placement too.
        ImageEntryBytes({2, PlotRecordBytes(SamplePlot("mine.jpg")), "other/mine.jpg#theirs\n", "theirs"}) +
        // Base names that name no file, and a line end inside the line.
        ImageEntryBytes({1, "", "pics/#empty\n", "a"}) + ImageEntryBytes({1, "", "pics/.#dot\n", "b"}) +
        ImageEntryBytes({1, "", "..#up\n", "c"}) + ImageEntryBytes({1, "", "x.jpg#two\nlines\n", "d"}) +
        std::string(1, '\0'));
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[0].first, 1);
    EXPECT_EQ(entries[0].second.path, "target/M31.JPG");
    EXPECT_EQ(entries[0].second.description, "Andromeda");
    EXPECT_TRUE(entries[0].second.written);
    EXPECT_EQ(ReadFileBytes("target/M31.JPG"), "galaxy");
    EXPECT_EQ(entries[1].second.path, "target/mine.jpg");
    EXPECT_FALSE(entries[1].second.written);
    EXPECT_FALSE(entries[1].second.passedOver);
    EXPECT_EQ(ReadFileBytes("target/Mine.jpg"), "the user's own");
    for (int i = 2; i < 6; ++i) EXPECT_TRUE(entries[i].second.passedOver) << i;
    EXPECT_EQ(entries[6].first, 0);
    EXPECT_FALSE(fs::exists("target/x.jpg"));
    EXPECT_FALSE(fs::exists("x"));
    EXPECT_FALSE(fs::exists("user/x"));

    // The placement of the written file comes under its lower-cased base
    // name; the user's own placement stays.
    PlotFixture m31 = SamplePlot("../x");
    m31.fileName = "m31.jpg";
    EXPECT_EQ(ReadFileBytes(kPlotFilePath), PlotFileBytes({m31, SamplePlot("mine.jpg")}));
    EXPECT_NE(before, ReadFileBytes(kPlotFilePath));

    // Damage: another marker, a size beyond the package, a bad L.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"marker 3", ImageEntryBytes({3, "", "a.jpg#x\n", "bytes"})},
        {"size beyond the package", ImageEntryBytes({1, "", "big.jpg#x\n", "bytes", 1000})},
        {"size 0xFFFFFFFF", ImageEntryBytes({1, "", "big.jpg#x\n", "bytes", 0xFFFFFFFFu})},
        {"L = 0", std::string(1, '\1') + LinkEntryBytes("", 0)},
        {"cut plot record", std::string(1, '\2') + std::string(100, 'p')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadEntries(c.bytes).back().first, -1);
        EXPECT_FALSE(fs::exists("target/big.jpg"));
        EXPECT_FALSE(fs::exists("target/a.jpg"));
    }

    // Cut at any byte: the image is whole under its name or not there at all.
    const std::string one = ImageEntryBytes({2, PlotRecordBytes(SamplePlot("n.jpg")), "new.jpg#n\n", "new image"});
    for (std::size_t k = 0; k < one.size(); ++k) {
        SCOPED_TRACE(k);
        fs::remove("target/new.jpg");
        EXPECT_EQ(ReadEntries(one.substr(0, k)).back().first, -1);
        EXPECT_FALSE(fs::exists("target/new.jpg"));
        EXPECT_FALSE(fs::exists("target/new.jpg.tmp"));
    }
    EXPECT_EQ(ReadEntries(one).front().first, 1);
    EXPECT_EQ(ReadFileBytes("target/new.jpg"), "new image");
}

TEST_F(ImagesTest, AnImageCutByAFailedWriteNeverStandsUnderItsName) {
    fs::create_directories("target");
    const std::string entry = ImageEntryBytes({1, "", "new.jpg#n\n", std::string(5000, 'i')});
    ASSERT_TRUE(WriteFileBytes("entries.bin", entry));
    auto read = [] {
        UniqueFile package(std::fopen("entries.bin", "rb"));
        PackageImage image;
        return ReadPackageImage(package.get(), "target", &image) == 1 && image.written ? 1 : 0;
    };
    StoreFaultReset();
    ASSERT_EQ(read(), 1);
    const long calls = StoreFaultCalls();
    for (int mode : {kStoreFaultSingle, kStoreFaultCrash}) {
        for (long k = 1; k <= calls; ++k) {
            fs::remove_all("target");
            fs::create_directories("target");
            StoreFaultReset();
            StoreFaultArm(k, mode, 1000);
            const int result = read();
            StoreFaultReset();
            if (result == 1 || (mode == kStoreFaultCrash && fs::exists("target/new.jpg"))) {
                EXPECT_EQ(ReadFileBytes("target/new.jpg"), std::string(5000, 'i')) << k;
            } else {
                EXPECT_FALSE(fs::exists("target/new.jpg")) << k << " mode " << mode;
            }
        }
    }
}

TEST_F(ImagesTest, BackupCarriesTheImageFilesWhenAsked) {
    ASSERT_EQ(AppendImageLine(&kGalaxy, "pictures/M31.jpg", "a"), 1);
    ASSERT_EQ(AppendImageLine(&kGalaxy, "missing.jpg", "b"), 1);
    ASSERT_EQ(AppendImageLine(&kUserStar, "pictures\\star.png", "c"), 1);
    ASSERT_TRUE(WriteFileBytes("pictures/M31.jpg", "galaxy image"));
    ASSERT_TRUE(WriteFileBytes("pictures/star.png", "star image"));
    ASSERT_TRUE(WritePlotFile({}));
    ASSERT_TRUE(WriteRegistryFile("user/images/registry.bin", {{"Spring", 1, 2}}));

    ASSERT_EQ(BackupImages("backups", "Spring", 1), 1);
    const std::string backup = "backups/noctivue backup Spring/images";
    EXPECT_EQ(ReadFileBytes(backup + "/galaxies/31.dat"), ReadFileBytes(kGalaxyFile));
    EXPECT_EQ(ReadFileBytes(backup + "/galaxies/M31.jpg"), "galaxy image");
    EXPECT_EQ(ReadFileBytes(backup + "/stars/star.png"), "star image");
    EXPECT_FALSE(fs::exists(backup + "/galaxies/missing.jpg"));
    EXPECT_EQ(ReadFileBytes(backup + "/implot.bin"), PlotFileBytes({}));
    EXPECT_EQ(ReadFileBytes(backup + "/registry.bin"), RegistryBytes({{"Spring", 1, 2}}));
    EXPECT_EQ(BackupImages("backups", "Spring", 1), 2);

    ASSERT_EQ(BackupImages("backups", "Autumn", 0), 1);
    EXPECT_TRUE(fs::exists("backups/noctivue backup Autumn/images/galaxies/31.dat"));
    EXPECT_FALSE(fs::exists("backups/noctivue backup Autumn/images/galaxies/M31.jpg"));
    EXPECT_EQ(BackupImages("backups", "a/b", 1), 0);
}

TEST_F(ImagesTest, RestoreBringsBackTheImageFiles) {
    ASSERT_TRUE(WriteFileBytes("user/images/m31.jpg", "M31"));
    ASSERT_TRUE(WriteFileBytes("pics/beta.png", "BETA"));
    ASSERT_EQ(AddImage(&kGalaxy, "user/images/m31.jpg", "Andromeda"), 1);
    ASSERT_EQ(AddImage(&kUserStar, "pics/beta.png", "sketch"), 1);
    ASSERT_EQ(AddImage(&kUserStar, "pics/gone.png", "never there"), 1);
    ASSERT_TRUE(WritePlotFile({SamplePlot("m31.jpg")}));
    ASSERT_EQ(BackupImages("backups", "Spring", 1), 1);
    const std::string plots = ReadFileBytes(kPlotFilePath);

    // Lost afterwards; the user's sketch has changed since.
    ASSERT_TRUE(fs::remove("user/images/m31.jpg"));
    ASSERT_TRUE(WriteFileBytes("pics/beta.png", "NEWER"));
    ASSERT_EQ(DeleteObjectImages(&kGalaxy, 0), 1);
    ASSERT_TRUE(WritePlotFile({}));

    // Into the stored paths: a missing file comes back, one that is there
    // (and differs) stays as it is.
    EXPECT_EQ(RestoreImages("backups", "Spring", nullptr), 1);
    EXPECT_EQ(ReadFileBytes("user/images/m31.jpg"), "M31");
    EXPECT_EQ(ReadFileBytes("pics/beta.png"), "NEWER");
    EXPECT_EQ(ReadFileBytes(kGalaxyFile), kGalaxyHead + "user/images/m31.jpg#Andromeda\n");
    EXPECT_EQ(ReadFileBytes(kUserStarFile),
              "55555\nVER 2.0f\n12 12 16\npics/beta.png#sketch\npics/gone.png#never there\n");
    EXPECT_EQ(ReadFileBytes(kPlotFilePath), plots);
    EXPECT_FALSE(fs::exists("tmp/images"));
    EXPECT_EQ(LeftoversInWorkFolder(), "");

    // Into a folder: the lines name the copies there.
    ASSERT_TRUE(fs::create_directory("restored"));
    EXPECT_EQ(RestoreImages("backups", "Spring", "restored"), 1);
    EXPECT_EQ(ReadFileBytes("restored/m31.jpg"), "M31");
    EXPECT_EQ(ReadFileBytes("restored/beta.png"), "BETA");
    EXPECT_EQ(ReadFileBytes(kGalaxyFile), kGalaxyHead + "restored/m31.jpg#Andromeda\n");
    EXPECT_EQ(ReadFileBytes(kUserStarFile),
              "55555\nVER 2.0f\n12 12 16\nrestored/beta.png#sketch\npics/gone.png#never there\n");

    // A restore that fails takes the files it copied away again.
    ASSERT_TRUE(fs::remove_all("restored"));
    ASSERT_TRUE(fs::create_directory("restored"));
    // (the last class folder, so that the images before it were copied)
    ASSERT_TRUE(WriteObjectFile("backups/noctivue backup Spring/images/globular clusters/5.dat",
                                {5, 11, kClassGlobularCluster, {"pics/m5.png#m5"}, "55555", "VER 1.0f"}));
    const std::string live = StateBelow({"user/images"});
    EXPECT_EQ(RestoreImages("backups", "Spring", "restored"), 0);
    EXPECT_EQ(StateBelow({"user/images"}), live);
    EXPECT_TRUE(fs::is_empty("restored"));
}

// A backup made elsewhere may name paths that climb out of the working
// folder: their images are restored by base name into "user/images", and
// nothing is written outside. Absolute paths (the user's own pictures) and
// plain relative ones are restored as stored.
TEST_F(ImagesTest, ARestoreOfClimbingPathsStaysInsideTheWorkingFolder) {
    // The working folder three levels down, so that a climb lands in this
    // test's own folder, where it can be looked for.
    const fs::path top = fs::current_path();
    fs::create_directories("a/b/c/work/user");
    fs::create_directories("pictures");
    fs::current_path("a/b/c/work");
    fs::create_directories("pics");
    const std::string backup = "backups/noctivue backup Far/images/galaxies";
    const std::string absolute = (top / "pictures/own.png").string();
    ASSERT_TRUE(WriteObjectFile(
        backup + "/31.dat", {31,
                             6,
                             kClassGalaxy,
                             {"../../../m31.png#far", "..\\..\\..\\m33.png#windows", "pics/../../m51.png#inside out",
                              absolute + "#mine", "pics/m81.png#near"}}));
    for (const char* name : {"m31.png", "m33.png", "m51.png", "own.png", "m81.png"})
        ASSERT_TRUE(WriteFileBytes(backup + "/" + name, name));

    EXPECT_EQ(RestoreImages("backups", "Far", nullptr), 1);
    for (const char* name : {"m31.png", "m33.png", "m51.png"}) {
        EXPECT_FALSE(fs::exists(top / "a" / name)) << name;
        EXPECT_FALSE(fs::exists(top / "a/b/c" / name)) << name;
        EXPECT_EQ(ReadFileBytes(std::string("user/images/") + name), name);
    }
    EXPECT_EQ(ReadFileBytes(absolute), "own.png");
    EXPECT_EQ(ReadFileBytes("pics/m81.png"), "m81.png");
    EXPECT_EQ(ReadFileBytes(kGalaxyFile), kGalaxyHead +
                                              "user/images/m31.png#far\nuser/images/m33.png#windows\n"
                                              "user/images/m51.png#inside out\n" +
                                              absolute + "#mine\npics/m81.png#near\n");
    fs::current_path(top);
}

// Every mutating operation of the store, for the fault tables below.
std::vector<StoreOpCase> ImageFaultCases() {
    auto state = [] { return StateBelow({"user"}); };
    auto store = [] {
        fs::create_directory("user");
        WriteEmptyClassIndexes(kImageStore.root);
        WriteClassIndex(kImageStore.root, "galaxies", {{31}});
        WriteClassIndex(kImageStore.root, "stars", {{2071, 0x5000000Cu}});
        WriteObjectFile(kGalaxyFile, {31, 6, kClassGalaxy, {"a.jpg#one", "b.jpg#two", "A.JPG#three"}});
        WriteObjectFile(kUserStarFile, {12, 12, kClassStar, {"a.jpg#only"}});
        WriteObjectFile("user/images/stars/2071.dat", {2071, 5, kClassStar, {"c.jpg#kept"}});
        WriteFileBytes("user/images/a.jpg", "image");
    };
    // The part of the backup that is checked: the object files, not the
    // images, "implot.bin" or the registry.
    auto backupState = [] {
        const std::string part = "backups/noctivue backup Spring/images";
        FileStates files = FilesBelow({"user", part, part + ".partial"});
        for (auto it = files.begin(); it != files.end();) {
            const bool checked = it->first.rfind("user", 0) == 0 || it->first.ends_with(".dat") ||
                                 it->second == "<folder>";
            it = checked ? std::next(it) : files.erase(it);
        }
        return Serialize(files);
    };
    // One object after the other: a failure stops none of the others, and each
    // object's files are old or new.
    auto objectByObject = [](int, const std::string& before, const std::string& after, const std::string& now) {
        return EachFileOldOrNew(kStoreFaultCrash, before, after, now);
    };
    const ObjectRecord newStar = AttachmentObject(5, 500, kClassStar);
    // A package of two catalog objects, one new image file each.
    auto withPackage = [store] {
        store();
        WriteFileBytes("in.nvx",
                       PackageBytes({4,
                                     "Autumn",
                                     "",
                                     {0, 0, 0, 0, 2},
                                     5,
                                     6,
                                     ObjectHeadBytes(6, 31) + ImageEntryBytes({1, "", "x/n.jpg#new\n", "NEW IMAGE"}) +
                                         ImageEntriesEnd() + ObjectHeadBytes(5, 500) +
                                         ImageEntryBytes({1, "", "x/m.jpg#more\n", "MORE"}) + ImageEntriesEnd()}));
    };
    // A backup with the image files; since then an image file was lost and
    // an object file changed.
    auto withBackup = [store] {
        store();
        BackupImages("backups", "Spring", 1);
        std::remove("user/images/a.jpg");
        WriteObjectFile(kUserStarFile, {12, 12, kClassStar, {"later.jpg#x"}});
    };
    // A restore is one change: after the next start the live store, the
    // image files it copies back, "implot.bin" and the registry are the old
    // ones or the backup's, whole, and the backup is never touched. Every
    // file of the working folder but the program's log and the folder's
    // identifier.
    StoreOpCase restore{
        "restore", withBackup, [] { return RestoreImages("backups", "Spring", nullptr) == 1 ? 1 : 0; },
        [] {
            std::vector<std::string> roots;
            for (const auto& entry : fs::directory_iterator("."))
                if (entry.path().filename() != kStoreProgramLogPath && entry.path().filename() != kStoreFolderIdPath)
                    roots.push_back(entry.path().filename().string());
            return StateBelow(roots);
        },
        true};
    restore.journaled = true;
    // An import goes object by object; a new object's file may stand with its
    // head lines only.
    auto objectByObjectHeadOnly = [](int, const std::string& before, const std::string& after, const std::string& now) {
        return EachFileOldOrNewOrHeadOnly(kStoreFaultCrash, before, after, now);
    };
    std::vector<StoreOpCase> cases = {
        {"add an image", store, [] { return AddImage(&kGalaxy, "d.jpg", "four"); }, state, true, EachFileOldOrNew},
        {"add an image to a new object", store, [newStar] { return AddImage(&newStar, "e.jpg", "five"); }, state, true,
         EachFileOldOrNewOrHeadOnly},
        {"delete an object's images", store, [] { return DeleteObjectImages(&kGalaxy, 1); }, state, true,
         EachFileOldOrNew},
        {"import", withPackage,
         [] { return ImportImagePackage(nullptr, "in.nvx", nullptr, nullptr, nullptr) == 2 ? 1 : 0; }, state, true,
         objectByObjectHeadOnly},
        restore,
        {"append", store, [] { return AppendImageLine(&kGalaxy, "d.jpg", "four"); }, state, true, EachFileOldOrNew},
        {"re-describe", store, [] { return AppendImageLine(&kGalaxy, "a.jpg", "new"); }, state, true, EachFileOldOrNew},
        {"delete a line", store, [] { return DeleteImage(&kGalaxy, "b.jpg"); }, state, true, EachFileOldOrNew},
        {"delete the last image", store, [] { return DeleteImage(&kUserStar, "a.jpg"); }, state, true,
         EachFileOldOrNew},
        {"remove a key", store, [] { return RemoveImageIndexKey(&kStar); }, state, true, EachFileOldOrNew},
        {"delete everywhere", store, [] { return DeleteImageEverywhere("a.jpg"); }, state, true, objectByObject},
        {"backup with files", store, [] { return BackupImages("backups", "Spring", 1); }, backupState, true,
         EachFileOldOrNew},
    };
    // The adds, deletes and the backup are each one change: every file and
    // folder below "user" (the indexes whole) is old, or every one is new, in
    // every mode, and so is every checked file of a backup.
    for (StoreOpCase& c : cases) {
        if (c.name == "import" || c.name == "restore") continue;
        // A backup keeps its own state: the copies it does not check (the
        // registry's, the images') are left out.
        if (c.name != "backup with files") c.state = [] { return LogTree("user"); };
        c.inBetween = nullptr;
        c.journaled = true;
    }
    return cases;
}

// One test per operation and fault mode (a restore makes many more
// write-side calls than the others).
class ImagesFaultTable : public ImagesTest, public ::testing::WithParamInterface<FaultTableRow> {};

TEST_P(ImagesFaultTable, FailuresLeaveTheStoreAsItWas) { RunFaultTableRow(ImageFaultCases(), GetParam()); }

INSTANTIATE_TEST_SUITE_P(Each, ImagesFaultTable, ::testing::ValuesIn(FaultTableRows(ImageFaultCases())),
                         FaultTableRowName);

}  // namespace
