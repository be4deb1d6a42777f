// Every write-side call of the user comet and minor-planet stores' operations
// made to fail, alone or as a crash: the operation reports success with the
// new store in place, or failure with the counted records (and, for the
// minor planets, every lookup) as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalogs/comet_user.h"
#include "catalogs/mp_user.h"
#include "files/storefile.h"
#include "finder/identity.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/smallbody_stores.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

class SmallBodyStoreFaults : public UserStoreTest {};

// The attachment deletions made so far, as text.
std::string Attachments() {
    std::string out;
    for (int i = 0; i < AttachmentDeletionCount(); ++i) {
        const AttachmentDeletion d = AttachmentDeletionAt(i);
        out += "|attachments " + std::to_string(d.type) + "," + std::to_string(d.classMask) + "," +
               std::to_string(d.id);
    }
    return out;
}

// ---- Comets ----

CometFixture Comet(uint16_t number, const std::string& designation, uint16_t id, double epoch) {
    return CometSet(number, number ? 'P' : 'C', number ? "Periodic" : "Comet", designation, id, epoch);
}

CometRecord CometOf(const CometFixture& f) { return CometRecordOf(f); }

void FourComets() {
    fs::create_directory("user");
    WriteCometStore(4, {Comet(2, "", 1, 0.2), Comet(2, "", 1, 0.1), Comet(9, "", 2, 0.1),
                        Comet(0, "1995 O1", 3, 0.1), Comet(0, "2023 A3", 4, 0.1)});
    ResetAttachmentDeletions();
}

std::string CometState() { return CountedState("user/comet.bin", 4, 0, false, 130) + Attachments(); }

int WithComets(const std::function<int(FILE*, uint32_t)>& op) {
    return WithOpenCountedStore(OpenSupplementalCometStore, op);
}

int AddComet(const CometFixture& f, int expected) {
    return WithComets([&](FILE* s, uint32_t) {
        CometRecord r = CometOf(f);
        return AddSupplementalComet(s, &r) == expected ? 1 : 0;
    });
}

TEST_F(SmallBodyStoreFaults, CometOperationsFailCleanly) {
    RunFaultTable({
        {"create", [] { fs::create_directory("user"); },
         [] { return WithComets([](FILE*, uint32_t) { return 1; }); },
         [] { return WholeFileState("user/comet.bin"); }, true},
        {"add a new comet at the front", FourComets, [] { return AddComet(Comet(1, "", 0, 0.1), 1); }, CometState,
         false},
        {"add a new comet at the end", FourComets, [] { return AddComet(Comet(0, "2024 B1", 0, 0.1), 1); },
         CometState, false},
        {"add a new set", FourComets, [] { return AddComet(Comet(2, "", 0, 0.15), 1); }, CometState, false},
        {"update a set", FourComets, [] {
             CometFixture c = Comet(9, "", 0, 0.1);
             c.e = 0.7f;
             return AddComet(c, 2);
         },
         CometState, false},
        {"write", FourComets, [] {
             return WithComets([](FILE* s, uint32_t) {
                 CometRecord r = CometOf(Comet(9, "", 2, 0.3));
                 return WriteSupplementalCometRecord(s, &r, 2);
             });
         },
         CometState, false},
        {"insert", FourComets, [] {
             return WithComets([](FILE* s, uint32_t count) {
                 CometRecord r = CometOf(Comet(5, "", 9, 0.3));
                 return InsertSupplementalCometRecord(s, &r, 2, count);
             });
         },
         CometState, false},
        {"remove one", FourComets,
         [] { return WithComets([](FILE* s, uint32_t) { return RemoveSupplementalCometRecord(s, 0); }); },
         CometState, false},
        {"remove a run", FourComets,
         [] { return WithComets([](FILE* s, uint32_t) { return RemoveSupplementalCometRecords(s, 1); }); },
         CometState, false},
        {"compaction", FourComets, [] {
             const uint8_t flags[] = {0, 1, 1, 0, 1};
             return DeleteSupplementalComets(flags, 5);
         },
         CometState, true},
    });
}

// ---- Minor planets ----

V1MinorPlanetFixture Set(uint32_t number, const std::string& name, uint32_t id, double epoch, double e = 0.2) {
    return MinorPlanetSet(number, name, id, epoch, e);
}

SupplementalMinorPlanetRecord SetOf(const V1MinorPlanetFixture& f) { return MinorPlanetRecordOf(f); }

void FourSets() {
    fs::create_directory("user");
    WriteMinorPlanetStore(3, {Set(1, "Ceres", 1, 0.2), Set(1, "Ceres", 1, 0.1), Set(7, "Iris", 2, 0.1),
                              Set(0, "Idaho", 3, 0.1)});
    ResetAttachmentDeletions();
}

int WithSets(const std::function<int(FILE*, uint32_t)>& op) {
    return WithOpenCountedStore(OpenSupplementalMinorPlanetStore, op);
}

