// Changing one value of a data file as its author wrote it: the bytes of the value are
// replaced and every other byte stays, comments, blank lines, indentation and the spelling of
// other numbers included. Rivode, INI and JSON files; the other formats have no edits (their
// values have no one place to stand in: a CSV cell is a position, a Lisp or XML value has
// forms this cannot tell apart from its neighbours without a writer of its own).
#pragma once

#include <optional>
#include <string>

namespace orb::config
{

struct EditOutcome
{
  bool ok = false;
  std::string error; // what went wrong, for a person, when not ok
};

// Sets the value at path (a missing field is added at the end of its scope, a missing scope
// at the end of the file), or deletes the field at path when value is empty. The new text
// is written to a temporary file in the file's own folder, read back, and only when every
// other path reads as before and the path as asked does it replace the file (a rename, so
// the file is either the old one or the new one, never half of each).
EditOutcome editFile(const std::string &file, const std::string &path,
                     const std::optional<std::string> &value);

// Whether a file of that format can be edited in place.
bool editableFormat(int format);

} // namespace orb::config
