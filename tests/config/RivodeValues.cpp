// What the reader stores for each form of value, and the tree shapes of scopes and arrays.
#include <cmath>

#include "config/tree/ProcessState.hpp"
#include "RivodeSupport.hpp"

namespace orb::config::testing
{

using enum Family;
namespace
{

// Checks what a successful read stores. ValueCase rows give one field x with the expected value
// type, stored text and cached number. ArrayCase rows give a path and the values of its elements
// in order. The fixture tests cover addresses, scope merging, own values of scopes and arrays,
// element naming, comments, the top-level ']', modifiers, sequences, expression and text files,
// text blocks and create mode. Each test reads into the fixture's root through RivodeTest::read,
// finds nodes with at(), and prints the error channel when a read that should succeed fails.
struct ValueCase
{
  const char *code;
  // Compared with value_type: one of SmallConf::kInteger, kReal or kString.
  int type;
  const char *text; // value_text as stored
  double value;     // the cached number (ignored for strings)
};

class RivodeValue : public RivodeTest, public ::testing::WithParamInterface<ValueCase>
{
};

TEST_P(RivodeValue, StoresTextTypeAndNumber)
{
  const ValueCase &c = GetParam();
  ASSERT_TRUE(read(c.code)) << errorText();
  SmallConf *x = at("x");
  ASSERT_NE(x, nullptr);
  EXPECT_TRUE(x->has_value);
  // A literal is stored on the node itself, with no expression attached. The address test below
  // shows the other case, a leaf expression.
  EXPECT_EQ(x->expression(), nullptr);
  EXPECT_EQ(x->value_type, c.type);
  EXPECT_EQ(x->value_text, c.text);
  // For both numeric kinds the read must already have filled the cache. Strings get no number
  // check.
  if (c.type == SmallConf::kInteger || c.type == SmallConf::kReal)
  {
    ASSERT_TRUE(x->real_cached);
    EXPECT_DOUBLE_EQ(x->real_cache, c.value);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, RivodeValue,
    ::testing::Values(
        ValueCase{"x = 5", SmallConf::kInteger, "5", 5},
        ValueCase{"x = -12", SmallConf::kInteger, "-12", -12},
        ValueCase{"x = 0x1F", SmallConf::kInteger, "0x1F", 31},
        ValueCase{"x = 017", SmallConf::kInteger, "017", 15},
        ValueCase{"x = 0b101", SmallConf::kInteger, "0b101", 5},
        ValueCase{"x = 0c12", SmallConf::kInteger, "0c12", 5},
        ValueCase{"x = xFF", SmallConf::kInteger, "xFF", 255},
        ValueCase{"x = u1f", SmallConf::kInteger, "u1f", 31},
        ValueCase{"x = 0xFF000000", SmallConf::kInteger, "0xFF000000", -16777216},
        ValueCase{"x = 2.50", SmallConf::kReal, "2.50", 2.5},
        ValueCase{"x = 3.", SmallConf::kReal, "3.", 3},
        ValueCase{"x = 50%", SmallConf::kReal, "50%", 0.5},
        ValueCase{"x = 1.5e3", SmallConf::kReal, "1.5e3", 1500},
        ValueCase{"x = 2.5E-1", SmallConf::kReal, "2.5E-1", 0.25},
        ValueCase{"x = 1e5", SmallConf::kReal, "1e5", 100000},
        ValueCase{"x = --2.0", SmallConf::kReal, "--2.0", 2},
        ValueCase{"x = +-2.0", SmallConf::kReal, "+-2.0", -2},
        ValueCase{"x = true", SmallConf::kInteger, "1", 1},
        ValueCase{"x = false", SmallConf::kInteger, "0", 0},
        ValueCase{"x = \"rock\"", SmallConf::kString, "rock", 0},
        ValueCase{"x = \"a\\tb\\n\\\"\\\\\\'\"", SmallConf::kString, "a\tb\n\"\\'", 0},
        ValueCase{"x = \"\\x41\\u42\\0103\"", SmallConf::kString, "ABC", 0},
        ValueCase{"x = \"two\nlines\"", SmallConf::kString, "two\nlines", 0},
        ValueCase{"x = \"\xC3\xA9t\xC3\xA9\"", SmallConf::kString, "\xC3\xA9t\xC3\xA9", 0},
        ValueCase{"x = @\"no such file\"", SmallConf::kString, "no such file", 0},
        ValueCase{"x = (7)", SmallConf::kInteger, "7", 7}));

// Words that only look like numbers or booleans are addresses.
TEST_F(RivodeTest, WordsThatAreNotValuesAreAddresses)
{
  // These words resemble a boolean, a hex form or an exponent but are not accepted as values. Each
  // one becomes a leaf expression marked is_reference, with the word as its text.
  for (const char *word : {"True", "trueish", "xylophone", "uFFz", "e3"})
  {
    SCOPED_TRACE(word);
    ASSERT_TRUE(read(std::string("x = ") + word)) << errorText();
    SmallConf *x = at("x");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->expression(), nullptr);
    EXPECT_EQ(x->expression()->family, kLeaf);
    EXPECT_TRUE(x->expression()->value.is_reference);
    EXPECT_EQ(x->expression()->value.value_text, word);
  }
}

TEST_F(RivodeTest, ScopesNestAndMergeWhenReopened)
{
  // Scope a is opened twice. The second [a e = 2] adds e to the same node instead of replacing it,
  // so b and c.d remain.
  ASSERT_TRUE(read("[a b = 1 [c d = \"x\"]] [a e = 2] top = 3")) << errorText();
  EXPECT_EQ(root.kind, SmallConf::kScope);
  // After the read, the node read into is a scope marked as the root of a file.
  EXPECT_TRUE(root.file_root);
  ASSERT_NE(at("a.b"), nullptr);
  EXPECT_EQ(at("a.b")->value_text, "1");
  EXPECT_EQ(at("a.c.d")->value_text, "x");
  EXPECT_EQ(at("a.e")->value_text, "2");
  EXPECT_EQ(at("a")->kind, SmallConf::kScope);
  EXPECT_EQ(at("top")->value_text, "3");
}

TEST_F(RivodeTest, ScopeAndRootCarryTheirOwnValue)
{
  // A leading "= 9" gives root its own value. "s = "own"" right after the scope name does the same
  // for s, beside its field f.
  ASSERT_TRUE(read("= 9 [s = \"own\" f = 1]")) << errorText();
  EXPECT_EQ(root.value_text, "9");
  EXPECT_EQ(at("s")->value_text, "own");
  EXPECT_EQ(at("s.f")->value_text, "1");
}

struct ArrayCase
{
  const char *code;
  const char *path;
  // Expected value_text of each element, in index order.
  std::vector<const char *> elements;
};

class RivodeArray : public RivodeTest, public ::testing::WithParamInterface<ArrayCase>
{
};

TEST_P(RivodeArray, ReadsElementsInOrder)
{
  const ArrayCase &c = GetParam();
  ASSERT_TRUE(read(c.code)) << errorText();
  SmallConf *node = at(c.path);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->elements().size(), c.elements.size());
  // A plain array has no value of its own: its content is only in elements().
  EXPECT_FALSE(node->has_value);
  for (std::size_t i = 0; i < c.elements.size(); ++i)
  {
    EXPECT_EQ(node->elements()[i]->value_text, c.elements[i]) << i;
    // Each element points back to the array node as its parent.
    EXPECT_EQ(node->elements()[i]->parent, node);
  }
}

// Braces and brackets may be mixed to open and close an array, as in {1, 2, 3] and [Data 1, 2}. A
// bare comma list after "=" is an array, and a trailing comma adds no element. Assigning list a
// second time replaces its two elements with three. A named element such as {inner ...} is found
// by name under its scope.
INSTANTIATE_TEST_SUITE_P(
    Forms, RivodeArray,
    ::testing::Values(ArrayCase{"{list 1, 2, 3}", "list", {"1", "2", "3"}},
                      ArrayCase{"list = {1, 2, 3]", "list", {"1", "2", "3"}},
                      ArrayCase{"list = [Data 1, 2}", "list", {"1", "2"}},
                      ArrayCase{"list = [Array \"a\", \"b\"]", "list", {"a", "b"}},
                      ArrayCase{"list = 5, 6", "list", {"5", "6"}},
                      ArrayCase{"list = {1, 2,}", "list", {"1", "2"}},
                      ArrayCase{"list = 1, 2 list = 3, 4, 5", "list", {"3", "4", "5"}},
                      ArrayCase{"m = {{1, 2}, {3}}", "m[0]", {"1", "2"}},
                      ArrayCase{"[s {inner 7, 8}]", "s.inner", {"7", "8"}}));

// One element of each form an array accepts, in order.
TEST_F(RivodeTest, ArrayElementsOfEveryForm)
{
  // Nine element forms: a sequence, a scope, a nested array, Data and Array blocks, an address
  // starting with [], a number, an expression and a string.
  ASSERT_TRUE(
      read("w = {[Sequence go], [s x = 1], {1, 2}, [Data 3], [Array 4], [].a, 5, a + 1, \"t\"}"))
      << errorText();
  SmallConf *w = at("w");
  ASSERT_EQ(w->elements().size(), 9u);
  ASSERT_NE(w->elements()[0]->sequence(), nullptr);
  // The sequence code keeps the text after the keyword exactly, leading blank included.
  EXPECT_EQ(w->elements()[0]->sequence()->code, " go");
  EXPECT_EQ(w->elements()[1]->kind, SmallConf::kScope);
  EXPECT_EQ(at("w[1].x")->value_text, "1");
  EXPECT_EQ(w->elements()[2]->elements().size(), 2u);
  EXPECT_EQ(w->elements()[3]->elements().at(0)->value_text, "3");
  EXPECT_EQ(w->elements()[4]->elements().at(0)->value_text, "4");
  ASSERT_NE(w->elements()[5]->expression(), nullptr);
  EXPECT_EQ(w->elements()[5]->expression()->value.value_text, "[].a");
  EXPECT_EQ(w->elements()[6]->value_text, "5");
  EXPECT_EQ(w->elements()[7]->expression()->family, kLowMath);
  EXPECT_EQ(w->elements()[8]->value_type, SmallConf::kString);
}

TEST_F(RivodeTest, ArrayOwnValueComesFirst)
{
  // Inside the braces, "w = 9" gives w its value and the comma list that follows gives its
  // elements.
  ASSERT_TRUE(read("{w = 9 1, 2}")) << errorText();
  EXPECT_EQ(at("w")->value_text, "9");
  EXPECT_EQ(at("w")->elements().size(), 2u);
}

TEST_F(RivodeTest, SuccessIsLoggedWithTheTextStart)
{
  std::FILE *log = std::tmpfile();
  bunny_set_log_descriptor(fileno(log));
  ASSERT_TRUE(read("x = 1 y = 2 z = 3"));
  bunny_set_log_descriptor(-1);
  std::rewind(log);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof(line), log), nullptr);
  std::fclose(log);
  char expected[128];
  // The expected line is the first ten characters of the code, then " code, " and the address of
  // root twice.
  std::snprintf(expected, sizeof(expected), "x = 1 y =  code, %p config -> %p.\n",
                static_cast<void *>(&root), static_cast<void *>(&root));
  EXPECT_STREQ(line, expected);
}

