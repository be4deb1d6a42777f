/*
 * Checks that text copied into a fixed-size char field is cut to fit and zero-filled, and that
 * reading a full one stops at its end.
 */
#include "files/fields.h"

#include <gtest/gtest.h>

namespace {

TEST(Records, CopyToFieldBoundsAndPads) {
    char field[6];
    std::memset(field, 'x', sizeof field);
    ferrimo::CopyToField(field, "abcdefgh");
    EXPECT_STREQ(field, "abcde");
    ferrimo::CopyToField(field, "ab");
    // Unpadded, the "de" of "abcde" would remain.
    EXPECT_EQ(std::string(field, sizeof field), std::string("ab\0\0\0\0", 6));
    ferrimo::CopyToField(field, 0, "zz");  // size 0 writes nothing
    EXPECT_STREQ(field, "ab");
}

TEST(Records, FieldLengthStopsAtFieldEnd) {
    char field[4] = {'a', 'b', 'c', 'd'};  // no NUL
    EXPECT_EQ(ferrimo::FieldLength(field), 4u);
    EXPECT_EQ(ferrimo::FieldText(field), "abcd");
}

}  // namespace
