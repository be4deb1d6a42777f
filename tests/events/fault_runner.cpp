// The store fault-table runner, built into this test executable as well: the
// event files are run through the same table as the stores.
#include "tests/stores/fault_table.cpp"