TEST_F(RivodeTest, EmptyArrayHasNoElements)
{
  ASSERT_TRUE(read("list = {} other = []")) << errorText();
  EXPECT_TRUE(at("list")->elements().empty());
}

TEST_F(RivodeTest, SingleElementListMovesIntoTheNode)
{
  // The later "x = 5" replaces the two-element list: the elements are cleared and the single value
  // lands on the node.
  ASSERT_TRUE(read("x = 1, 2 x = 5")) << errorText();
  SmallConf *x = at("x");
  EXPECT_TRUE(x->elements().empty());
  EXPECT_EQ(x->value_text, "5");
}

TEST_F(RivodeTest, ElementsAreNamedAfterTheirArray)
{
  ASSERT_TRUE(read("w = {1, {2, 3}}")) << errorText();
  // An unnamed element gets a name built from its array's name and its index, and named stays
  // false.
  EXPECT_EQ(at("w[0]")->name, "w[0]");
  EXPECT_FALSE(at("w[0]")->named);
  EXPECT_EQ(at("w[1][1]")->value_text, "3");
  EXPECT_EQ(at("w[1]")->kind, SmallConf::kArray);
}

TEST_F(RivodeTest, ScopeElementsMayBeNamed)
{
  // [first a = 1] takes first as its name, and [ ] is an empty scope element that still counts.
  ASSERT_TRUE(read("w = {[first a = 1], [b = 2], [ ]}")) << errorText();
  SmallConf *w = at("w");
  ASSERT_EQ(w->elements().size(), 3u);
  EXPECT_EQ(w->elements()[0]->name, "first");
  EXPECT_EQ(at("w.first.a")->value_text, "1");
  EXPECT_EQ(at("w[1].b")->value_text, "2"); // a word followed by "=" is a field, not a name
  EXPECT_EQ(w->elements()[2]->kind, SmallConf::kScope);
}

