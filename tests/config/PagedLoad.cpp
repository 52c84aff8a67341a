// A loaded file is read in pages that the reader gives back behind it. A reader that looked
// at a page given back would fault, and a line counted over one would be wrong: so each
// format that gives pages back reads large generated texts (long strings, deep nesting,
// comments, line breaks of every kind, errors near the end) from a file, giving pages back at
// every record, into the same tree, with the same lines and the same error reports, as the
// same text read from memory, where nothing is given back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <string>

#include "config/eval/Expression.hpp"
#include "config/read/DialectReaders.hpp"
#include "config/read/FormatReaders.hpp"
#include "config/read/RivodeReader.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/SmallConf.hpp"
#include "config/configuration.h"
#include "base/file.h"
#include "ScratchDir.hpp"

using orb::config::processState;
using orb::config::SmallConf;

namespace
{

// A deterministic generator, so that a failure shows the same text again.
struct Random
{
  // Fixed seed: every Random starts from the same state, so each row regenerates the same text.
  unsigned long state = 2026;
  unsigned next(unsigned bound)
  {
    // One linear congruential step, wrapping modulo the width of unsigned long; the high bits are
    // used because the low bits of such a step repeat with short periods.
    state = state * 6364136223846793005ul + 1442695040888963407ul;
    // bound must not be zero; the result lies in [0, bound).
    return static_cast<unsigned>((state >> 33) % bound);
  }
  std::string word(unsigned longest)
  {
    std::string out;
    // Between 1 and longest letters.
    for (unsigned n = 1 + next(longest); n > 0; --n)
      out += static_cast<char>('a' + next(26));
    return out;
  }
  // LF, CR LF or a lone CR.
  const char *lineBreak() { return next(8) == 0 ? "\r\n" : next(16) == 0 ? "\r" : "\n"; }
  // Whether a value at this depth holds others: ever less likely deeper, so that the
  // values stay small; the deep ones are written apart.
  bool nests(unsigned depth) { return next(depth + 2) == 0; }
};

// Each generator appends until its text reaches at least 3 MiB.
constexpr std::size_t kTextBytes = 3 * 1024 * 1024;

// The generators take the folder of the files their directives load (with its "/").
std::string iniText(Random &random, const std::string &parts)
{
  std::string text = "# generated\n";
  for (unsigned section = 0; text.size() < kTextBytes; ++section)
  {
    // Every fifth section (s4, s9 and so on) gets a dotted name such as group.s4.
    text += section % 5 == 4 ? "[group.s" + std::to_string(section) + "]"
                             : "[s" + std::to_string(section) + "]";
    text += random.lineBreak();
    for (unsigned key = random.next(40); key > 0; --key)
    {
      // The section is found again after the file is read in.
      if (random.next(400) == 0)
        text += "@include \"" + parts + "part.ini\"" + random.lineBreak();
      text += "k" + std::to_string(key) + " = ";
      // The @insert line ends with its own LF and skips the random line break added after the
      // other values.
      if (random.next(400) == 0)
      {
        text += "@insert \"" + parts + "part.json\"\n";
        continue;
      }
      switch (random.next(6))
      {
      case 0:
        text += std::to_string(random.next(100000));
        break;
      case 1:
        text += "\"" + random.word(3000) + "\\n" + random.word(20) + "\"";
        break;
      case 2:
        text += "1, " + random.word(8) + ", 3.25";
        break;
      case 3:
        text += "$ " + std::to_string(random.next(50)) + " * 2 + 1";
        break;
      case 4:
        text += random.word(12) + " # a comment after the value";
        break;
      default:
        // A block comment opens on the value's line and closes two breaks later around up to 2000
        // letters, so line counting must pass through it.
        text += "\"x\" #/ a comment" + std::string(random.lineBreak()) + random.word(2000) +
                random.lineBreak() + "over lines /#";
        break;
      }
      text += random.lineBreak();
    }
  }
  return text;
}

std::string jsonValue(Random &random, unsigned depth)
{
  // Picks 0 and 1 make an object and 2 and 3 an array, only when nests allows it; 4 to 7 are
  // scalars.
  const unsigned pick = random.nests(depth) ? random.next(4) : 4 + random.next(4);
  if (pick < 2)
  {
    std::string out = "{";
    for (unsigned n = random.next(12); n > 0; --n)
    {
      // Before the name: after a value, the expression reader would take "/" for itself.
      out += random.next(4) == 0 ? "// note\n" : random.next(8) == 0 ? "/* a\r\nb */" : "\n";
      out += "\"f" + std::to_string(n) + "\": " + jsonValue(random, depth + 1);
      // n counts down to 1, so the last member has no comma after it.
      out += n > 1 ? "," : "";
    }
    return out + "}";
  }
  if (pick < 4)
  {
    std::string out = "[";
    for (unsigned n = random.next(12); n > 0; --n)
      out += jsonValue(random, depth + 1) + (n > 1 ? ",\n" : "\n");
    return out + "]";
  }
  switch (pick)
  {
  case 4:
    return "\"" + random.word(4000) + "\\u00e9\\n\\\"" + random.word(10) + "\"";
  case 5:
    // A number up to 2^31 - 1, written with a fraction and an exponent.
    return std::to_string(random.next(1u << 31)) + ".5e3";
  case 6:
    return random.next(2) ? "true" : "null";
  default:
    return "1 + " + std::to_string(random.next(100));
  }
}

std::string jsonText(Random &random, const std::string &parts)
{
  // Two hundred nested arrays under "deep", written separately because nests would almost never
  // reach that depth.
  std::string text = "{\n\"deep\": ";
  for (int n = 0; n < 200; ++n)
    text += "[\n";
  text += "0";
  for (int n = 0; n < 200; ++n)
    text += "]";
  for (unsigned field = 0; text.size() < kTextBytes; ++field)
    text += ",\n\"m" + std::to_string(field) + "\": " +
            (random.next(400) == 0 ? "@insert \"" + parts + "part.json\"" : jsonValue(random, 0));
  return text + "\n}\n";
}

std::string luaValue(Random &random, unsigned depth)
{
  switch (random.nests(depth) ? random.next(2) : 2 + random.next(3))
  {
  case 0:
  {
    std::string out = "{";
    for (unsigned n = random.next(10); n > 0; --n)
      out += (random.next(2) ? "f" + std::to_string(n) : "[\"q" + std::to_string(n) + "\"]") +
             " = " + luaValue(random, depth + 1) + (n > 1 ? ",\n" : "\n");
    return out + "}";
  }
  case 1:
  {
    std::string out = "[";
    for (unsigned n = random.next(10); n > 0; --n)
      out += luaValue(random, depth + 1) + (n > 1 ? ", -- item\n" : "\n");
    return out + "]";
  }
  case 2:
    // A long word followed by Lua's decimal, \z whitespace-skipping and hexadecimal escapes.
    return "'" + random.word(3000) + "\\65\\n\\z   \\x41'";
  case 3:
    // A level-2 long comment that spans a random line break.
    return std::to_string(random.next(100000)) + " --[==[ long" + random.lineBreak() +
           random.word(1000) + " ]==]";
  default:
    return std::to_string(random.next(100)) + " * 3";
  }
}

std::string luaText(Random &random, const std::string &)
{
  std::string text = "{\ndeep = ";
  for (int n = 0; n < 100; ++n)
    text += "{ f = [\n";
  text += "0";
  for (int n = 0; n < 100; ++n)
    text += "] }";
  text += ",\n";
  for (unsigned field = 0; text.size() < kTextBytes; ++field)
    text += "m" + std::to_string(field) + " = " + luaValue(random, 0) + ",\n";
  return text + "last = 1\n}\n";
}

std::string csvText(Random &random, const std::string &)
{
  std::string text;
  while (text.size() < kTextBytes)
  {
    // Zero to 29 cells, so a row may be only a line break; two cells in three are numbers.
    for (unsigned cell = random.next(30); cell > 0; --cell)
      text += (random.next(3) ? std::to_string(random.next(1000)) : random.word(300)) +
              (cell > 1 ? ";" : "");
    text += random.lineBreak();
  }
  return text;
}

std::string lispValue(Random &random, unsigned depth)
{
  if (random.nests(depth))
  {
    std::string out = "(";
    for (unsigned n = random.next(10); n > 0; --n)
      out += lispValue(random, depth + 1) + (random.next(4) ? " " : random.lineBreak());
    return out + ")";
  }
  return random.next(2) ? "\"" + random.word(2000) + "\"" : std::to_string(random.next(1000));
}

std::string lispText(Random &random, const std::string &)
{
  // Two hundred nested lists around one atom, deeper than the generated values go.
  std::string text = std::string(200, '(') + "0" + std::string(200, ')') + "\n";
  while (text.size() < kTextBytes)
    text += lispValue(random, 0) + "; note\n";
  return text;
}

std::string rivodeScope(Random &random, unsigned depth)
{
  std::string out;
  for (unsigned n = 1 + random.next(12); n > 0; --n)
  {
    const std::string name = "f" + std::to_string(n);
    switch (random.nests(depth) ? random.next(2) : 2 + random.next(4))
    {
    case 0:
      // A nested scope named after the field, opened with a random line break.
      out += "[" + name + random.lineBreak() + rivodeScope(random, depth + 1) + "]";
      break;
    case 1:
      out += "{" + name + " 1, \"" + random.word(50) + "\", 2.5}";
      break;
    case 2:
      out += name + " = \"" + random.word(3000) + "\\n\"";
      break;
    case 3:
      out += name + " = " + std::to_string(random.next(1000)) + " ' a comment";
      break;
    case 4:
      // A block comment spanning a line break, followed on its closing line by an assignment with
      // an expression.
      out += "[* a" + std::string(random.lineBreak()) + random.word(1000) + " *] " + name +
             " = 2 * " + std::to_string(random.next(100));
      break;
    default:
      out += name + " = w" + random.word(10) + ", " + std::to_string(random.next(9));
      break;
    }
    out += random.lineBreak();
  }
  return out;
}

std::string rivodeText(Random &random, const std::string &)
{
  std::string text;
  for (int n = 0; n < 200; ++n)
    text += "[deep" + std::to_string(n) + "\n";
  // Scopes deep0 to deep199, one per line, all closed by a single line of 200 brackets.
  text += "x = 0\n" + std::string(200, ']') + "\n";
  for (unsigned field = 0; text.size() < kTextBytes; ++field)
    text += "[m" + std::to_string(field) + "\n" + rivodeScope(random, 0) + "]\n";
  return text;
}

// Same names, kinds, values, expressions and lines (of nodes and expressions), all the way
// down.
void expectSameTree(const SmallConf &a, const SmallConf &b, const std::string &where)
{
  EXPECT_EQ(a.kind, b.kind) << where;
  EXPECT_EQ(a.value_type, b.value_type) << where;
  EXPECT_EQ(a.has_value, b.has_value) << where;
  EXPECT_EQ(a.value_text.view(), b.value_text.view()) << where;
  // ASSERT returns from this call only, so a mismatch stops the descent into one subtree while the
  // sibling subtrees are still checked.
  ASSERT_EQ(a.expression() != nullptr, b.expression() != nullptr) << where;
  if (a.expression() != nullptr)
  {
    EXPECT_EQ(a.expression()->line, b.expression()->line) << where;
  }
  EXPECT_EQ(a.line, b.line) << where;
  // The memory read is given the same file name, so the origins must match too.
  EXPECT_EQ(a.origin, b.origin) << where;
  ASSERT_EQ(a.children().size(), b.children().size()) << where;
  for (const SmallConf *child : a.children())
  {
    // Children are matched by name, and elements by position.
    const SmallConf *other = b.children().find(child->name);
    ASSERT_NE(other, nullptr) << where << "." << child->name.view();
    expectSameTree(*child, *other, where + "." + child->name.str());
  }
  ASSERT_EQ(a.elements().size(), b.elements().size()) << where;
  for (std::size_t i = 0; i < a.elements().size(); ++i)
    expectSameTree(*a.elements()[i], *b.elements()[i], where + "[" + std::to_string(i) + "]");
}

// The report with the addresses of the nodes, which differ from one read to the other, left out.
std::string withoutAddresses(const std::string &report)
{
  // Keeps "0x" and drops the hex digits after it: "at 0x55d0 done" becomes "at 0x done".
  std::string out;
  for (std::size_t k = 0; k < report.size(); ++k)
  {
    out += report[k];
    if (report.compare(k, 2, "0x") == 0)
    {
      out += 'x';
      for (k += 2; k < report.size() && std::isxdigit(static_cast<unsigned char>(report[k])); ++k)
        ;
      // Steps back one byte so the loop's own increment lands on, and copies, the first byte after
      // the digits.
      --k;
    }
  }
  return out;
}

using Reader = bool (*)(std::string_view code, const char *file, SmallConf &root);

struct Case
{
  const char *name;
  int format;
  // Reads the text from memory, given the file name to record; format is what
  // bunny_load_configuration takes for the same file.
  Reader read;
  std::function<std::string(Random &, const std::string &)> generate;
  // Inserted, when there is one, after the last record start that lies 1 KB or more before
  // the end: where anchor ends, less back bytes.
  std::string fault;
  std::string anchor;
  std::size_t back;
  // An error makes the read fail.
  bool fails;
};

class PagedLoad : public orb::config::testing::ScratchDir
{
 protected:
  void SetUp() override
  {
    ScratchDir::SetUp();
    // Each capture sends standard error into this temporary file; savedError holds the original
    // descriptor so it can be put back.
    output = std::tmpfile();
    ASSERT_NE(output, nullptr);
    savedError = dup(STDERR_FILENO);
    ASSERT_GE(savedError, 0);
  }
  void TearDown() override
  {
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    std::fclose(output);
    ScratchDir::TearDown();
  }

