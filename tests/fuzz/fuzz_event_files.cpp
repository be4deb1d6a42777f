// The event files of "user/events": the input is the file of site "F",
// opened both as its standing set and as its custom ("CE") set; every counted
// record read and listed (its title, every sub-event's columns and
// description), the marked events found to the end, a record's sub-events
// sorted by its column and written back, a fixed event inserted in time
// order (twice: the second replaces it), the first record deleted, the
// events of one category removed and the head rewritten, the custom set's
// events expired by each mode under a fixed clock, and the user objects of
// both files collected, so that a damaged file meets the write paths too; and
// the fixed events inserted as a driver inserts them, one by one and in a run
// in memory, which must leave the same bytes.
// Input: the event file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "astro/localclock.h"
#include "events/drivers.h"
#include "events/eventfile.h"
#include "events/eventtext.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/event_files.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/v1_writer.h"

using namespace ferrimo::fuzz;

namespace {

constexpr int32_t kMaxRecords = 300;

// Site "F", whose event files the input stands for.
ferrimo::test::LocationFixture SiteF() { return ferrimo::test::SiteFixture("F", 104.0, 40.1, 1600.0, 6.5, -7.0); }

// The head the dialogs hold for site "F": the site, the kind, nothing else.
EventFileHead Head(uint8_t kind) {
    ferrimo::test::EventHeadFixture fixture;
    fixture.kind = kind;
    fixture.site = SiteF();
    const std::string bytes = ferrimo::test::EventHeadBytes(fixture);
    EventFileHead head;
    std::memcpy(&head, bytes.data(), sizeof head);
    return head;
}

EventRecord FixedEvent() {
    EventRecord record;
    std::memset(&record, 0, sizeof record);
    record.type = kEventConjunction;
    record.body1Type = 2;
    record.body1Id = 3;
    record.body2Type = 2;
    record.body2Id = 5;
    record.time = 2460000.5;
    record.subEventCount = 2;
    for (int32_t k = 0; k < kMaxSubEvents; ++k) record.subEvents[k].kind = -1;
    record.subEvents[0] = {1, 2460000.5, 0.01, 0.5, 0.3, 0x0102, 1};
    record.subEvents[1] = {2, 2460000.6, 0.02, 0.9, 0.1, 0x0304, 0};
    return record;
}

void Run(uint8_t kind) {
    EventFileHead head = Head(kind);
    StoreStream file = OpenEventFile(&head);
    if (!file) return;
    const int32_t stored = head.count, bodies = head.bodyCount;
    if (stored < 0 || bodies < 0 || bodies > kMaxListedBodies) __builtin_trap();
    if (!std::memchr(head.site.name, '\0', sizeof head.site.name)) __builtin_trap();
    EventRecord record;
    const int32_t count = std::min(stored, kMaxRecords);
    for (int32_t i = -1; i <= count; ++i) {
        if (!ReadEventRecord(file.get(), i, &record)) continue;
        const int32_t subEvents = record.subEventCount;
        if (subEvents < 0 || subEvents > kMaxSubEvents) __builtin_trap();
        GetEventCategory(&record);
        EventSummary summary;
        std::memset(&summary, 'x', sizeof summary);  // a title without its NUL when none is read
        const DateRecord night{};
        if (GetEventSummary(&head, &night, i, &summary)) {
            CheckTerminated(summary.date, sizeof summary.date);
            CheckTerminated(summary.title, sizeof summary.title);
        }
        for (int32_t k = -1; k <= subEvents; ++k) {
            EventColumns columns;
            int32_t score = 0, darkness = 0;
            const int n = FormatSubEventColumns(&head, &record, k, columns, &score, &darkness);
            if (n < 0 || n > kEventColumnCount) __builtin_trap();
            for (int c = 0; c < kEventColumnCount; ++c) CheckTerminated(columns[c], sizeof columns[c]);
            char line[kEventDescriptionLineSize];
            FormatSubEventDescription(&head, &record, k, &summary, line);
            CheckTerminated(line, sizeof line);
        }
        int32_t slot = 0;
        FindEventSlot(file.get(), &record, count, &slot);
    }
    std::fseek(file.get(), kEventHeadSize, SEEK_SET);
    for (int k = 0; k <= count && FindNextMarkedEvent(file.get(), &head, &record); ++k) {}
    file.reset();
    if (StoreStream records = OpenEventRecords(&head)) {
        const bool read = ReadEventRecord(records.get(), 0, &record);
        records.reset();
        if (read) SortSubEvents(&head, &record, 0);
    }
    file = OpenEventFile(&head);
    if (!file) return;
    const EventRecord event = FixedEvent();
    InsertEventRecord(file.get(), &head, &event);
    InsertEventRecord(file.get(), &head, &event);
    EventRecord later = event;
    later.time += 1.0;
    later.subEvents[0].time += 1.0;
    InsertEventRecord(file.get(), &head, &later);
    DeleteEventRecord(file.get(), &head, 0);
    DeleteEventRecord(file.get(), &head, head.count);
    file.reset();
    DeleteEventsOfCategory(&head, &event);
    WriteEventHead(&head);
    if (StoreStream records = OpenEventRecords(&head)) {
        const int32_t kept = head.count;
        for (int32_t i = 0; i < std::min(kept, kMaxRecords) && ReadEventRecord(records.get(), i, &record); ++i) {}
        records.reset();
    }
    if (kind == kEventSetCustom) {
        for (uint8_t mode = 0; mode <= 4; ++mode) {
            head.expiryMode = mode;
            ExpireCustomEvents(&head);
        }
    }
}

// Inserts the fixed events into the file of the kind, as a driver does,
// one by one in the file or in a run in memory; the file's bytes afterwards.
std::string InsertFixedEvents(uint8_t kind, bool inRun) {
    EventFileHead head = Head(kind);
    StoreStream file = RewriteEventHead(&head);
    if (!file) return {};
    const bool run = inRun && BeginEventInserts(file.get(), &head) == 1;
    const EventRecord event = FixedEvent();
    EventRecord later = event;
    later.time += 1.0;
    later.subEvents[0].time += 1.0;
    const EventRecord* const inserts[] = {&event, &event, &later};
    for (const EventRecord* r : inserts) InsertEventRecord(file.get(), &head, r);
    if (run && !EndEventInserts(file.get(), &head)) __builtin_trap();
    file.reset();
    std::string bytes;
    if (FILE* in = std::fopen(kind == kEventSetCustom ? "user/events/FCE.bin" : "user/events/F.bin", "rb")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, got);
        std::fclose(in);
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FreshWorkFolder();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    PutFile("user/events/F.bin", bytes);
    PutFile("user/events/FCE.bin", bytes);
    static const LocalClockTime now = {2023, 3, 10, 12, 0, 0};
    SetLocalClockForTest(&now);
    // A driver's run in memory leaves the bytes that inserts in the file leave.
    const std::string inPlace = InsertFixedEvents(kEventSetAlmanac, false);
    PutFile("user/events/F.bin", bytes);
    if (InsertFixedEvents(kEventSetAlmanac, true) != inPlace) __builtin_trap();
    PutFile("user/events/F.bin", bytes);
    Run(kEventSetAlmanac);
    Run(kEventSetCustom);
    ObjectPair* pairs = nullptr;
    const int32_t count = CollectEventUserObjects(&pairs);
    for (int32_t i = 1; i < count; ++i)
        if (CompareObjectPairs(&pairs[i - 1], &pairs[i]) > 0) __builtin_trap();
    std::free(pairs);
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    EventHeadFixture head;
    head.count = 3;
    head.site = SiteF();
    head.start = 2460000.5;
    head.period = 1;
    head.bodies = {{2, 3}, {2, 5}};
    head.bodyCount = 2;
    auto event = [](uint8_t type, double time, int32_t subEvents, uint8_t marked) {
        EventRecordFixture r;
        r.type = type;
        r.body1Type = 2;
        r.body1Id = 3;
        r.body2Type = type == kEventAlmanac ? 0 : 2;
        r.body2Id = 5;
        r.time = time;
        r.subEventCount = subEvents;
        for (int32_t k = 0; k < std::min(subEvents, kMaxSubEvents); ++k)
            r.subEvents.push_back({k + 1, time + k * 0.01, 0.01, 0.5, 0.3, 0x0102, marked});
        return r;
    };
    const std::vector<EventRecordFixture> records = {event(kEventAlmanac, 2459990.5, 1, 0),
                                                     event(kEventConjunction, 2460000.5, 2, 1),
                                                     event(kEventGalilean, 2460010.5, 9, 1)};
    std::vector<FuzzSeed> seeds;
    auto add = [&](const char* name, const EventHeadFixture& h, const std::vector<EventRecordFixture>& r,
                   std::size_t cut = std::string::npos) {
        seeds.push_back({name, EventFileBytes(h, r).substr(0, cut)});
    };
    add("events", head, records);
    EventHeadFixture custom = head;
    custom.kind = kEventSetCustom;
    add("custom", custom, records);
    // Sets of user objects, listed and as a pair.
    EventHeadFixture users = custom;
    users.bodies = {{12, 4}, {2, 10}, {18, 2}, {13, 7}};
    users.bodyCount = 4;
    users.body1Type = 14;
    users.body1Id = 3;
    add("user-objects", users, records);
    EventHeadFixture userPair = users;
    userPair.kind = kEventSetPair;
    add("user-pair", userPair, records);
    // The damaged variants the writer makes.
    EventHeadFixture negative = head;
    negative.count = -4;
    add("negative-count", negative, records);
    EventHeadFixture beyond = head;
    beyond.count = 1000000;
    beyond.bodyCount = 500;
    add("count-beyond", beyond, records);
    std::vector<EventRecordFixture> bad = records;
    bad[1].subEventCount = 40;
    bad[2].time = NAN;
    add("bad-records", head, bad);
    EventHeadFixture unnamed = head;
    unnamed.site.name = std::string(40, 'F');
    add("long-site", unnamed, records);
    add("cut", head, records, static_cast<std::size_t>(kEventHeadSize + kEventRecordSize + 100));
    return seeds;
}