// The head and counted records, and what every lookup answers through the
// index files the operation left.
std::string SetState() {
    if (!fs::exists("user/mp.bin")) return "<missing>";
    const std::string bytes = ReadFileBytes("user/mp.bin");
    if (bytes.size() < 8) return "<short>" + bytes;
    const std::size_t end = 8 + std::size_t{GetU32(bytes, 0)} * 116;
    if (bytes.size() < end) return "<truncated>" + bytes;
    std::string state = bytes.substr(0, end);
    WithSets([&](FILE* s, uint32_t count) {
        SupplementalMinorPlanetRecord r;
        for (uint32_t n : {1u, 7u, 8u})
            state += "|n" + std::to_string(n) + "=" +
                     std::to_string(FindSupplementalMinorPlanetByNumber(s, count, n, 0.0, &r));
        for (const char* name : {"Ceres", "Iris", "Idaho", "Ida", "New"})
            state += "|" + std::string(name) + "=" +
                     std::to_string(FindSupplementalMinorPlanetByName(s, count, name, 0.0, &r));
        for (uint32_t id = 1; id <= 5; ++id) {
            uint32_t position = 0;
            state += "|id" + std::to_string(id) + "=" +
                     std::to_string(ReadSupplementalMinorPlanetById(s, id, &r, &position)) + "@" +
                     std::to_string(position);
        }
        return 0;
    });
    return state + Attachments();
}

// Builds the three indexes, as a lookup before the operation would.
void FourSetsIndexed() {
    FourSets();
    WithSets([](FILE* s, uint32_t) {
        uint32_t a = 0, b = 0;
        UniqueFile numbers(OpenSupplementalMinorPlanetNumberIndex(s, &a, &b));
        UniqueFile names(OpenSupplementalMinorPlanetNameIndex(s, &a));
        UniqueFile ids(OpenSupplementalMinorPlanetIdIndex(s, &a));
        return 0;
    });
}

int AddSet(const V1MinorPlanetFixture& f, int expected) {
    return WithSets([&](FILE* s, uint32_t count) {
        SupplementalMinorPlanetRecord r = SetOf(f);
        return AddSupplementalMinorPlanet(s, &r, &count) == expected ? 1 : 0;
    });
}

// Opens one index (built when missing).
int BuildIndex(int which) {
    return WithSets([&](FILE* s, uint32_t) {
        uint32_t a = 0, b = 0;
        FILE* index = which == 0   ? OpenSupplementalMinorPlanetNumberIndex(s, &a, &b)
                      : which == 1 ? OpenSupplementalMinorPlanetNameIndex(s, &a)
                                   : OpenSupplementalMinorPlanetIdIndex(s, &a);
        if (index) std::fclose(index);
        return index ? 1 : 0;
    });
}

TEST_F(SmallBodyStoreFaults, MinorPlanetOperationsFailCleanly) {
    RunFaultTable({
        {"create", [] { fs::create_directory("user"); }, [] { return WithSets([](FILE*, uint32_t) { return 1; }); },
         [] { return WholeFileState("user/mp.bin"); }, true},
        {"append", FourSetsIndexed, [] {
             return WithSets([](FILE* s, uint32_t count) {
                 SupplementalMinorPlanetRecord r = SetOf(Set(0, "New", 0, 0.1));
                 return AppendSupplementalMinorPlanet(s, &r, &count);
             });
         },
         SetState, true},
        {"add a new object", FourSetsIndexed, [] { return AddSet(Set(0, "New", 0, 0.1), 1); }, SetState, true},
        {"add another epoch", FourSetsIndexed, [] { return AddSet(Set(7, "Iris", 0, 0.3), 1); }, SetState, true},
        {"update a set", FourSetsIndexed, [] { return AddSet(Set(7, "Iris", 0, 0.1, 0.4), 2); }, SetState, false},
        {"write", FourSetsIndexed, [] {
             return WithSets([](FILE* s, uint32_t) {
                 SupplementalMinorPlanetRecord r = SetOf(Set(8, "Ida", 2, 0.1));
                 return WriteSupplementalMinorPlanetRecord(s, &r, 2);
             });
         },
         SetState, false},
        {"remove one", FourSetsIndexed,
         [] { return WithSets([](FILE* s, uint32_t) { return RemoveSupplementalMinorPlanetRecord(s, 0); }); },
         SetState, false},
        {"remove a run", FourSetsIndexed,
         [] { return WithSets([](FILE* s, uint32_t) { return RemoveSupplementalMinorPlanetRecords(s, 1); }); },
         SetState, false},
        {"sort", [] {
             FourSetsIndexed();
             WithSets([](FILE* s, uint32_t count) {
                 SupplementalMinorPlanetRecord r = SetOf(Set(0, "Alpha", 0, 0.1));
                 return AppendSupplementalMinorPlanet(s, &r, &count);
             });
         },
         [] {
             return WithSets([](FILE* s, uint32_t count) {
                 uint32_t lastId = 0;
                 return SortSupplementalMinorPlanetStore(s, count, &lastId);
             });
         },
         SetState, false},
        {"compaction", FourSetsIndexed, [] {
             const uint8_t flags[] = {1, 0, 1, 0};
             return DeleteSupplementalMinorPlanets(flags, 4);
         },
         SetState, true},
        {"number index build", FourSets, [] { return BuildIndex(0); },
         [] { return WholeFileState("user/mpn.bin"); }, true},
        {"name index build", FourSets, [] { return BuildIndex(1); },
         [] { return WholeFileState("user/mp_alpha.bin"); }, true},
        {"identifier index build", FourSets, [] { return BuildIndex(2); },
         [] { return WholeFileState("user/mpid.bin"); }, true},
    });
}

}  // namespace
