// The CSV dialect: rows and cells, values up to their stop characters, line breaks of any
// system, and the errors with their row and column.
#include <cerrno>
#include <climits>
#include <sstream>
#include <string>

#include "RivodeSupport.hpp"
#include "config/read/FormatReaders.hpp"

namespace orb::config::testing
{
namespace
{

class Csv : public RivodeTest
{
 protected:
  // The file name given here is the one reports cite, as in "test.csv:1" in the warning about the
  // closing bracket.
  bool read(std::string_view code) { return readCsv(code, "test.csv", root); }

  std::string text(std::string_view path)
  {
    const char *out = nullptr;
    SmallConf *node = at(path);
    return node && node->GetString(out) ? out : "<none>";
  }
  int integer(std::string_view path)
  {
    // out starts from a fixed sentinel. When the node is missing or GetInt refuses it, the EXPECT
    // names the path and the function returns whatever out then holds.
    int out = INT_MIN + 7;
    SmallConf *node = at(path);
    EXPECT_TRUE(node && node->GetInt(out)) << path;
    return out;
  }
  // A missing path gives 99 rather than 0, so it cannot pass a check that expects an empty row's
  // 0.
  std::size_t count(std::string_view path) { return at(path) ? at(path)->elements().size() : 99; }
};

TEST_F(Csv, RowsAndCellsAreElements)
{
  ASSERT_TRUE(read("1;2\n3;x\n"));
  EXPECT_EQ(root.kind, SmallConf::kArray);
  EXPECT_EQ(root.elements().size(), 2u);
  EXPECT_EQ(at("[0]")->kind, SmallConf::kArray);
  EXPECT_EQ(integer("[0][1]"), 2);
  EXPECT_EQ(text("[1][1]"), "x");
  EXPECT_EQ(at("[1][1]")->value_type, SmallConf::kString);
}

TEST_F(Csv, CellsAreValuesUpToTheirStopCharacters)
{
  // Nine cells separated by ';'. " 2.50 " is trimmed but keeps its written text. The quoted cell
  // keeps its ';'. TRUE reads as the integer 1. The empty cell between ";;" has no value. "0,61"
  // stays text. 12345678901 is beyond int and is checked as a double.
  ASSERT_TRUE(read(" 2.50 ;\t\"a;b\" ; bare words  ;TRUE;;2022-05-25;0,61;12345678901;x\n"));
  EXPECT_EQ(count("[0]"), 9u);
  EXPECT_EQ(text("[0][0]"), "2.50");
  EXPECT_EQ(text("[0][1]"), "a;b");
  EXPECT_EQ(text("[0][2]"), "bare words");
  EXPECT_EQ(integer("[0][3]"), 1);
  EXPECT_FALSE(at("[0][4]")->has_value);
  EXPECT_EQ(text("[0][5]"), "2022-05-25");
  EXPECT_EQ(text("[0][6]"), "0,61");
  double real = 0;
  ASSERT_TRUE(at("[0][7]")->GetDouble(real));
  EXPECT_EQ(real, 12345678901.0);
  EXPECT_EQ(text("[0][8]"), "x");
}

TEST_F(Csv, LineBreaksOfEverySystemEndRows)
{
  // "\r\n" makes one break, and so does a lone "\r" or "\n". "\n\n" leaves a blank row, and the
  // last row needs no break: a;b, c, d, blank, e gives 5 rows.
  ASSERT_TRUE(read("a;b\r\nc\rd\n\ne"));
  EXPECT_EQ(root.elements().size(), 5u);
  EXPECT_EQ(text("[0][1]"), "b");
  EXPECT_EQ(text("[1][0]"), "c");
  EXPECT_EQ(text("[2][0]"), "d");
  EXPECT_EQ(count("[3]"), 0u); // a blank line is an empty row
  EXPECT_EQ(text("[4][0]"), "e");
}

TEST_F(Csv, ClosingBracketEndsTheContent)
{
  SmallConf node;
  std::size_t pos = 0;
  const std::string code = "1;2\n3] rest";
  // The reader stops at ']' without taking it. pos is left on the bracket, and the rows "1;2" and
  // "3" before it are kept.
  ASSERT_EQ(readCsvContent(code, pos, node, "test.dab"), text::kDone);
  EXPECT_EQ(code.substr(pos), "] rest");
  EXPECT_EQ(node.elements().size(), 2u);
}

TEST_F(Csv, TextAfterAClosingBracketIsToldInAWarning)
{
  // The ']' in the first header cell ends the content. Only one row survives, whose first cell is
  // "Zeit [MEZ". The rest is reported as a warning and the read still succeeds.
  ASSERT_TRUE(read("Zeit [MEZ];Stand\n1;2\n"));
  EXPECT_EQ(root.elements().size(), 1u);
  EXPECT_EQ(text("[0][0]"), "Zeit [MEZ");
  EXPECT_NE(errorText().find("Warning - The file ends at the ']' on line test.csv:1; what "
                             "follows it is ignored.\n"),
            std::string::npos)
      << errorText();
}

TEST_F(Csv, RivodeCsvSectionReadsRowsIntoTheField)
{
  ASSERT_TRUE(
      readRivode("table = [CSV\n  1; two\n  3;4\n]\ninline = [CSV 5;6]\n", "test.dab", root));
  EXPECT_EQ(count("table"), 2u);
  EXPECT_EQ(text("table[0][1]"), "two");
  EXPECT_EQ(integer("table[1][0]"), 3);
  EXPECT_EQ(integer("inline[0][1]"), 6);
  EXPECT_EQ(errorText(), "");
}

// code is the CSV text. message is the part of the report expected inside the parentheses.
struct ErrorCase
{
  std::string code;
  const char *message;
};

// This lets gtest name each parameter by its CSV text.
void PrintTo(const ErrorCase &c, std::ostream *out)
{
  *out << '"' << c.code << '"';
}

class CsvError : public Csv, public ::testing::WithParamInterface<ErrorCase>
{
};

TEST_P(CsvError, FailsWithItsReport)
{
  const ErrorCase &c = GetParam();
  ::testing::internal::CaptureStderr();
  // errno is cleared first, so the kSyntaxError checked below can only come from this read.
  errno = 0;
  EXPECT_FALSE(read(c.code));
  EXPECT_EQ(errno, kSyntaxError);
  ::testing::internal::GetCapturedStderr();
  const std::string report = errorText();
  EXPECT_NE(report.find(" code, " + (std::stringstream() << &root).str() + " config -> (nil) (" +
                        c.message + ").\n"),
            std::string::npos)
      << report;
}

// Every case is expected to fail with kSyntaxError, including the cell that tries to @include a
// missing file.
INSTANTIATE_TEST_SUITE_P(
    Cells, CsvError,
    ::testing::Values(
        ErrorCase{"\"a\"\"b\"", "A correct value was expected on line 0, column 0"},
        ErrorCase{"1;2\n3;\"x\" y", "A correct value was expected on line 1, column 1"},
        ErrorCase{"a;\"caf\xE9\";b", "A correct value was expected on line 0, column 1"},
        ErrorCase{"a;\"\\u4e2d\"", "A correct value was expected on line 0, column 1"},
        ErrorCase{"a\nb;@include \"/nonexistent/x.csv\"",
                  "Cannot load required file from line 1, column 1"}));

} // namespace
} // namespace orb::config::testing
