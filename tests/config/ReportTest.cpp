// Report lines: layouts, channels, the label filter and the error texts.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "config/tree/ProcessState.hpp"
#include "config/tree/Report.hpp"
#include "config/tree/SmallConf.hpp"
#include "config/configuration.h"
#include "base/log.h"

namespace
{

// Points both channels at a pipe and gives back what was written.
class Report : public ::testing::Test
{
 protected:
  // Process state is reset so that channels, modes and filters left by an earlier test do not leak
  // in. The pipe is non-blocking so that written() returns once it is drained instead of waiting.
  void SetUp() override
  {
    orb::config::resetProcessState();
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  }
  void TearDown() override
  {
    // The reset runs again so the next test does not start from this test's settings.
    orb::config::resetProcessState();
    close(fds[0]);
    close(fds[1]);
  }
  void open(bool log, bool error)
  {
    // -1 closes a channel. Both channels may share the pipe's write end.
    bunny_set_log_descriptor(log ? fds[1] : -1);
    bunny_set_error_descriptor(error ? fds[1] : -1);
  }
  std::string written()
  {
    std::string text;
    char buffer[4096];
    ssize_t got;
    // Reading stops when read returns 0 or -1, which an empty non-blocking pipe does. Calling
    // written() and ignoring the result drops earlier lines.
    while ((got = read(fds[0], buffer, sizeof(buffer))) > 0)
      text.append(buffer, static_cast<std::size_t>(got));
    return text;
  }
  int fds[2] = {-1, -1};
};

TEST_F(Report, ShortLayouts)
{
  open(true, true);
  bunny_configuration_get_nbr_case(nullptr);
  EXPECT_EQ(written(), "(nil) -> 0.\n");
  t_bunny_configuration *node = bunny_new_configuration();
  // This drops whatever creating the node wrote, so the next check sees only the lookup's line.
  written();
  EXPECT_EQ(bunny_configuration_get_child(node, "x"), nullptr);
  char expected[128];
  std::snprintf(expected, sizeof(expected),
                "Cannot find requested element - %p conf, x child -> (nil).\n", node);
  EXPECT_EQ(written(), expected);
  bunny_delete_configuration(node);
}

// A complete line: an 8-column word, bracketed fields, and what follows the last one.
struct Complete
{
  std::string word;
  std::vector<std::string> fields;
  std::string tail;
};

// The first 8 characters are the word. Each following [..] is a field, until a character that is
// not '[' or an unclosed bracket. The rest is the tail: "LOG     [a][b].\n" gives fields a and b
// and the tail ".\n".
Complete split(const std::string &line)
{
  Complete parts{line.substr(0, 8), {}, {}};
  std::size_t pos = 8;
  while (pos < line.size() && line[pos] == '[')
  {
    std::size_t close = line.find(']', pos);
    if (close == std::string::npos)
      break;
    parts.fields.push_back(line.substr(pos + 1, close - pos - 1));
    pos = close + 1;
  }
  parts.tail = line.substr(pos);
  return parts;
}

bool allDigits(const std::string &text)
{
  // An empty text does not count as digits.
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

TEST_F(Report, CompleteLayouts)
{
  open(true, true);
  // This turns on the complete layout. The logged call is create_mode(false), whose argument shows
  // up as the last field "false".
  bunny_set_log_mode(true);
  bunny_configuration_create_mode(false);
  Complete success = split(written());
  EXPECT_EQ(success.word, "LOG     ");
  ASSERT_EQ(success.fields.size(), 4u);
  EXPECT_EQ(success.fields[0], "configuration");
  EXPECT_EQ(success.fields[1].size(), 16u);
  EXPECT_TRUE(allDigits(success.fields[1]));
  std::size_t colon = success.fields[2].rfind(':');
  EXPECT_EQ(colon, 16u) << "the source file is right-aligned in 16 columns";
  EXPECT_TRUE(allDigits(success.fields[2].substr(colon + 1)));
  EXPECT_EQ(success.fields[3], "false");
  EXPECT_EQ(success.tail, ".\n");

  t_bunny_configuration *node = bunny_new_configuration();
  written();
  // Index 3 of an empty node fails. The FAILURE line has five fields and ends without a period.
  bunny_configuration_get_case(node, 3);
  Complete failure = split(written());
  EXPECT_EQ(failure.word, "FAILURE ");
  ASSERT_EQ(failure.fields.size(), 5u);
  EXPECT_EQ(failure.fields[0], "configuration");
  EXPECT_EQ(failure.fields[3], "Cannot find requested element");
  char details[64];
  std::snprintf(details, sizeof(details), "%p() conf, 3 index -> (nil)", node);
  EXPECT_EQ(failure.fields[4], details);
  EXPECT_EQ(failure.tail, "\n");
  bunny_delete_configuration(node);
}

TEST_F(Report, ClosedChannelsWriteNothing)
{
  // The log channel is closed, so the lookup on null writes nothing. Then the error channel is
  // closed, and the failing child lookup writes nothing either.
  open(false, true);
  bunny_configuration_get_nbr_case(nullptr);
  EXPECT_EQ(written(), "");
  open(true, false);
  t_bunny_configuration *node = bunny_new_configuration();
  written();
  bunny_configuration_get_child(node, "x");
  EXPECT_EQ(written(), "");
  bunny_delete_configuration(node);
}

TEST_F(Report, FilterMatchesWholeLabels)
{
  // Labels must match whole entries of the filter, which are separated by commas or spaces:
  // "config" passes neither label. A label list passes when any of its parts matches, and an empty
  // filter passes all.
  const struct
  {
    const char *filter;
    bool lookups;  // "configuration"
    bool resource; // "ressource,configuration"
  } rows[] = {
      {"", true, true},
      {"configuration", true, true},
      {"ressource", false, true},
      {"config", false, false},
      {"syntax, ressource", false, true},
      {"nothing configuration", true, true},
  };
  open(true, true);
  for (const auto &row : rows)
  {
    SCOPED_TRACE(row.filter);
    bunny_set_log_filter(row.filter);
    EXPECT_EQ(bunny_filter_label("configuration"), row.lookups);
    EXPECT_EQ(bunny_filter_label("ressource,configuration"), row.resource);
    // get_nbr_case(nullptr) writes only when "configuration" passes, and
    // delete_configuration(nullptr) only when the compound label does.
    bunny_configuration_get_nbr_case(nullptr);
    EXPECT_EQ(!written().empty(), row.lookups);
    bunny_delete_configuration(nullptr);
    EXPECT_EQ(!written().empty(), row.resource);
  }
}

TEST_F(Report, FailingLookupsTellEachStep)
{
  t_bunny_configuration *root = bunny_new_configuration();
  t_bunny_configuration *child = nullptr;
  ASSERT_TRUE(bunny_configuration_setf_int(root, 1, "x.y"));
  ASSERT_TRUE(bunny_configuration_getf_node(root, &child, "x"));
  open(false, true);
  // setf creates x.fresh.value, and that writes nothing even with the error channel open.
  EXPECT_TRUE(bunny_configuration_setf_int(child, 2, "fresh.value"));
  EXPECT_EQ(written(), "") << "creating is no failure";
  int value;
  EXPECT_FALSE(bunny_configuration_getf_int(child, &value, "missing"));
  const std::string lines = written();
  std::size_t count = 0;
  for (char c : lines)
    count += c == '\n';
  EXPECT_EQ(count, 3u) << "one line per context tried, one for the operation:\n" << lines;
  // A path that fails below a node that exists writes two lines, not three.
  EXPECT_FALSE(bunny_configuration_getf_int(child, &value, "fresh.none"));
  count = 0;
  for (char c : written())
    count += c == '\n';
  EXPECT_EQ(count, 2u);
  bunny_delete_configuration(root);
}

// Each failing step writes the text of the errno it sets itself, never one left by an
// earlier call (or none: "Success").
TEST_F(Report, EachFailingStepTellsItsOwnError)
{
  struct Case
  {
    const char *code;
    const char *path;
    std::vector<const char *> starts; // of each line, in order
  };
  const Case cases[] = {
      {"y = 1",
       "zz",
       {"Cannot find requested element - ", "Cannot find requested element - ",
        "Cannot find requested element - "}},
      {"x = zz + 1",
       "x",
       {"Cannot find requested element - ",
        "Bad address or variable - Undefined variable or unresolvable address zz",
        "Bad address or variable - "}},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.code);
    t_bunny_configuration *root = bunny_read_configuration(BC_DABSIC, c.code, nullptr);
    ASSERT_NE(root, nullptr);
    // errno is cleared so that no earlier code can show up in the texts.
    errno = 0;
    open(false, true);
    int value;
    EXPECT_FALSE(bunny_configuration_getf_int(root, &value, "%s", c.path));
    // Both channels are closed before reading, so only this lookup's lines are read.
    open(false, false);
    const std::string lines = written();
    std::vector<std::string> each;
    // The text is split at each '\n'. A last piece with no newline is dropped.
    for (std::size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1)
      each.push_back(lines.substr(at, end - at));
    ASSERT_EQ(each.size(), c.starts.size()) << lines;
    for (std::size_t i = 0; i < each.size(); ++i)
      EXPECT_TRUE(each[i].starts_with(c.starts[i])) << each[i];
    bunny_delete_configuration(root);
  }
}

TEST_F(Report, ReportsKeepErrno)
{
  open(true, true);
  // ORB_REPORT keeps the errno set before it and writes that code's text first. ORB_REPORT_SYNTAX
  // sets kSyntaxError itself.
  errno = orb::config::kTypeMismatch;
  ORB_REPORT(false, orb::config::kLabelsLookup, "%s", "detail");
  EXPECT_EQ(errno, orb::config::kTypeMismatch);
  EXPECT_EQ(written(), "Type mismatch - detail.\n");
  ORB_REPORT_SYNTAX(orb::config::kLabelsSyntax, "line %d", 3);
  EXPECT_EQ(errno, orb::config::kSyntaxError);
  EXPECT_EQ(written(), "Syntax error encountered - line 3.\n");
}

TEST(ErrorTexts, KitCodesAndSystemCodes)
{
  // Codes 10001 to 10006 have their own texts. Other codes give the text of strerror.
  const struct
  {
    int code;
    const char *text;
  } rows[] = {
      {10001, "Syntax error encountered"},
      {10002, "Bad address or variable"},
      {10003, "Type mismatch"},
      {10004, "Container is empty and cannot supply any value"},
      {10005, "Duplication of the stored element failed."},
      {10006, "Cannot find requested element"},
      {ENOENT, std::strerror(ENOENT)},
  };
  for (const auto &row : rows)
    EXPECT_STREQ(bunny_strerror(row.code), row.text) << row.code;
}

TEST(Dprintf, NegativeDescriptorWritesNothing)
{
  EXPECT_EQ(bunny_dprintf(-1, "%s", "x"), -1);
}

} // namespace
