// Runs store operations under the storefile fault hook: for every write-side
// call k of an operation, in single and crash mode, the operation must either
// report success with the new state in place or report failure with the old
// state byte for byte. After a crash the result is never seen, so there the
// new state after a reported failure is accepted as well.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace ferrimo::test {

struct StoreOpCase {
    std::string name;
    std::function<void()> setup;         // writes the fixture files into the empty working folder
    std::function<int()> run;            // opens, operates, closes; 1 success, 0 failure
    std::function<std::string()> state;  // what must stay byte-identical on failure
    bool crashSafe = false;              // the same must hold in crash mode
};

void RunFaultTable(const std::vector<StoreOpCase>& cases);

// The header (headerSize bytes) and the counted records of a store file, with
// the count read as u16 or i16 at countOffset; "<missing>" for no file.
std::string CountedState(const std::string& path, std::size_t headerSize, std::size_t countOffset,
                         bool signedCount, std::size_t recordSize);
// The whole file, "<folder>" or "<missing>".
std::string WholeFileState(const std::string& path);

}  // namespace ferrimo::test