TEST_F(RivodeTest, ArrayElementMayBeNamedAfterItsBrace)
{
  ASSERT_TRUE(read("w = {{pair 1, 2}, {3}}")) << errorText();
  // The first word after the brace names the element, so w.pair reaches it. {3} has no name and is
  // reached only by index.
  EXPECT_EQ(at("w.pair[1]")->value_text, "2");
  EXPECT_EQ(at("w[1][0]")->value_text, "3");
}

TEST_F(RivodeTest, AddressesInBracesAreElementsNotNames)
{
  // Here a and b are both elements; b is stored as an expression whose text is the address b.
  ASSERT_TRUE(read("w = {a, b}")) << errorText();
  ASSERT_EQ(at("w")->elements().size(), 2u);
  EXPECT_EQ(at("w")->elements()[1]->expression()->value.value_text, "b");
}

TEST_F(RivodeTest, CommentsAndSheBangAreSkipped)
{
  // The text includes a #! first line, ' to the end of a line, and [* *] blocks. It also has [!,
  // {! and <! forms that drop a whole scope along with what it nests. A [* is left open at the
  // very end, and the read still succeeds.
  ASSERT_TRUE(read("#!/usr/bin/orb\n' a comment\n[* block\n comment *] x = 1 ' tail\n"
                   "[!hidden [nested y = 2] z = 3] {!gone {1}} <!skipped <x>> w = 4 [* open"))
      << errorText();
  EXPECT_EQ(at("x")->value_text, "1");
  EXPECT_EQ(at("w")->value_text, "4");
  // The commented scope hidden, and everything inside it, leaves no node.
  EXPECT_EQ(at("hidden"), nullptr);
  EXPECT_EQ(at("y"), nullptr);
  EXPECT_EQ(at("z"), nullptr);
}

