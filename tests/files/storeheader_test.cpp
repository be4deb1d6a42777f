/*
 * Checks the 103-byte binary header of exchange files, and the three text lines that begin other
 * data files, by writing them and comparing exact bytes. A header is filled, stamped with a time
 * and written with its description; items follow, and the counters are then updated in place.
 * Tests that read back rely on this layout: version head at byte 0, kind at 5, title at 6 to 70,
 * five counters at 71 to 90, description length at 99, description and its NUL from 103. The last
 * test runs the writers through a fault table.
 */
#include "files/storeheader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "files/change/storefile.h"
#include "platform/kernel/fileio.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::ReadFileBytes;
using ferrimo::test::TempWorkDir;
using ferrimo::test::WriteFileBytes;

class StoreHeader : public ::testing::Test {
protected:
    // The clock and time zone bias that tests set live outside the fixture, so they are reset
    // first; otherwise a bias of -120 from one test would shift the stamps of the next.
    void SetUp() override { ResetKernelForTest(); }
    TempWorkDir dir;
};

// Copies the bytes because the offsets used (71, 87, 99) are not multiples of four, so reading
// through a cast pointer would be misaligned.
uint32_t U32At(const std::string& bytes, size_t offset) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

SYSTEMTIME Time(int y, int mo, int d, int h, int mi, int s) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(mo);
    st.wDay = static_cast<WORD>(d);
    st.wHour = static_cast<WORD>(h);
    st.wMinute = static_cast<WORD>(mi);
    st.wSecond = static_cast<WORD>(s);
    return st;
}

// Joins the two 32-bit halves into one count of 100-nanosecond ticks, so that a shift in minutes
// can be checked by plain arithmetic.
uint64_t FileTimeTicks(const SYSTEMTIME& st) {
    FILETIME ft;
    EXPECT_TRUE(SystemTimeToFileTime(&st, &ft));
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

uint64_t StampTicks(const StoreFileHeader& h) {
    FILETIME ft = h.created;
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

TEST(VersionHeadTest, AcceptanceRule) {
    struct Case {
        uint16_t magic;
        uint8_t major;
        uint8_t minor;
        char revision;
        int accepted;
    } cases[] = {
        {55555, 2, 0, 'f', 1}, {55555, 3, 7, 'g', 1}, {55555, 1, 9, 'f', 0},
        {55554, 2, 0, 'f', 0}, {55555, 255, 0, 0, 1},
    };
    // The magic must match exactly and the major version must be 2 or more. Minor version and
    // revision do not count: 3.7g passes and 1.9f fails.
    for (const Case& c : cases) {
        VersionHead head{c.magic, c.major, c.minor, c.revision};
        EXPECT_EQ(IsVersionHeadAccepted(&head), c.accepted) << int(c.major);
    }
    VersionHead head{};
    SetVersionHead(&head);
    // 55555 is 0xD903, stored low byte first as 03 D9. The literal is split before "f" because f
    // is a hex digit and would join the \x00 escape; the length 5 is given because the text holds
    // a NUL.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&head), 5), std::string("\x03\xD9\x02\x00"
                                                                                "f",
                                                                                5));
    EXPECT_EQ(IsVersionHeadAccepted(nullptr), 0);
}

