// The store fault-table runner, built into this test executable as well: the supplemental stores run through the same table as the user stores.
#include "tests/stores/fault_table.cpp"
