// The fixture writers put each field at its offset, little-endian: their
// bytes against hand-written listings.
#include "tests/fixtures/catalog_tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using ferrimo::test::BuildLandoltTable;
using ferrimo::test::BuildPlaceGroups;
using ferrimo::test::BuildPlaces;
using ferrimo::test::PhotometryFixture;

// Walking the text as unsigned char matters: a negative char would be widened and print as
// FFFFFFFE, not FE.
std::string Hex(const std::string& bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X", c);
        out += b;
    }
    return out;
}

TEST(CatalogFixtures, PlaceRecordBytes) {
    EXPECT_EQ(Hex(BuildPlaceGroups({{3, 5, -2, "Ohio"}})),
              "030500FEFF"
              "4F68696F" +
                  std::string(29 * 2, '0'));
    // Three signed 16-bit fields, one byte and a name padded with zeros to 33 bytes. For example,
    // -7750 is 0xE1BA, stored as BA E1. The '%' in the name is kept as it stands.
    EXPECT_EQ(Hex(BuildPlaces({{-7750, 4050, -50, 1, "Town%ST"}})),
              "BAE1"
              "D20F"
              "CEFF"
              "01"
              "546F776E255354" +
                  std::string(26 * 2, '0'));
}

// The values are 16-bit and the errors 32-bit, so -30001 takes two bytes, CF 8A, while 10 takes
// four. The 12-character text fills its field with no terminator.
TEST(CatalogFixtures, LandoltRecordBytes) {
    PhotometryFixture r;
    r.ra = 0x01020304;
    r.dec = -2;
    r.values = {1, 2, 3, 4, 5, -30001};
    r.errors = {10, 20, 30, 40, 50, 60};
    r.flags = 7;
    r.code = 9;
    r.text = "ABCDEFGHIJKL";
    r.starNumber = 0x0A0B0C0D;
    EXPECT_EQ(Hex(BuildLandoltTable({r})),
              "04030201"
              "FEFFFFFF"
              "01000200030004000500CF8A"
              "0A000000"
              "14000000"
              "1E000000"
              "28000000"
              "32000000"
              "3C000000"
              "07"
              "09"
              "4142434445464748494A4B4C"
              "0D0C0B0A");
}

}  // namespace
