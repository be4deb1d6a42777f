// "single.bin" is written through the store layer's replacement, so it keeps
// the replacement's promise under every write-side fault.
#include "catalogs/places.h"

#include <gtest/gtest.h>

#include "tests/fixtures/fault_table.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::RunFaultTable;
using ferrimo::test::StoreOpCase;
using ferrimo::test::StoreTest;
using ferrimo::test::WholeFileState;

class SingleStarFaults : public StoreTest {};

TEST_F(SingleStarFaults, FailedWriteKeepsThePreviousFile) {
    auto previous = [] { ASSERT_EQ(WriteSingleStar("Old star", 1.0, 0.5, 4.0), 1); };
    auto none = [] {};
    auto state = [] { return WholeFileState("single.bin"); };
    std::vector<StoreOpCase> cases = {
        {"replace", previous, [] { return WriteSingleStar("New star", 2.0, -0.5, 6.0); }, state, true},
        {"create", none, [] { return WriteSingleStar("New star", 2.0, -0.5, 6.0); }, state, true},
    };
    RunFaultTable(cases);
}

}  // namespace
