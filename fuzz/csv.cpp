// Feeds arbitrary bytes to the CSV reader, then reads the nodes it built. Directives may
// only open files of a scratch folder.
#include "ReaderHarness.hpp"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  orb::fuzz::makeScratch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  return orb::fuzz::readOne(orb::config::readCsv, "fuzz.csv", data, size);
}