// A "]" with no scope to close ends the file: stored files rely on it. What follows it is
// ignored, with a warning unless it is only blanks and comments.
TEST_F(RivodeTest, TopLevelCloseEndsTheFile)
{
  struct Case
  {
    const char *code;
    const char *warning;
  };
  for (const Case &c :
       {Case{"a = 1\n]", ""}, Case{"a = 1 ] ' done\n [* end *]\n", ""},
        Case{"a = 1\n\n]\nb = 2", "Warning - The file ends at the ']' on line test.dab:3; what "
                                  "follows it is ignored.\n"},
        Case{"a = 1 [s x = 2]] b c d ]]]", "Warning - The file ends at the ']' on line test.dab:1; "
                                           "what follows it is ignored.\n"}})
  {
    SCOPED_TRACE(c.code);
    SmallConf fresh;
    // The error channel is shared across iterations, so only the text added after this size is
    // compared.
    const std::size_t before = errorText().size();
    EXPECT_TRUE(readRivode(c.code, "test.dab", fresh));
    EXPECT_EQ(errorText().substr(before), c.warning);
    SmallConf *contexts[] = {&fresh};
    ASSERT_NE(resolvePath("a", contexts), nullptr);
    EXPECT_EQ(resolvePath("a", contexts)->value_text, "1");
    EXPECT_EQ(resolvePath("b", contexts), nullptr);
  }
}

