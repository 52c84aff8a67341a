#include "config/read/Directive.hpp"

namespace orb::config
{

namespace
{

// None until the loader is linked in, which installs it as the program starts: a program
// that reads no file through the loader has no directive to follow.
DirectiveReader installed = nullptr;

} // namespace

void installDirectiveReader(DirectiveReader reader)
{
  installed = reader;
}

text::Read readDirective(std::string_view code, std::size_t &pos, SmallConf &node, SmallConf &root,
                         SkipFunction skip, Family family, bool recognizeOnly, const char *file,
                         bool asElement)
{
  if (installed == nullptr)
    return text::kAbsent;
  return installed(code, pos, node, root, skip, family, recognizeOnly, file, asElement);
}

} // namespace orb::config
