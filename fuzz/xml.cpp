// Feeds arbitrary bytes to the XML reader, or to the Rivode reader for its "<xml>" sections
// and "<" elements (chosen by the first byte), then reads every node it built. Directives
// may only open files of a scratch folder.
#include "ReaderHarness.hpp"
#include "config/read/RivodeReader.hpp"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  orb::fuzz::makeScratch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  if (size == 0)
    return 0;
  if (data[0] & 1)
    return orb::fuzz::readOne(orb::config::readRivode, "fuzz.dab", data + 1, size - 1);
  return orb::fuzz::readOne(orb::config::readXml, "fuzz.xml", data + 1, size - 1);
}
