/*
 * Fills a working folder, and the data disc it refers to, with small generated files. The layout
 * functions build each record as a packed byte string, the write functions put a count header in
 * front, and WriteNv2WorkFolder picks among them by its options. WriteDataFolders stands apart: it
 * makes the disc's folders and then the noctivue.ini that lists them. A failure returns false at
 * once and leaves in place what was written before it.
 */
#include "tools/writers/nv2_seed.h"

#include <filesystem>

#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

namespace ferrimo::test {

namespace fs = std::filesystem;

std::vector<std::string> DefaultDataFolders() {
    return {"nv2/cat0", "nv2/cat1", "nv2/cat2", "nv2/sec0", "nv2/sec1", "nv2/sec2", "nv2/mp", "nv2/mpel"};
}

// For the folder nv2/cat0 and the disc D:/data the line is D:/data/nv2/cat0/, or #:/nv2/cat0/ with
// hashLines, where disc plays no part.
std::vector<std::string> DataFolderLines(const std::string& disc, const DataFoldersFixture& fixture) {
    std::vector<std::string> lines;
    for (const auto& folder : fixture.folders)
        lines.push_back(fixture.hashLines ? "#:/" + folder + "/" : disc + "/" + folder + "/");
    return lines;
}

bool WriteNoctivueIni(const std::string& path, const std::vector<std::string>& lines, bool crlf, bool lastLineEnd) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || lastLineEnd) text += crlf ? "\r\n" : "\n";
    }
    return WriteFileBytes(path, text);
}

bool WriteDataFolders(const std::string& work, const std::string& disc, const DataFoldersFixture& fixture) {
    std::error_code ec;
    fs::create_directories(disc, ec);
    // The error code is tested and not the return value, which is also false when the folder
    // exists already.
    if (ec) return false;
    if (fixture.marker && !WriteFileBytes(disc + "/noctivue2.id", "Noctivue 2\n")) return false;
    if (fixture.createFolders) {
        for (const auto& folder : fixture.folders) {
            fs::create_directories(disc + "/" + folder, ec);
            if (ec) return false;
        }
    }
    return WriteNoctivueIni(work + "/noctivue.ini", DataFolderLines(disc, fixture), fixture.crlf);
}

std::vector<EyepiecePoolFixture> DefaultEyepiecePool() {
    return {
        {"Plossl 40mm", 40.0f, 43.0f, 1},     {"Plossl 32mm", 32.0f, 52.0f, 2},    {"Plossl 25mm", 25.0f, 52.0f, 3},
        {"Plossl 17mm", 17.0f, 52.0f, 4},     {"Plossl 10mm", 10.0f, 52.0f, 5},    {"Wide Field 20mm", 20.0f, 68.0f, 6},
        {"Ultra Wide 14mm", 14.0f, 82.0f, 7}, {"Orthoscopic 6mm", 6.0f, 45.0f, 8},
    };
}

std::string EyepiecePoolEntryBytes(const EyepiecePoolFixture& e) {
    std::string b(43, '\0');
    PutText(b, 0, 33, e.name);
    PutF32(b, 33, e.focalLength);
    PutF32(b, 37, e.apparentField);
    PutU16(b, 41, e.id);
    return b;
}

bool WriteEyepiecePool(const std::string& path, const std::vector<EyepiecePoolFixture>& entries,
                       std::optional<uint16_t> lastId, std::optional<uint16_t> count) {
    uint16_t highest = 0;
    // Takes the maximum, not the last entry, so ids may come in any order: 3, 9, 4 give 9, and an
    // empty list gives 0.
    for (const auto& e : entries) highest = e.id > highest ? e.id : highest;
    std::string b;
    PutU16(b, 0, lastId ? *lastId : highest);
    PutU16(b, 2, count ? *count : static_cast<uint16_t>(entries.size()));
    for (const auto& e : entries) b += EyepiecePoolEntryBytes(e);
    return WriteFileBytes(path, b);
}

std::vector<TelescopeCatalogFixture> DefaultTelescopeCatalog() {
    return {
        {1, 0, 80.0, 600.0, 1, 1, "Refractor 80/600"},
        {2, 1, 150.0, 750.0, 1, 1, "Newtonian 150/750"},
        {3, 1, 203.0, 2032.0, 0, 1, "Schmidt-Cassegrain 203/2032"},
    };
}

std::string TelescopeCatalogRecordBytes(const TelescopeCatalogFixture& r) {
    std::string b(85, '\0');
    PutU8(b, 0, r.opticsType);
    PutU8(b, 1, r.mount);
    PutF64(b, 2, r.aperture);
    PutF64(b, 10, r.focalLength);
    PutU8(b, 18, r.leftRight);
    PutU8(b, 19, r.upDown);
    PutText(b, 20, 65, r.name);
    return b;
}

bool WriteTelescopeCatalog(const std::string& path, const std::vector<TelescopeCatalogFixture>& records,
                           std::optional<uint32_t> count, int64_t cutAt) {
    std::string b;
    PutU32(b, 0, count ? *count : static_cast<uint32_t>(records.size()));
    for (const auto& r : records) b += TelescopeCatalogRecordBytes(r);
    // The cut comes after the count is written and does not change it: cutAt 100 leaves the count
    // (4 bytes), one record (85) and 11 bytes of the next.
    if (cutAt >= 0 && static_cast<std::size_t>(cutAt) < b.size()) b.resize(static_cast<std::size_t>(cutAt));
    return WriteFileBytes(path, b);
}

bool WriteSatelliteData(const std::string& path, const std::vector<double>& values, int64_t length) {
    std::string b;
    // A shorter list is filled up with kSatelliteNoValue, and values beyond kSatelliteValues are
    // ignored.
    for (int i = 0; i < kSatelliteValues; ++i)
        PutF64(b, 8 * static_cast<std::size_t>(i),
               static_cast<std::size_t>(i) < values.size() ? values[i] : kSatelliteNoValue);
    // Unlike a cut, this can also lengthen the table, with zero bytes; 0 gives an empty file and a
    // negative length leaves the table whole.
    if (length >= 0) b.resize(static_cast<std::size_t>(length), '\0');
    return WriteFileBytes(path, b);
}

bool WriteNv2WorkFolder(const std::string& work, const Nv2SeedOptions& options) {
    std::error_code ec;
    fs::create_directories(work, ec);
    if (ec) return false;
    // instr.bin lies in the user folder, so userInstruments needs the folder even when userFolder
    // is off.
    if (options.userFolder || options.userInstruments) {
        fs::create_directories(work + "/user", ec);
        if (ec) return false;
    }
    if (options.userInstruments && !WriteInstrumentStoreFile(work + "/user/instr.bin", 0, 0, {})) return false;
    if (options.eyepiecePool && !WriteEyepiecePool(work + "/eyep.bin", options.eyepieces)) return false;
    if (options.eyepieceBackup && !WriteEyepiecePool(work + "/eyep.bak", options.eyepieces)) return false;
    if (options.telescopeCatalog && !WriteTelescopeCatalog(work + "/scopes.bin", options.telescopes)) return false;
    if (options.charts && !WriteChartStoreFile(work + "/charts.bin", 0, {})) return false;
    // -2 means no file at all, whereas -1 reaches WriteSatelliteData and gives the whole table.
    if (options.satelliteDataLength != -2 &&
        !WriteSatelliteData(work + "/bin/ddata.bin", options.satelliteValues, options.satelliteDataLength))
        return false;
    return true;
}

}  // namespace ferrimo::test
