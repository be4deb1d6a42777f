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
#include "files/storefile.h"
#include "finder/identity.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/smallbody_stores.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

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
    CometFixture c;
    c.number = number;
    c.type = number ? 'P' : 'C';
    c.name = number ? "Periodic" : "Comet";
    c.designation = designation;
    c.cometId = id;
    c.perihelionTime = epoch + 0.01;
    c.epoch = epoch;
    c.q = 1.5f;
    c.e = 0.6f;
    c.g = 6.0f;
    c.k = 4.0f;
    c.tail = 2000;
    return c;
}

CometRecord CometOf(const CometFixture& f) {
    const std::string bytes = BuildComets({f});
    CometRecord r;
    std::memcpy(&r, bytes.data(), sizeof r);
    return r;
}

void FourComets() {
    fs::create_directory("user");
    WriteCometStore(4, {Comet(2, "", 1, 0.2), Comet(2, "", 1, 0.1), Comet(9, "", 2, 0.1),
                        Comet(0, "1995 O1", 3, 0.1), Comet(0, "2023 A3", 4, 0.1)});
    ResetAttachmentDeletions();
}

std::string CometState() { return CountedState("user/comet.bin", 4, 0, false, 130) + Attachments(); }

int WithComets(const std::function<int(FILE*, uint32_t)>& op) {
    uint32_t count = 0;
    FILE* store = OpenSupplementalCometStore(&count);
    if (!store) return 0;
    const int result = op(store, count);
    std::fclose(store);
    return result;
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

}  // namespace