TEST_F(StoreHeader, TextHeadLines) {
    FILE* f = PlatformFopen("rec.dat", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(WriteVersionHeadLines(f, 42, 7, 1), 1);
    std::fclose(f);
    EXPECT_EQ(ReadFileBytes("rec.dat"), "55555\nVER 2.0f\n42 7 1\n");

    // Read back, also from a file written with CRLF line ends.
    ASSERT_TRUE(WriteFileBytes("crlf.dat", "55555\r\nVER 3.1g\r\n-5 2 0\r\nnext\r\n"));
    // The first file is the writer's own output, the second has CRLF line ends, a newer version
    // (3.1g) and a negative number.
    for (const char* name : {"rec.dat", "crlf.dat"}) {
        f = PlatformFopen(name, "r");
        ASSERT_NE(f, nullptr);
        int a = 0, b = 0, c = 0;
        EXPECT_EQ(ReadVersionHeadLines(f, &a, &b, &c), 1) << name;
        if (std::string(name) == "crlf.dat") {
            EXPECT_EQ(a, -5);
            // The reader must take the whole third line with its line end, so that the caller's
            // next read starts at the data. The CR is gone as well, since the stream is opened in
            // text mode.
            char line[16];
            ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
            EXPECT_STREQ(line, "next\n");
        } else {
            // Checks the three values as one number: 42 * 100 + 7 * 10 + 1 = 4271.
            EXPECT_EQ(a * 100 + b * 10 + c, 4271);
        }
        std::fclose(f);
    }
    // Each text spoils one thing: the magic, the major version, the third number, the version
    // line.
    const char* bad[] = {"55554\nVER 2.0f\n1 2 3\n", "55555\nVER 1.0f\n1 2 3\n", "55555\nVER 2.0f\n1 2\n",
                         "55555\nVERSION\n1 2 3\n"};
    for (const char* text : bad) {
        ASSERT_TRUE(WriteFileBytes("bad.dat", text));
        f = PlatformFopen("bad.dat", "r");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(ReadVersionHeadLines(f, nullptr, nullptr, nullptr), 0) << text;
        std::fclose(f);
    }
}

TEST_F(StoreHeader, RoundTripsByteForByte) {
    StoreFileHeader header;
    FillStoreHeader(&header, kExchangeWebLinks, "My links", "Links of the spring galaxies");
    SYSTEMTIME when = Time(2026, 4, 5, 21, 30, 15);
    SetTimeZoneBiasForTest(-120);  // UTC+2
    StampStoreHeader(&header, &when);
    // The bias is the minutes added to local time to get UTC, so 21:30:15 is stamped as 19:30:15.
    // The ull suffix matters: 120 * 60 * 10000000 is 72000000000, too large for 32 bits.
    EXPECT_EQ(StampTicks(header), FileTimeTicks(when) - 120ull * 60 * 10000000);

    FILE* f = PlatformFopen("links.pkg", "w+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(WriteStoreHeader(f, &header, "Links of the spring galaxies"), 1);
    ASSERT_EQ(std::fwrite("ITEMS", 1, 5, f), 5u);
    // The stream stands after the items here, so the update has to find the header itself. The
    // file is open for reading and writing because the update does both.
    ASSERT_EQ(UpdateStoreHeaderCounts(f, &header, 1, 2, 3, 4, 0xFFFFFFFFu), 1);
    std::fclose(f);

    std::string bytes = ReadFileBytes("links.pkg");
    const std::string description = "Links of the spring galaxies";
    // 103 header bytes, 28 of description, its NUL and 5 of items make 137.
    ASSERT_EQ(bytes.size(), 103 + description.size() + 1 + 5);
    EXPECT_EQ(bytes.substr(0, 6), std::string("\x03\xD9\x02\x00"
                                              "f\x03",
                                              6));
    EXPECT_EQ(bytes.substr(6, 9), std::string("My links\0", 9));
    EXPECT_EQ(bytes.substr(14, 57), std::string(57, '\0'));  // title padding and byte 70
    EXPECT_EQ(U32At(bytes, 71), 1u);
    // Byte 87 is 71 + 4 * 4, the fifth counter; the largest 32-bit value must survive unchanged.
    EXPECT_EQ(U32At(bytes, 87), 0xFFFFFFFFu);
    EXPECT_EQ(U32At(bytes, 99), description.size());
    EXPECT_EQ(bytes.substr(103), description + '\0' + "ITEMS");

    f = PlatformFopen("links.pkg", "rb");
    ASSERT_NE(f, nullptr);
    StoreFileHeader back;
    char* text = nullptr;
    ASSERT_EQ(ReadStoreHeader(f, &back, &text), 1);
    EXPECT_EQ(std::ftell(f), static_cast<long>(103 + description.size() + 1));  // where the items begin
    std::fclose(f);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), description);
    // The description is handed over to the caller, who releases it with free.
    std::free(text);
    // The struct in memory has the same bytes as the file, so a change of field order, size or
    // padding changes the file format.
    EXPECT_EQ(std::memcmp(&back, bytes.data(), 103), 0);
    EXPECT_EQ(IsStoreHeaderAccepted(&back, kExchangeWebLinks), 1);
    EXPECT_EQ(IsStoreHeaderAccepted(&back, kExchangeImages), 0);
}

