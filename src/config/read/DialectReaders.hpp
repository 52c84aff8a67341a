// Readers of the Lua, Lisp and XML dialects (formats 6, 9 and 5), and the XML forms that
// Rivode files embed. Each reads its own syntax into the same trees as the Rivode reader,
// values and expressions read by the Rivode value readers, directives wherever a value
// may stand. On a syntax error errno is 10001, a report names the file and line, and the
// nodes read so far stay in root.
#pragma once

#include <string_view>

#include "config/read/Cursor.hpp"
#include "config/tree/SmallConf.hpp"

namespace orb::config
{

// A Lua table literal: "{" fields "}"; lists are written "[" items "]".
bool readLua(std::string_view code, const char *file, SmallConf &root);

// Lisp lists: the whole text is the inside of a list.
bool readLisp(std::string_view code, const char *file, SmallConf &root);

// XML: an optional "<?xml" declaration, then content (markups, text, directives).
bool readXml(std::string_view code, const char *file, SmallConf &root);

// The Rivode forms, read on the Rivode reader's cursor (a syntax error throws through).
// readXmlSection: at "<xml>", the content up to "</xml>" into node. readXmlMarkup: at the
// name that follows a "<", one markup into node.
void readXmlSection(Cursor &cursor, SmallConf &node);
void readXmlMarkup(Cursor &cursor, SmallConf &node);

} // namespace orb::config
