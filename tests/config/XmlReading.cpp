// The XML dialect: markups, attributes, text, entities, the XML forms of Rivode files,
// syntax errors, nesting and directives.
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

#include "DialectSupport.hpp"
#include "config/configuration.h"

namespace orb::config::testing
{
namespace
{

// Reads into the fixture's root under the name "test.xml", which error reports quote as the file
// in "on line test.xml:N".
class XmlTest : public DialectTest
{
 protected:
  bool read(std::string_view code) { return readXml(code, "test.xml", root); }
};

TEST_F(XmlTest, ElementsAttributesAndText)
{
  ASSERT_TRUE(read("<a n = 5>hi</a>")) << errorText();
  EXPECT_EQ(root.kind, SmallConf::kScope);
  ASSERT_EQ(root.elements().size(), 1u);
  EXPECT_EQ(node("[0]").name, "a");
  // A markup becomes an element named after its tag, not a named child. Its attributes become
  // named children and its text becomes an element.
  EXPECT_FALSE(root.Access("a")); // elements are reached by index only
  EXPECT_EQ(text("[0].n"), "5");
  EXPECT_EQ(node("[0].n").value_type, SmallConf::kInteger);
  EXPECT_EQ(text("[0][0]"), "hi");
}

TEST_F(XmlTest, DeclarationCommentsAndNesting)
{
  // The byte order mark, the declaration and comments give no nodes, even a comment holding "<x>",
  // so tileset is the layer's sibling at [0][1]. The data text loses its outer line breaks but
  // keeps the inner one: "\n1,2,\n3\n" gives "1,2,\n3".
  ASSERT_TRUE(read("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c <x> -->\n<map w=\"24\">\n  <layer "
                   "id='8'>\n    <data>\n1,2,\n3\n</data>\n  </layer>\n  <!-- c -->\n  "
                   "<tileset/>\n</map>\n"))
      << errorText();
  ASSERT_EQ(root.elements().size(), 1u);
  EXPECT_EQ(node("[0]").name, "map");
  EXPECT_EQ(text("[0].w"), "24");
  EXPECT_EQ(node("[0][0]").name, "layer");
  EXPECT_EQ(text("[0][0].id"), "8");
  EXPECT_EQ(text("[0][0][0][0]"), "1,2,\n3");
  EXPECT_EQ(node("[0][1]").name, "tileset");
}

TEST_F(XmlTest, NamesUpToTheBoundAndClosedByTheirWholeName)
{
  // 64 characters is the longest accepted tag and attribute name; 65 is refused in the error
  // cases. A space before the '>' of a closing markup is allowed.
  const std::string tag(64, 'e'), attribute(64, 'p');
  ASSERT_TRUE(read("<" + tag + " " + attribute + "=\"1\"><e_1></e_1 ></" + tag + ">"))
      << errorText();
  EXPECT_EQ(node("[0]").name, tag);
  EXPECT_EQ(text("[0]." + attribute), "1");
  EXPECT_EQ(node("[0][0]").name, "e_1");
}

TEST_F(XmlTest, TextRunsOfOneCharacterAreDropped)
{
  // A lone character and whitespace-only text give no element. " y " is kept as "y" without its
  // spaces.
  ASSERT_TRUE(read("<a>x</a><b> y </b><c>\n\n</c>")) << errorText();
  EXPECT_TRUE(node("[0]").elements().empty());
  EXPECT_EQ(text("[1][0]"), "y");
  EXPECT_TRUE(node("[2]").elements().empty());
}

// Quoted values are XML's: entities decoded, backslashes kept, line breaks made spaces.
TEST_F(XmlTest, QuotedValuesAndTextAreReadAsXmlWritesThem)
{
  // Numeric references in hex and decimal become UTF-8 bytes, an unknown entity is kept as
  // written, and a backslash is an ordinary byte.
  ASSERT_TRUE(read("<a s='x &amp; &quot;y&quot;' p=\"C:\\new\" l=\"one\ntwo\" u=\"&#x4e2d;&#65;\" "
                   "k=\"&unknown;\">a &lt;b&gt; &apos;c&apos;</a>"))
      << errorText();
  EXPECT_EQ(text("[0].s"), "x & \"y\"");
  EXPECT_EQ(text("[0].p"), "C:\\new");
  EXPECT_EQ(text("[0].l"), "one two");
  EXPECT_EQ(text("[0].u"), "\xe4\xb8\xad"
                           "A");
  EXPECT_EQ(text("[0].k"), "&unknown;");
  EXPECT_EQ(text("[0][0]"), "a <b> 'c'");
}

// Quoted values are scanned in runs of bytes: what ends or changes a value is found at every
// offset in a run and in the last bytes of the text, and other bytes are kept as they are.
TEST_F(XmlTest, QuotedValuesKeepOrDecodeEachCharacterWhereverItStands)
{
  struct Written
  {
    std::string text, meant;
  };
  // Each written piece is tried at every offset from 0 to 17 inside 17 filler bytes, once as the
  // last attribute and once followed by another. Every break form becomes one space, and "&x" is
  // kept as written.
  const Written written[] = {{"&amp;", "&"},   {"&lt;", "<"},    {"\n", " "},
                             {"\t", " "},      {"\r\n", " "},    {"'", "'"},
                             {"\x01", "\x01"}, {"\x7f", "\x7f"}, {"\xc3\xa9", "\xc3\xa9"},
                             {"&x", "&x"}};
  for (const Written &w : written)
    for (std::size_t before = 0; before < 18; ++before)
      for (const bool more : {true, false})
      {
        const std::string head(before, 'h'), tail(17 - before, 't');
        const std::string document =
            "<a v=\"" + head + w.text + (more ? tail + "\" n=\"1\"/>" : "\"/>");
        SCOPED_TRACE(document);
        root.Clear();
        ASSERT_TRUE(read(document)) << errorText();
        EXPECT_EQ(text("[0].v"), head + w.meant + (more ? tail : ""));
        // Two children mean the value ended at its own closing quote and the attribute n after it
        // was still read.
        EXPECT_EQ(node("[0]").children().size(), more ? 2u : 1u);
      }
}

TEST_F(XmlTest, OwnValueSeveralValuesAndExpressions)
{
  // "<a = 3" gives the element its own value. 4294967296 is beyond 32 bits yet still reads as that
  // number. An attribute with no '=' exists without a value.
  ASSERT_TRUE(read("<a = 3 m = \"1\", 2 e = 1 + 2 big = 4294967296 flag><b = \"v\"/></a>"))
      << errorText();
  EXPECT_EQ(text("[0]"), "3");
  EXPECT_EQ(node("[0].m").elements().size(), 2u);
  EXPECT_EQ(text("[0].m[1]"), "2");
  EXPECT_NE(node("[0].e").expression(), nullptr);
  double value = 0;
  ASSERT_TRUE(node("[0].big").GetDouble(value));
  EXPECT_EQ(value, 4294967296.0);
  EXPECT_FALSE(node("[0].flag").has_value);
  EXPECT_EQ(text("[0][0]"), "v");
}

// Each node records the line it was read on, whatever the line breaks (LF, CR LF, a lone CR)
// and wherever they stand: in quoted values, text, comments, expressions, far into a file.
struct NodeLines
{
  std::string code;
  // Each pair is a path as accepted by node() and the line that node must record.
  std::vector<std::pair<const char *, unsigned>> lines; // path, line
};

class XmlLines : public XmlTest, public ::testing::WithParamInterface<NodeLines>
{
};

TEST_P(XmlLines, NodesRecordTheLineTheyWereReadOn)
{
  ASSERT_TRUE(read(GetParam().code)) << errorText();
  for (const auto &[path, line] : GetParam().lines)
    EXPECT_EQ(node(path).line, line) << path;
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, XmlLines,
    ::testing::Values(NodeLines{"<a>\n <b x=\"1\"\n   y=\"2\"/>\n</a>",
                                {{"[0]", 1}, {"[0][0]", 2}, {"[0][0].x", 2}, {"[0][0].y", 3}}},
                      NodeLines{"<a s=\"one\ntwo\" t='3\n'\nu=\"&amp;\n\" v=\"4\"/>",
                                {{"[0].s", 1}, {"[0].t", 2}, {"[0].u", 4}, {"[0].v", 5}}},
                      NodeLines{"<a>\nx &amp;\ny\n</a>\n<b/>", {{"[0][0]", 4}, {"[1]", 5}}},
                      NodeLines{"<!--\n\n-->\n<a/><!-- \n --><b/>", {{"[0]", 4}, {"[1]", 5}}},
                      NodeLines{"<a>\r\n<b/>\r\n\r\n<c n=\"1\r\n\"\r\nm='2'/></a>",
                                {{"[0][0]", 2}, {"[0][1]", 4}, {"[0][1].n", 4}, {"[0][1].m", 6}}},
                      NodeLines{"<a>\r<b/>\r\r<c/></a>", {{"[0][0]", 2}, {"[0][1]", 4}}},
                      NodeLines{"<a>\r\n\r<b/>\n<c/>\n\r\n</a>", {{"[0][0]", 3}, {"[0][1]", 4}}},
                      NodeLines{"<a e = 1 +\n 2 f=\"x\" g = 3,\n 4>\n<b/></a>",
                                {{"[0].e", 1}, {"[0].f", 2}, {"[0].g[1]", 3}, {"[0][0]", 4}}},
                      NodeLines{
                          std::string(5000, '\n') + "<a e = 1 + 2>\n" + std::string(3000, '\n') +
                              "<b f = 2 * 3/></a>",
                          {{"[0]", 5001}, {"[0].e", 5001}, {"[0][0]", 8002}, {"[0][0].f", 8002}}}));

// An attribute written again in a markup is the same child, holding the later value: among a
// few attributes, past many, after an expression, and in a Rivode element read again.
TEST_F(XmlTest, AnAttributeWrittenAgainIsOneChildWithTheLaterValue)
{
  // p0 to p19 are written, then p3, p18 and p0 again, so the count must stay at 20 with the later
  // values.
  std::string many = "<b";
  for (int i = 0; i < 20; ++i)
    many += " p" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  many += " p3=\"again\" p18=\"again\" p0='x'/>";
  // In c, e is first an expression and then the quoted "3". The later value replaces the
  // expression, so afterwards e holds no expression.
  ASSERT_TRUE(
      read("<a x=\"1\" y=\"2\" x=\"3\"/>" + many + "<c e = 1 + 2 x=\"1\" x=\"2\" e=\"3\" x='4'/>"))
      << errorText();
  EXPECT_EQ(node("[0]").children().size(), 2u);
  EXPECT_EQ(text("[0].x"), "3");
  EXPECT_EQ(node("[1]").children().size(), 20u);
  EXPECT_EQ(text("[1].p3"), "again");
  EXPECT_EQ(text("[1].p18"), "again");
  EXPECT_EQ(text("[1].p0"), "x");
  EXPECT_EQ(text("[1].p19"), "19");
  EXPECT_EQ(node("[2]").children().size(), 2u);
  EXPECT_EQ(text("[2].e"), "3");
  EXPECT_EQ(node("[2].e").expression(), nullptr);
  EXPECT_EQ(text("[2].x"), "4");

  root.Clear();
  // Both <ship> markups land in the one child "ship". mass takes the last value, 7, while gun and
  // name come from different markups, giving 3 children.
  ASSERT_TRUE(readRivode("<ship mass = 5 gun = \"a\">\n</ship>\n<ship mass=\"6\" name=\"orb\" "
                         "mass='7'/>\n",
                         "test.dab", root))
      << errorText();
  EXPECT_EQ(node("ship").children().size(), 3u);
  EXPECT_EQ(text("ship.mass"), "7");
  EXPECT_EQ(text("ship.gun"), "a");
  EXPECT_EQ(text("ship.name"), "orb");
}

// The expression reader goes on from the XML reader's place in the text: every expression
// records the line it stands on, with LF or CR LF breaks, one after the other and far apart.
TEST_F(XmlTest, ExpressionsRecordTheirLines)
{
  for (const std::string &lineBreak : {std::string("\n"), std::string("\r\n")})
  {
    SCOPED_TRACE(lineBreak.size());
    std::string code = "<r>";
    for (int i = 0; i < 600; ++i)
      code += lineBreak + "<c x = " + std::to_string(i) + " + 1 y=\"v\"/>";
    for (int i = 0; i < 5000; ++i)
      code += lineBreak;
    code += "<d z = 2 *" + lineBreak + "3/>" + lineBreak + "</r>";
    root.Clear();
    ASSERT_TRUE(read(code)) << errorText();
    for (const int i : {0, 1, 250, 599})
    {
      const SmallConf &c = node("[0][" + std::to_string(i) + "].x");
      ASSERT_NE(c.expression(), nullptr);
      EXPECT_EQ(c.expression()->line, static_cast<unsigned>(i + 2));
    }
    const SmallConf &d = node("[0][600].z");
    ASSERT_NE(d.expression(), nullptr);
    EXPECT_EQ(d.expression()->line, 5601u);
  }
}

class XmlError : public XmlTest, public ::testing::WithParamInterface<DialectError>
{
};

TEST_P(XmlError, FailsWithItsReport)
{
  // Messages are compared byte for byte with their spelling, so any change in wording or line
  // reporting fails these rows.
  expectRefused(readXml, "test.xml", GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Reports, XmlError,
    ::testing::Values(
        DialectError{"<?xml version=\"1.0\"\n<a/>",
                     "Opening XML markup is not closed on line test.xml:1"},
        DialectError{"<a>\n<b>\n</b>\n",
                     "A closing markup was expected to close the XML scope 'a' opened on line 1, "
                     "on line test.xml:4"},
        DialectError{"<a>\n</b>", "A closing markup was expected to close the XML scope 'a' "
                                  "opened on line 1, on line test.xml:2"},
        DialectError{"<ab>\n</abc>", "A closing markup was expected to close the XML scope 'ab' "
                                     "opened on line 1, on line test.xml:2"},
        DialectError{"\n<abc>\n</ab>", "A closing markup was expected to close the XML scope "
                                       "'abc' opened on line 2, on line test.xml:3"},
        DialectError{"<" + std::string(65, 'e') + "/>", "A name was expected line test.xml:1"},
        DialectError{"<a b=>", "An expression or value was expected on line test.xml:1"},
        DialectError{"<a \"x\">", "Markup end or additionnal property was expected on line "
                                  "test.xml:1"},
        DialectError{"<svg xml:lang=\"en\"/>",
                     "Markup end or additionnal property was expected on line test.xml:1"},
        DialectError{"\n<1/>", "A name was expected line test.xml:2"},
        DialectError{"<!DOCTYPE x>", "A name was expected line test.xml:1"},
        DialectError{"<a " + std::string(65, 'p') + "/>",
                     "A markup property was expected line test.xml:1"},
        DialectError{"<a/></a>", "An end of scope was expected on line test.xml:1"},
        DialectError{"<a b='" + std::string(524284, 'x') + "'/>",
                     "The litteral string is too long. Max is 524283 on line test.xml:1"},
        DialectError{"<a b='x/>", "The string opened on line 1 is not closed, on line "
                                  "test.xml:1"},
        DialectError{[]
                     {
                       std::string s;
                       for (int i = 0; i < 300; ++i)
                         s += "<a>";
                       return s;
                     }(),
                     "The nesting is too deep. Maximum is 256 on line test.xml:1"}));

// The Rivode forms: "<xml>" sections wherever a value may stand, and "<" elements as fields.
TEST_F(XmlTest, RivodeSectionsAndElements)
{
  // An "<xml>" section stands as the value of x and as a list element, while a bare "<ship" markup
  // becomes a field named after its tag. Reading continues with y after both.
  ASSERT_TRUE(readRivode("x = <xml><item id=\"1\">text</item><item id=\"2\"/></xml>\n"
                         "<ship mass = 5 name=\"orb\">\n  <gun power=\"3\"/>\n</ship>\n"
                         "list = {1, <xml><p/></xml>}\ny = 2\n",
                         "test.dab", root))
      << errorText();
  EXPECT_EQ(node("x").elements().size(), 2u);
  EXPECT_EQ(node("x[1]").name, "item");
  EXPECT_EQ(text("x[1].id"), "2");
  EXPECT_EQ(text("x[0][0]"), "text");
  EXPECT_EQ(text("ship.mass"), "5");
  EXPECT_EQ(text("ship.name"), "orb");
  EXPECT_EQ(node("ship[0]").name, "gun");
  EXPECT_EQ(text("ship[0].power"), "3");
  EXPECT_EQ(node("list[1][0]").name, "p");
  EXPECT_EQ(text("y"), "2");
}

class RivodeXmlError : public XmlTest, public ::testing::WithParamInterface<DialectError>
{
};

TEST_P(RivodeXmlError, FailsWithItsReport)
{
  expectRefused(readRivode, "test.dab", GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Reports, RivodeXmlError,
    ::testing::Values(
        DialectError{"x = <xml><a/>\n",
                     "The token '</xml>' was expected to close the XML scope on line test.dab:2"},
        DialectError{"x = <xml></a></xml>",
                     "The token '</xml>' was expected to close the XML scope on line test.dab:1"},
        DialectError{"<element\n", "Markup end or additionnal property was expected on line "
                                   "test.dab:2"},
        DialectError{"<e>", "A closing markup was expected to close the XML scope 'e' opened on "
                            "line 1, on line test.dab:1"}));

TEST_F(XmlTest, DirectivesInContentAndValues)
{
  // The process id in the directory name keeps runs sharing a temporary directory apart.
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("orb_xml_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "part.xml") << "<inner k=\"1\"/>";
  std::ofstream(dir / "v.dab") << "= 7";
  // @insert is used both as an attribute value and as markup content. The bare names are found
  // next to main.xml, since the working directory is not dir.
  std::ofstream(dir / "main.xml") << "<a v=@insert \"v.dab\">\n  <@insert \"part.xml\"/>\n</a>";
  auto *tree = static_cast<SmallConf *>(
      bunny_load_configuration(BC_XML, (dir / "main.xml").c_str(), nullptr, ""));
  // The files are removed right after loading, before any assertion can stop the test, so the
  // directory never outlives it.
  std::filesystem::remove_all(dir);
  ASSERT_NE(tree, nullptr) << errorText();
  const char *value = nullptr;
  // v takes the 7 that v.dab gives its root, and [0][0] is the inner element inserted from
  // part.xml.
  EXPECT_TRUE(bunny_configuration_getf_string(tree, &value, "[0].v") && std::string(value) == "7");
  EXPECT_TRUE(bunny_configuration_getf_string(tree, &value, "[0][0].k") &&
              std::string(value) == "1");
  bunny_delete_configuration(tree);
}

} // namespace
} // namespace orb::config::testing
