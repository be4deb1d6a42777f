// What the tests of the telescope, eyepiece and chart dialogs share:
// zero-filled telescope fixtures with main optics, eyepiece slots and an
// optional finder, the telescope context those dialogs work on, and the
// chart records of "user/charts.bin" with the fields the chart sync writes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "dialogs/eyepieces.h"
#include "dialogs/instcontext.h"
#include "dialogs/instruments.h"
#include "files/change/storefile.h"
#include "stores/charts.h"
#include "tests/dialogs/setup_dialogs.h"
#include "tools/writers/store_writer.h"

namespace ferrimo::test {

// An eyepiece slot: focal length mm, apparent field degrees.
inline EyepieceFixture Slot(const std::string& name, double focalLength, double fieldDegrees, uint16_t poolId,
                            double barlow = 1.0, uint8_t mirrorDiagonal = 0) {
    EyepieceFixture e;
    e.name = name;
    e.focalLength = focalLength;
    e.apparentField = fieldDegrees * kDegToRad;
    e.barlow = barlow;
    e.mirrorDiagonal = mirrorDiagonal;
    e.poolId = poolId;
    return e;
}

// Main optics of aperture and focal length (mm) with the slots given.
inline OpticsFixture ScopeOptics(double aperture, double focalLength, std::vector<EyepieceFixture> eyepieces = {},
                                 const std::string& name = "Main Scope") {
    OpticsFixture o;
    o.type = 2;
    o.aperture = aperture;
    o.focalLength = focalLength;
    o.focalRatio = focalLength / aperture;
    o.condition = 0.5;
    o.name = name;
    o.eyepieceCount = static_cast<uint8_t>(eyepieces.size());
    o.eyepieces = std::move(eyepieces);
    return o;
}

// A magnifying finder: aperture mm, focal length mm, its power and true field.
inline OpticsFixture FinderOptics(double aperture, double focalLength, double magnification, double fieldDegrees) {
    OpticsFixture o;
    o.type = 1;
    o.aperture = aperture;
    o.focalLength = focalLength;
    o.focalRatio = focalLength / aperture;
    o.condition = 1.0;
    o.name = "Finder";
    o.magnification = magnification;
    o.trueField = fieldDegrees * kDegToRad;
    return o;
}

// A zero-filled telescope (display unit mm, equatorial, default row 0).
inline InstrumentFixture ScopeRecord(uint16_t id, const std::string& name, const OpticsFixture& main,
                                     std::optional<OpticsFixture> finder = std::nullopt) {
    InstrumentFixture f;
    f.id = id;
    f.kind = 0;
    f.name = name;
    f.zeroed = true;
    f.opticsCount = finder ? 2 : 1;
    f.displayUnit = 3;
    f.mount = 1;
    f.defaultEyepiece = 0;
    f.mainOptics = main;
    f.finderOptics = finder;
    return f;
}

inline InstrumentRecord RecordOf(const InstrumentFixture& fixture) {
    InstrumentRecord record;
    const std::string bytes = InstrumentRecordBytes(fixture);
    std::memcpy(&record, bytes.data(), sizeof record);
    return record;
}

inline std::string BytesOfRecord(const InstrumentRecord& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// A telescope context of the tests' own (as RunScopeDlg makes it), with the
// record in working and, when asked, the store open.
class TelescopeContextTest : public SetupDialogTest {
protected:
    void SetUp() override {
        SetupDialogTest::SetUp();
        ResetEyepieceDialogsForTest();
        context_ = CreateInstrumentContext(kTelescopeFamily, ProgramInstance());
        ASSERT_NE(context_, nullptr);
    }
    void TearDown() override {
        CloseContextStore(context_);
        FreeInstrumentContext(kTelescopeFamily);
        ResetEyepieceDialogsForTest();
        SetupDialogTest::TearDown();
    }
    void SetWorking(const InstrumentFixture& fixture) { context_->working = RecordOf(fixture); }
    void OpenStore() {
        uint32_t count = 0;
        context_->store = OpenInstrumentStore(&count);
        ASSERT_NE(context_->store, nullptr);
        context_->count = static_cast<int32_t>(count);
    }
    INT_PTR Run(const char* name, DLGPROC proc) { return DialogBoxParamA(ProgramInstance(), name, nullptr, proc, 0); }
    InstrumentDialogContext* context_ = nullptr;
};

// ---- Charts ----

constexpr std::size_t kChartSize = sizeof(ChartRecord);
constexpr std::size_t kBlockSize = sizeof(ChartKindBlock);

// The chart records of "user/charts.bin" (after its u16 count), as many as it counts.
inline std::vector<std::string> StoredCharts() {
    const std::string bytes = ReadFileBytes("user/charts.bin");
    std::vector<std::string> charts;
    if (bytes.size() < 2) return charts;
    const uint16_t count = GetU16(bytes, 0);
    for (std::size_t i = 0; i < count && 2 + kChartSize * (i + 1) <= bytes.size(); ++i)
        charts.push_back(bytes.substr(2 + kChartSize * i, kChartSize));
    return charts;
}

// The count and the charts, as "user/charts.bin" holds them.
inline std::string ChartStoreBytes(const std::vector<std::string>& charts) {
    std::string bytes;
    PutU16(bytes, 0, static_cast<uint16_t>(charts.size()));
    for (const std::string& chart : charts) bytes += chart;
    return bytes;
}

// A chart with the head fields the sync writes.
inline std::string ChartHead(std::string chart, const std::string& name, uint8_t id, uint8_t eyepiece) {
    PutText(chart, 0, 64, name);
    PutU8(chart, 97, id);
    PutU8(chart, 98, eyepiece);
    return chart;
}

// A chart with the view of block k: limiting magnitude, true field and drawn
// width (radians), orientation flags.
inline std::string ChartView(std::string chart, int block, double limitingMagnitude, double trueField, double width,
                             uint8_t leftRight, uint8_t upDown) {
    const std::size_t at = 100 + kBlockSize * static_cast<std::size_t>(block);
    PutU8(chart, at + 4, leftRight);
    PutU8(chart, at + 5, upDown);
    PutF64(chart, at + 6, limitingMagnitude);
    PutF64(chart, at + 14, width);
    PutF64(chart, at + 22, trueField);
    return chart;
}

inline bool WriteCharts(const std::vector<std::string>& charts) {
    return WriteFileBytes("user/charts.bin", ChartStoreBytes(charts));
}

}  // namespace ferrimo::test
