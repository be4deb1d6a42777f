// The 1.x logs and Noctivue 2 stores that the Logs tab's tests start from: a
// working folder with "v1" and "user", the import log open, and writers of
// chained 1.x log entries.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "shell/importlog/importlog.h"
#include "shell/logtab/logdlg.h"
#include "shell/winmain.h"
#include "tests/shell/import_fixture.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace ferrimo::test {

// A site of the 1.x log at zone 0.
inline LocationFixture LogSite(const std::string& name) { return SiteFixture(name, 0.12, 51.48, 20.0, 6.0, 0.0); }

// One 1.x entry of a galaxy.
inline V1LogEntryFixture V1Log(const std::string& observer, const std::string& instrument,
                               const std::string& site = "Home", int32_t id = 224, uint8_t type = 6) {
    V1LogEntryFixture e;
    e.julianDay = 2451984.75;
    e.site = LogSite(site);
    e.object.type = type;
    e.object.id = id;
    e.object.rightAscension = 0.5f;
    e.object.declination = 0.25f;
    e.object.magnitude = 9.5f;
    e.observer = observer;
    e.instrument = instrument;
    e.conditions = "clear";
    return e;
}

// Writes the twelve class indexes of "v1/log" and, for each class given, one
// chain of its entries with the ids 1, 2, ... chained in order.
inline bool WriteV1Logs(const std::map<int, std::vector<V1LogEntryFixture>>& classes) {
    std::vector<V1LogClassFixture> indexes(12);
    for (const auto& [c, entries] : classes) {
        if (entries.empty()) continue;
        indexes[c].count = static_cast<uint32_t>(entries.size());
        indexes[c].chains.push_back({0, 1});
        for (std::size_t i = 0; i < entries.size(); ++i) {
            V1LogEntryFixture e = entries[i];
            e.nextId = i + 1 < entries.size() ? static_cast<uint32_t>(i + 2) : 0xFFFFFFFFu;
            if (!WriteV1LogEntry("v1", c, static_cast<uint32_t>(i + 1), e)) return false;
        }
    }
    return WriteV1LogClassIndexes("v1", indexes);
}

inline bool WriteObservers(const std::vector<std::string>& names) {
    std::vector<ObserverFixture> records;
    for (const std::string& name : names) records.push_back({name, 40, 6.5, 0.5});
    return WriteObserverStoreFile("user/observer.bin", static_cast<int16_t>(records.size()), records);
}

inline bool WriteInstruments(const std::vector<std::string>& names) {
    std::vector<InstrumentFixture> records;
    uint16_t id = 0;
    for (const std::string& name : names) {
        InstrumentFixture f;
        f.id = ++id;
        f.name = name;
        f.zeroed = true;
        records.push_back(f);
    }
    return WriteInstrumentStoreFile("user/instr.bin", id, static_cast<uint16_t>(records.size()), records);
}

// A fresh working folder with "v1" and "user", the 1.x folder set and the
// import log open; the mapping tables empty.
class LogWorkTest : public ::testing::Test {
protected:
    LogWorkTest() {
        std::filesystem::create_directories("v1/log");
        std::filesystem::create_directories("user");
        SetV1Folder("v1");
        FreeLogNameMaps();
        OpenImportLog();
    }
    ~LogWorkTest() override {
        FreeLogNameMaps();
        ResetImportLog();
        ResetShellState();
    }
    static std::string Log() { return ImportLogText(); }
    static void RestartLog() { RestartImportLog(); }
    TempWorkDir dir_;
};

}  // namespace ferrimo::test