  // What the read wrote on standard error and on the log and error channels, all sent to one
  // file.
  std::string captured(const std::function<void()> &read)
  {
    // Flushing first keeps output buffered before the read out of this capture, and the file is
    // emptied for each capture.
    std::fflush(stderr);
    std::rewind(output);
    EXPECT_EQ(ftruncate(fileno(output), 0), 0);
    dup2(fileno(output), STDERR_FILENO);
    // The error and log channels go to descriptor 2, which now names the temporary file.
    bunny_set_error_descriptor(STDERR_FILENO);
    bunny_set_log_descriptor(STDERR_FILENO);
    read();
    // Flushing again before standard error is restored puts everything the read printed into the
    // file.
    std::fflush(stderr);
    bunny_set_error_descriptor(-1);
    bunny_set_log_descriptor(-1);
    dup2(savedError, STDERR_FILENO);
    std::string text;
    std::rewind(output);
    for (int c; (c = std::fgetc(output)) != EOF;)
      text += static_cast<char>(c);
    return text;
  }

  std::FILE *output = nullptr;
  int savedError = -1;
};

TEST_F(PagedLoad, ReadsWhatMemoryReadsWhileGivingPagesBack)
{
  // For json-comma the anchor is a comma, a line break and the start of a member name; ending the
  // anchor and stepping back 2 bytes puts the fault right after the line break, before the name.
  // With back 0, as in csv-cell, the fault goes right after the anchor's line break.
  const Case cases[] = {
      {"ini", BC_INI, orb::config::readIni, iniText, "", "", 0, false},
      {"ini-name", BC_INI, orb::config::readIni, iniText, "no equals sign here\n", "\n[s", 2,
       true},
      {"ini-escape", BC_INI, orb::config::readIni, iniText, "bad = \"a \\q b\"\n", "\n[s", 2,
       true},
      {"json", BC_JSON, orb::config::readJson, jsonText, "", "", 0, false},
      {"json-comma", BC_JSON, orb::config::readJson, jsonText, "\"x\" ", ",\n\"m", 2, true},
      {"json-escape", BC_JSON, orb::config::readJson, jsonText, "\"a\\qb\": 1,\n", ",\n\"m", 2,
       true},
      {"lua", BC_LUA, orb::config::readLua, luaText, "", "", 0, false},
      {"lua-string", BC_LUA, orb::config::readLua, luaText, "x = 'never\nclosed',\n", ",\nm", 1,
       true},
      {"csv", BC_CSV, orb::config::readCsv, csvText, "", "", 0, false},
      {"csv-cell", BC_CSV, orb::config::readCsv, csvText, "1;\"never closed\n", "\n", 0, true},
      {"rivode", BC_DABSIC, orb::config::readRivode, rivodeText, "", "", 0, false},
      {"rivode-scope", BC_DABSIC, orb::config::readRivode, rivodeText, "x = ]\n", "\n[m", 2, true},
      {"rivode-escape", BC_DABSIC, orb::config::readRivode, rivodeText, "y = \"\\q\"\n", "\n[m",
       2, true},
      {"lisp", BC_LISP, orb::config::readLisp, lispText, "", "", 0, false},
      {"lisp-string", BC_LISP, orb::config::readLisp, lispText, "(a \"never closed\n",
       "; note\n", 0, true},
  };
  const std::string parts = (dir / "parts").string() + "/";
  // The ini and json generators point their @include and @insert directives at these two files.
  write("parts/part.ini", "inner = 1\n[t]\nv = 2\n");
  write("parts/part.json", "{\"hp\": 40, \"list\": [1, \"two\"]}");
  for (const Case &row : cases)
  {
    SCOPED_TRACE(row.name);
    // A fresh generator for each row, so rows of one format get the same text before the fault is
    // added.
    Random random;
    std::string text = row.generate(random, parts);
    if (!row.fault.empty())
    {
      // Finds the last anchor that starts at least 1024 bytes before the end; it must lie in the
      // second half, so the fault comes after much of the file has been given back.
      const std::size_t at = text.rfind(row.anchor, text.size() - 1024);
      ASSERT_NE(at, std::string::npos);
      ASSERT_GT(at, text.size() / 2);
      text.insert(at + row.anchor.size() - row.back, row.fault);
    }
    const std::string file = write(std::string("paged.") + row.name, text);

    SmallConf fromMemory;
    bool memoryRead = false;
    const std::string memoryReport =
        captured([&] { memoryRead = row.read(text, file.c_str(), fromMemory); });

    // releasedBytes starts at zero, so the check after the load counts this load alone.
    processState().releaseStep = 1;
    processState().releasedBytes = 0;
    t_bunny_configuration *fromFile = nullptr;
    const std::string fileReport = captured(
        [&] { fromFile = bunny_load_configuration(row.format, file.c_str(), nullptr, ""); });
    // More than half the text must actually have been given back, or the comparison would show
    // nothing about paging.
    EXPECT_GT(processState().releasedBytes, text.size() / 2);

    EXPECT_EQ(memoryRead, !row.fails) << memoryReport;
    EXPECT_EQ(fromFile != nullptr, !row.fails);
    // The reader's reports, the start of the text in its last line, then the load's own.
    const std::string reader = withoutAddresses(memoryReport);
    const std::string loader = withoutAddresses(fileReport);
    // The load's output repeats the reader's reports, with addresses masked, and adds exactly one
    // line of its own after them.
    EXPECT_TRUE(loader.starts_with(reader)) << loader.substr(0, 2000);
    if (loader.starts_with(reader))
    {
      EXPECT_EQ(std::count(loader.begin() + static_cast<long>(reader.size()), loader.end(), '\n'),
                1)
          << loader.substr(reader.size());
    }
    // Every row, failing or not, must make the reader report something; a successful read's report
    // holds the first five bytes of the text.
    EXPECT_FALSE(reader.empty());
    if (!row.fails)
    {
      EXPECT_NE(reader.find(text.substr(0, 5)), std::string::npos) << reader;
    }
    // The trees are compared only when both reads produced one.
    if (fromFile != nullptr && memoryRead)
      expectSameTree(fromMemory, *static_cast<SmallConf *>(fromFile), "");
    bunny_delete_configuration(fromFile);
  }
}

} // namespace
