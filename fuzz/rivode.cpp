// Feeds arbitrary bytes to the Rivode reader, then reads every node it built so that
// references are looked up too. Directives may only open files of a scratch folder.
#include "ReaderHarness.hpp"
#include "config/read/RivodeReader.hpp"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  orb::fuzz::makeScratch();
  // Rivode's own directives: an include that includes, and a text block read from a file.
  orb::fuzz::put("b.dab", "@include \"a.dab\" w = s.y");
  orb::fuzz::put("t.txt", "text $(x) END] more");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  return orb::fuzz::readOne(orb::config::readRivode, "fuzz.dab", data, size);
}