TEST_F(RivodeTest, OnlyCommentsGiveAnEmptyRoot)
{
  // Blanks, tabs, CR LF and comments alone leave root with no children, no elements and no value.
  ASSERT_TRUE(read("  ' nothing\n\t[* here *]\r\n")) << errorText();
  EXPECT_TRUE(root.children().empty());
  EXPECT_TRUE(root.elements().empty());
  EXPECT_FALSE(root.has_value);
}

TEST_F(RivodeTest, CommentedScopeEndingTheText)
{
  // The text ends right after a commented scope that nests another scope.
  EXPECT_TRUE(read("x = 1 [!a [b]]")) << errorText();
}

TEST_F(RivodeTest, ModifiersAreRecordedPerField)
{
  // In these spellings a modifier without '!' sets its state to 2 and one with '!' sets 3,
  // whatever the letter case. A field with no modifier, like e, keeps 0 even after c's const!.
  ASSERT_TRUE(read("a const = 1 b SOLID! Eternal = 2 [c const! d = 3] e = 4")) << errorText();
  EXPECT_EQ(at("a")->const_state, 2);
  EXPECT_EQ(at("b")->solid_state, 3);
  EXPECT_EQ(at("b")->eternal_state, 2);
  EXPECT_EQ(at("c")->const_state, 3);
  EXPECT_EQ(at("e")->const_state, 0);
}

TEST_F(RivodeTest, SequenceIsStoredWhole)
{
  // Neither the "]" inside the quoted string nor the nested [step ...] ends the sequence. Its code
  // runs to the matching ']', and after is read as an ordinary field.
  ASSERT_TRUE(read("s = [Sequence walk [step \"]\"] run] after = 1")) << errorText();
  ASSERT_NE(at("s")->sequence(), nullptr);
  EXPECT_EQ(at("s")->sequence()->code, " walk [step \"]\"] run");
  EXPECT_EQ(at("after")->value_text, "1");
}

TEST_F(RivodeTest, SequenceFileIsStoredWhole)
{
  // A sequence file keeps the whole text as code, newline and ']' included.
  ASSERT_TRUE(readRivodeSequence("a\nb ]", "s.dabseq", root));
  ASSERT_NE(root.sequence(), nullptr);
  EXPECT_EQ(root.sequence()->code, "a\nb ]");
}

TEST_F(RivodeTest, ExpressionFileHoldsOneExpression)
{
  // The blanks around a lone number are not kept in value_text. An expression file holding two
  // values, "1 2", fails.
  ASSERT_TRUE(readRivodeExpression(" 2.5 ", "e.expr", root));
  EXPECT_EQ(root.value_text, "2.5");
  SmallConf other;
  ASSERT_TRUE(readRivodeExpression("a + 1", "e.expr", other));
  ASSERT_NE(other.expression(), nullptr);
  EXPECT_EQ(other.expression()->family, kLowMath);
  SmallConf bad;
  EXPECT_FALSE(readRivodeExpression("1 2", "e.expr", bad));
}

