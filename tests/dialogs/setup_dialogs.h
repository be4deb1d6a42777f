// What the tests of the observer, binocular and picker dialogs share: a fresh
// working folder with "user/" and the control pictures, the dialogs' custom
// controls registered under the scripted user, binocular fixtures whose
// derived optics are complete (so a record written back unchanged stays the
// same bytes), and PNG snapshots kept beside the test program.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "astro/constants.h"
#include "astro/optics.h"
#include "controls/cshade.h"
#include "controls/dibcontrol.h"
#include "controls/hypertext.h"
#include "platform/user/winuser_inspect.h"
#include "resources/program.h"
#include "stores/instruments.h"
#include "tests/fixtures/scripted.h"
#include "tools/writers/control_pictures.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

namespace ferrimo::test {

class SetupDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHyperTextForTest();
        HINSTANCE instance = ProgramInstance();
        RegisterHyperTextClass(instance);
        RegisterDibClass(instance);
        RegisterCShadeClass(instance);
        std::filesystem::create_directory("user");
        ASSERT_TRUE(WriteControlPictures("."));
    }
    void TearDown() override { ResetHyperTextForTest(); }

    TempWorkDir dir_;
    ScriptedUi ui_;
};

// "<folder of the test program>/snapshots/<name>"; the folder is made when missing.
inline std::string SnapshotPath(const std::string& name) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "snapshots";
    std::filesystem::create_directories(folder, error);
    return (folder / name).string();
}

// True when the file begins with the PNG signature.
inline bool IsPngFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[8] = {};
    in.read(head, sizeof head);
    return in && std::string(head, 8) == std::string("\x89PNG\r\n\x1a\n", 8);
}

// Byte strings compared with a short report: the sizes and the first offset
// where they differ.
inline ::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                         << ", first difference at offset " << at;
}

// Binocular optics as the dialogs build them (type 10, ratio 1, condition 1,
// both flags normal), with the derived values that the optics routines give.
inline OpticsFixture BinocularOptics(double magnification, double aperture, double fieldDegrees,
                                     const std::string& name = "Binoculars") {
    OpticsFixture o;
    o.type = kOpticsBinoculars;
    o.aperture = aperture;
    o.focalRatio = 1.0;
    o.focalLength = aperture;
    o.condition = 1.0;
    o.name = name;
    o.magnification = magnification;
    o.trueField = fieldDegrees * kDegToRad;
    OpticsBlock block{};
    block.opticsType = o.type;
    block.aperture = o.aperture;
    block.focalLength = o.focalLength;
    block.focalRatio = o.focalRatio;
    block.condition = o.condition;
    block.magnification = o.magnification;
    block.trueField = o.trueField;
    ComputeOpticsLimits(&block);
    o.limitingMagnitude = block.limitingMagnitude;
    o.maxMagnification = block.maxMagnification;
    o.dawesLimit = block.dawesLimit;
    return o;
}

inline InstrumentFixture BinocularsFixture(uint16_t id, const std::string& name, double magnification, double aperture,
                                           double fieldDegrees) {
    InstrumentFixture f;
    f.id = id;
    f.kind = 1;
    f.name = name;
    f.filler = static_cast<uint8_t>(0x20 + id);
    f.opticsCount = 1;
    f.mainOptics = BinocularOptics(magnification, aperture, fieldDegrees);
    return f;
}

inline InstrumentFixture TelescopeFixture(uint16_t id, const std::string& name) {
    InstrumentFixture f;
    f.id = id;
    f.kind = 0;
    f.name = name;
    f.filler = static_cast<uint8_t>(0x40 + id);
    return f;
}

// Record index of "user/instr.bin" as the store holds it (zeros when the file
// is too short).
inline InstrumentRecord StoredRecord(int index) {
    InstrumentRecord record{};
    const std::string bytes = ReadFileBytes("user/instr.bin");
    const std::size_t at = 4 + sizeof record * static_cast<std::size_t>(index);
    if (bytes.size() >= at + sizeof record) std::memcpy(&record, bytes.data() + at, sizeof record);
    return record;
}

// The header and the counted records of the store, without what lies behind.
inline std::string CountedPart(std::size_t records) {
    return ReadFileBytes("user/instr.bin").substr(0, 4 + sizeof(InstrumentRecord) * records);
}

// The header {last id, count} and the records, as "user/instr.bin" holds them.
inline std::string InstrumentStoreBytes(uint16_t lastId, const std::vector<InstrumentFixture>& records) {
    std::string bytes;
    PutU16(bytes, 0, lastId);
    PutU16(bytes, 2, static_cast<uint16_t>(records.size()));
    for (const InstrumentFixture& r : records) bytes += InstrumentRecordBytes(r);
    return bytes;
}

// Writes "user/instr.bin" with the header {last id, number of records} and the records.
inline void WriteStore(uint16_t lastId, const std::vector<InstrumentFixture>& records) {
    ASSERT_TRUE(WriteFileBytes("user/instr.bin", InstrumentStoreBytes(lastId, records)));
}

// The context that the table of a what's-this help call gives control id; 0
// when the table names no such control.
inline DWORD HelpTableContext(const HelpRecord& call, DWORD id) {
    for (std::size_t i = 0; i + 1 < call.table.size(); i += 2)
        if (call.table[i] == id) return call.table[i + 1];
    return 0;
}

}  // namespace ferrimo::test