TEST_F(StoreHeader, TitleLimitAndEmptyDescription) {
    std::string title70(70, 'T');
    // Marks the last of the 64 characters that are kept. A full title has no NUL of its own, so
    // byte 70 ends it.
    title70[63] = 'e';
    StoreFileHeader header;
    FillStoreHeader(&header, kExchangeNotes, title70.c_str(), "");
    // The braces make a copy, because EXPECT_EQ binds references and the length lies at the
    // unaligned offset 99.
    EXPECT_EQ(uint32_t{header.descriptionLength}, 0u);
    FILE* f = PlatformFopen("n.pkg", "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(WriteStoreHeader(f, &header, ""), 1);
    std::fclose(f);
    std::string bytes = ReadFileBytes("n.pkg");
    ASSERT_EQ(bytes.size(), 104u);  // items would begin at 104
    EXPECT_EQ(bytes.substr(6, 64), title70.substr(0, 64));
    EXPECT_EQ(bytes[70], '\0');
    EXPECT_EQ(bytes[103], '\0');

    // A description shorter than the length in the header is padded, never over-read.
    header.descriptionLength = 6;
    f = PlatformFopen("p.pkg", "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(WriteStoreHeader(f, &header, "ab"), 1);
    std::fclose(f);
    // Length 6 gives "ab", four padding zeros and the closing NUL: 7 bytes.
    EXPECT_EQ(ReadFileBytes("p.pkg").substr(103), std::string("ab\0\0\0\0\0", 7));
    EXPECT_EQ(WriteStoreHeader(nullptr, &header, "ab"), 0);
    EXPECT_EQ(WriteStoreHeader(stdout, &header, nullptr), 0);
}

TEST_F(StoreHeader, StampWithoutTimeTakesTheClockAsLocal) {
    SYSTEMTIME now = Time(2026, 12, 18, 10, 0, 0);
    SetSystemTimeForTest(&now);
    SetTimeZoneBiasForTest(300);
    StoreFileHeader header;
    FillStoreHeader(&header, kExchangeObservingList, "L", "");
    StampStoreHeader(&header, nullptr);
    // The UTC clock reading is treated as local time: five hours later than the true instant.
    EXPECT_EQ(StampTicks(header), FileTimeTicks(now) + 300ull * 60 * 10000000);
    // 30 February cannot be converted. The header still holds the stamp from above, so a zero
    // shows that the old one is cleared.
    SYSTEMTIME invalid = Time(2026, 2, 30, 0, 0, 0);
    StampStoreHeader(&header, &invalid);
    EXPECT_EQ(StampTicks(header), 0u);
}

// Writes a header with the given head and description length, then extra bytes.
std::string HeaderBytes(uint16_t magic, uint8_t major, uint32_t length, const std::string& after) {
    StoreFileHeader h;
    FillStoreHeader(&h, kExchangeLogEntries, "t", "");
    h.head.magic = magic;
    h.head.majorVersion = major;
    h.descriptionLength = length;
    std::memset(h.title, 'x', sizeof h.title);  // no NUL in the title
    // With this byte nonzero too, the title has no end unless the reader sets one.
    h.titleEnd = 'y';
    return std::string(reinterpret_cast<const char*>(&h), sizeof h) + after;
}

TEST_F(StoreHeader, ReadRefusesBadInput) {
    // A description needs its length plus one byte for the NUL: length 4 with four bytes left
    // fails, whether or not the last is a NUL. For 0xFFFFFFFF that sum wraps to 0 in 32 bits, so
    // it must not pass as a request for nothing.
    struct Case {
        const char* name;
        std::string bytes;
        int withDescription;  // result when a description is asked for
        int headerOnly;       // result when it is not
    } cases[] = {
        {"good", HeaderBytes(55555, 2, 3, std::string("abc\0", 4)), 1, 1},
        {"short", HeaderBytes(55555, 2, 0, "").substr(0, 102), 0, 0},
        {"empty", "", 0, 0},
        {"magic", HeaderBytes(1234, 2, 0, std::string(1, '\0')), 0, 0},
        {"major 1", HeaderBytes(55555, 1, 0, std::string(1, '\0')), 0, 0},
        {"length past end", HeaderBytes(55555, 2, 4, std::string("abc\0", 4)), 0, 1},
        {"NUL missing", HeaderBytes(55555, 2, 4, "abcd"), 0, 1},
        {"huge length", HeaderBytes(55555, 2, 0xFFFFFFFFu, "abc"), 0, 1},
        {"wrapping length", HeaderBytes(55555, 2, 0xFFFFFFFFu, ""), 0, 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFileBytes("x.pkg", c.bytes));
        FILE* f = PlatformFopen("x.pkg", "rb");
        ASSERT_NE(f, nullptr);
        StoreFileHeader h;
        char* text = reinterpret_cast<char*>(&h);  // must be cleared on failure
        EXPECT_EQ(ReadStoreHeader(f, &h, &text), c.withDescription) << c.name;
        if (c.withDescription) {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, "abc");
            EXPECT_EQ(h.titleEnd, 0);  // the title ends within the header
            std::free(text);
        } else {
            EXPECT_EQ(text, nullptr) << c.name;
        }
        // The first read moved the stream. Without a description asked for, the length is not
        // checked, so files with a sound header and a bad description give 1.
        std::rewind(f);
        EXPECT_EQ(ReadStoreHeader(f, &h, nullptr), c.headerOnly) << c.name;
        std::fclose(f);
    }
}

TEST_F(StoreHeader, UpdateCountsTouchesOnlyTheCounters) {
    StoreFileHeader header;
    FillStoreHeader(&header, kExchangeImages, "Images", "desc");
    FILE* f = PlatformFopen("i.pkg", "w+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(WriteStoreHeader(f, &header, "desc"), 1);
    ASSERT_EQ(std::fwrite("payload", 1, 7, f), 7u);
    // The file is read through a second handle next, which sees only what has left this stream's
    // buffer.
    std::fflush(f);
    std::string before = ReadFileBytes("i.pkg");
    // Left unfilled on purpose: the update loads the header from the file into it, so title, stamp
    // and length keep their bytes.
    StoreFileHeader buffer;
    ASSERT_EQ(UpdateStoreHeaderCounts(f, &buffer, 10, 20, 30, 40, 50), 1);
    std::fclose(f);
    std::string after = ReadFileBytes("i.pkg");
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        if (i >= 71 && i <= 90) continue;
        EXPECT_EQ(after[i], before[i]) << i;
    }
    // Counter k lies at 71 + 4 * k; for k = 2 that is byte 79, holding 30.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(U32At(after, 71 + 4 * k), 10u * (k + 1));
    EXPECT_EQ(uint32_t{buffer.counter3}, 30u);

    // Fifty bytes cannot hold a header, so the update must fail before it writes anything.
    ASSERT_TRUE(WriteFileBytes("short.pkg", std::string(50, 'z')));
    f = PlatformFopen("short.pkg", "r+b");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(UpdateStoreHeaderCounts(f, &buffer, 1, 2, 3, 4, 5), 0);
    std::fclose(f);
    EXPECT_EQ(ReadFileBytes("short.pkg"), std::string(50, 'z'));
    EXPECT_EQ(UpdateStoreHeaderCounts(nullptr, &buffer, 1, 2, 3, 4, 5), 0);
}

// Every byte of the header writers goes through the store layer, so a write
// that fails anywhere leaves the file that was there byte for byte.
class StoreHeaderFaults : public ferrimo::test::StoreTest {};

TEST_F(StoreHeaderFaults, HeaderWritesLeaveTheOldFileOnAnyFailure) {
    using ferrimo::test::WholeFileState;
    // A new file written by one of the writers into a replacement of "x.pkg".
    auto replaceWith = [](std::function<int(FILE*)> write) {
        // The writer is captured by copy because the returned function runs after replaceWith has
        // ended.
        return [write] {
            StoreReplacement replacement;
            FILE* f = StoreBeginReplace(&replacement, "x.pkg");
            if (!f) return 0;
            // A failed writer must abort, or a half-written file could be committed over the old
            // one. Failure to begin, write or commit gives 0.
            if (!write(f)) {
                StoreAbortReplace(&replacement);
                return 0;
            }
            return StoreCommitReplace(&replacement);
        };
    };
    auto oldFile = [] { WriteFileBytes("x.pkg", std::string(300, 'o')); };
    auto headerFile = [] {
        StoreFileHeader header;
        FillStoreHeader(&header, kExchangeNotes, "Notes", "about");
        StoreStream f = StoreOpen("x.pkg", "w+b");
        WriteStoreHeader(f.get(), &header, "about");
        StoreWriteHere(f.get(), "entries", 7);
        StoreClose(f);
    };
    auto state = [] { return WholeFileState("x.pkg"); };
    ferrimo::test::RunFaultTable({
        {"exchange header", oldFile, replaceWith([](FILE* f) {
             StoreFileHeader header;
             FillStoreHeader(&header, kExchangeWebLinks, "Links", "of the spring galaxies");
             return WriteStoreHeader(f, &header, "of the spring galaxies");
         }),
         state, true},
        {"version head lines", oldFile, replaceWith([](FILE* f) { return WriteVersionHeadLines(f, 42, 7, 1); }), state,
         true},
        {"counter update", headerFile,
         [] {
             // Works in place on the existing file, unlike the rows above, so its setup writes a
             // real header with entries behind it.
             StoreStream f = StoreOpen("x.pkg", "r+b");
             if (!f) return 0;
             StoreFileHeader buffer;
             const int result = UpdateStoreHeaderCounts(f.get(), &buffer, 1, 2, 3, 4, 5);
             f.reset();
             return result;
         },
         state, true},
    });
}

}  // namespace