TEST_F(RivodeTest, TextBlockPieces)
{
  // In the default Text block the whole body is one piece. With Text($, END), "$(" opens an
  // insertion and END closes the block, which splits u into text, an expression and text.
  ASSERT_TRUE(read("t = [Text Hello world] u = [Text($, END) a $(b) cEND] b = 1")) << errorText();
  SmallConf *t = at("t");
  ASSERT_TRUE(t->text_block);
  ASSERT_EQ(t->elements().size(), 1u);
  EXPECT_EQ(t->elements()[0]->value_text, "Hello world");
  SmallConf *u = at("u");
  ASSERT_EQ(u->elements().size(), 3u);
  EXPECT_EQ(u->elements()[0]->value_text, "a ");
  ASSERT_NE(u->elements()[1]->expression(), nullptr);
  EXPECT_EQ(u->elements()[1]->expression()->value.value_text, "b");
  EXPECT_EQ(u->elements()[2]->value_text, " c");
}

TEST_F(RivodeTest, TextBlockResolvesWithValuesAndTabs)
{
  // In v the newline after the open token is not kept, and --drop is removed with its line end,
  // giving "keep this". In u the value of b is inserted and the tab after n=42 becomes eight
  // spaces.
  ASSERT_TRUE(
      read("b = 42 u = [Text($, END, #) n=$(b)\tEND] v = [Text(<, >, --)\nkeep --drop\nthis>]"))
      << errorText();
  const char *text = nullptr;
  ASSERT_TRUE(at("u")->GetString(text)) << errorText();
  EXPECT_STREQ(text, "n=42        ");
  // Reading the string resolves the block in place: afterwards u is a plain string, with
  // text_block cleared and no elements.
  EXPECT_FALSE(at("u")->text_block);
  EXPECT_TRUE(at("u")->elements().empty());
  ASSERT_TRUE(at("v")->GetString(text));
  EXPECT_STREQ(text, "keep this");
}

TEST_F(RivodeTest, TextFileReadsWholeTextWithoutMarks)
{
  // With empty marks, every character is content, including the ']' and braces of the C text.
  ASSERT_TRUE(readTextFile("int f(x) { return x]; }\n", "f.c", root, "", "", ""));
  const char *text = nullptr;
  ASSERT_TRUE(root.GetString(text));
  EXPECT_STREQ(text, "int f(x) { return x]; }\n");
}

TEST_F(RivodeTest, WordOperatorsNeedWholeWords)
{
  // Each of these names is read whole as a field name. Only other holds an address, which is a
  // leaf expression.
  ASSERT_TRUE(read("type = 2\nname = \"rock\"\nother = a\nor_else = 1")) << errorText();
  EXPECT_EQ(at("type")->value_text, "2");
  EXPECT_EQ(at("name")->value_text, "rock");
  EXPECT_EQ(at("other")->expression()->family, kLeaf);
  EXPECT_EQ(at("or_else")->value_text, "1");
}

TEST_F(RivodeTest, FieldNamedLikeAWordOperatorAfterAValue)
{
  // Short names such as n, e and in, coming right after a value on the previous line, start new
  // fields rather than extending that value.
  ASSERT_TRUE(read("a = 1\nn = 2\ne = b\nin = 3")) << errorText();
  EXPECT_EQ(at("a")->value_text, "1");
  EXPECT_EQ(at("n")->value_text, "2");
  EXPECT_EQ(at("e")->expression()->family, kLeaf);
  EXPECT_EQ(at("in")->value_text, "3");
}

TEST_F(RivodeTest, ReadingLeavesCreateModeAsItWas)
{
  // Forcing createMode to false first lets the test see a read that sets it and fails to restore
  // it, both on success and on failure.
  processState().createMode = false;
  ASSERT_TRUE(read("a = 1"));
  EXPECT_FALSE(processState().createMode);
  EXPECT_FALSE(read("a = "));
  EXPECT_FALSE(processState().createMode);
}

} // namespace
} // namespace orb::config::testing
