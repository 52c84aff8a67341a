// Directives in files on disk: where each one loads, directories, search paths, text
// files, and the failures.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

#include "config/load/Directives.hpp"
#include "config/read/Directive.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/configuration.h"
#include "RivodeSupport.hpp"

namespace orb::config::testing
{

using enum Family;
namespace
{

class DirectiveTest : public RivodeTest
{
 protected:
  // Each test gets a fresh folder from mkdtemp, so files written by one test never meet another's.
  // TearDown removes it.
  void SetUp() override
  {
    RivodeTest::SetUp();
    char pattern[] = "/tmp/orb-directives-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override
  {
    std::system(("rm -rf '" + dir + "'").c_str());
    RivodeTest::TearDown();
  }

  std::string write(const std::string &name, const std::string &text)
  {
    const std::string path = dir + "/" + name;
    // Binary mode writes the text byte for byte, so "\r" and tabs reach the reader unchanged.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  void makeDir(const std::string &name) { ASSERT_EQ(::mkdir((dir + "/" + name).c_str(), 0700), 0); }

  SmallConf *load(const std::string &name)
  {
    // main.dab is loaded from the test folder as a Rivode file into root. The result is the loaded
    // tree, or null on failure.
    return static_cast<SmallConf *>(
        bunny_load_configuration(BC_DABSIC, (dir + "/" + name).c_str(), &root));
  }
  std::string text(const char *path)
  {
    const char *value = nullptr;
    SmallConf *node = at(path);
    return node && node->GetString(value) ? value : "<none>";
  }

  static std::string realName(const std::string &path)
  {
    char real[PATH_MAX];
    // Symbolic links are resolved because reports name canonical paths. A name that cannot be
    // resolved gives "".
    return ::realpath(path.c_str(), real) ? real : "";
  }

  std::string dir;
};

TEST_F(DirectiveTest, IncludeMergesAtTheRoot)
{
  write("other.dab", "[s b = 2 a = 3]");
  // The @include sits inside [s ...], but other.dab's own [s ...] lands on the root's s. Its
  // contents merge with what s already holds: a becomes 3, b is added and c stays 0.
  write("main.dab", "[s a = 1 c = 0 @include \"other.dab\"]");
  ASSERT_NE(load("main.dab"), nullptr) << errorText();
  EXPECT_EQ(text("s.a"), "3");
  EXPECT_EQ(text("s.b"), "2");
  EXPECT_EQ(text("s.c"), "0");
}

TEST_F(DirectiveTest, InsertLoadsIntoTheCurrentScope)
{
  write("fields.dab", "x = 1 y = \"two\"");
  // @insert puts the file's fields where it is written: inside s, and as the value of t. Nothing
  // reaches the root, as the check on "x" shows.
  write("main.dab", "[s @insert \"fields.dab\"] t = @insert \"fields.dab\"");
  ASSERT_NE(load("main.dab"), nullptr) << errorText();
  EXPECT_EQ(text("s.x"), "1");
  EXPECT_EQ(text("s.y"), "two");
  EXPECT_EQ(text("t.y"), "two");
  EXPECT_EQ(at("x"), nullptr);
}

TEST_F(DirectiveTest, PushAppendsElementsInPlace)
{
  // A file made only of "= 2, 3" gives elements rather than fields.
  write("more.dab", "= 2, 3");
  write("main.dab", "list = {1, @push \"more.dab\", 4}");
  ASSERT_NE(load("main.dab"), nullptr) << errorText();
  SmallConf *list = at("list");
  ASSERT_EQ(list->elements().size(), 4u);
  for (int i = 0; i < 4; ++i)
  {
    // The list reads 1, 2, 3, 4: the pushed elements land between the written ones, in order. Each
    // is moved under list itself.
    EXPECT_EQ(list->elements()[i]->value_text, std::to_string(i + 1));
    EXPECT_EQ(list->elements()[i]->parent, list);
  }
  // No temporary node is left behind, and the push counter is back to zero after the load.
  EXPECT_EQ(at("list._Temporary"), nullptr);
  EXPECT_EQ(processState().justPushed, 0);
}

// Written among the fields of a scope element, "@push" appends to that element, which is
// still being read.
TEST_F(DirectiveTest, PushInsideAScopeElementAppendsToIt)
{
  write("more.dab", "= 2, 3");
  // Each push adds two elements, so the element ends with 4. The field x written after the pushes
  // is still read into the same element.
  write("main.dab", "list = {[@push \"more.dab\" @push \"more.dab\" x = 1]}");
  ASSERT_NE(load("main.dab"), nullptr) << errorText();
  SmallConf *element = at("list[0]");
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->elements().size(), 4u);
  EXPECT_EQ(text("list[0].x"), "1");
}

TEST_F(DirectiveTest, PushOfADirectoryAppendsEveryFile)
{
  makeDir("more");
  write("more/x.dab", "= 2");
  write("more/y.dab", "= 3, 4");
  write("main.dab", "list = {1, @push \"more\", 5}");
  ASSERT_NE(load("main.dab"), nullptr) << errorText();
  SmallConf *list = at("list");
  // x.dab gives one element and y.dab gives two, so 1 + 3 + 1 = 5.
  ASSERT_EQ(list->elements().size(), 5u);
  EXPECT_EQ(list->elements().front()->value_text, "1");
  EXPECT_EQ(list->elements().back()->value_text, "5");
  int sum = 0;
  // Only the first and last elements are checked by position. The sum 1+2+3+4+5 = 15 shows every
  // file's values arrived, whatever order the files came in.
  for (SmallConf *element : list->elements())
    sum += element->integerCache();
  EXPECT_EQ(sum, 15);
}

TEST_F(DirectiveTest, IncludeOfADirectoryLoadsEveryVisibleFile)
{
  makeDir("parts");
  write("parts/a.dab", "a = 1");
  write("parts/b.dab", "b = 2");
  write("parts/.hidden.dab", "h = 3");
  write("main.dab", "@include \"parts\"");
  ASSERT_NE(load("main.dab"), nullptr) << errorText();
  EXPECT_EQ(text("a"), "1");
  EXPECT_EQ(text("b"), "2");
  // A file whose name starts with '.' is skipped.
  EXPECT_EQ(at("h"), nullptr);
  // After the load, the list of search folders is back to a single entry.
  EXPECT_EQ(processState().filePath.size(), 1u);
}

TEST_F(DirectiveTest, AddPathIsSearchedUntilTheLoadEnds)
{
  makeDir("lib");
  write("lib/inner.dab", "inner = 5");
  write("main.dab", "@addpath \"lib\"\n@include \"inner.dab\"");
  // The number of search folders is taken before the load. The folder @addpath adds must be gone
  // again once the load ends.
  const std::size_t paths = processState().filePath.size();
  ASSERT_NE(load("main.dab"), nullptr) << errorText();
  EXPECT_EQ(text("inner"), "5");
  EXPECT_EQ(processState().filePath.size(), paths);
  EXPECT_EQ(processState().pathsToPop, 0);
}

TEST_F(DirectiveTest, FileNameMayBeAnExpressionAndFormatAWord)
{
  write("settings.cfg", "speed = 4");
  // name is resolved to its value "settings.cfg". The word dab makes that file read as a Rivode
  // file, whatever its ending.
  write("main.dab", "name = \"settings.cfg\"\n[s @insert dab name]");
  ASSERT_NE(load("main.dab"), nullptr) << errorText();
  EXPECT_EQ(text("s.speed"), "4");
}

TEST_F(DirectiveTest, TextFilesBecomeOneString)
{
  write("note.txt", "line one\n\tindented (kept)\n");
  write("tpl.txt", "Hi $(who)! END] ignored");
  write("main.dab", "who = \"you\" n = @insert \"note.txt\" t = @insert txt ($, END) \"tpl.txt\"");
  ASSERT_NE(load("main.dab"), nullptr) << errorText();
  // The text is kept whole, but the tab comes back as eight spaces.
  EXPECT_EQ(text("n"), "line one\n        indented (kept)\n");
  // In "($, END)", "$(who)" is replaced by the value of who, and "END" ends the text, so "]
  // ignored" is dropped.
  EXPECT_EQ(text("t"), "Hi you! ");
}

struct FailureCase
{
  // main is the text of main.dab. error is the expected errno. report is a piece of the expected
  // error text.
  const char *main;
  int error;
  const char *report;
};

void PrintTo(const FailureCase &c, std::ostream *out)
{
  *out << '"' << c.main << '"';
}

class DirectiveFailure : public DirectiveTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(DirectiveFailure, FailsTheLoadWithItsReport)
{
  // These fixture files are written for every case: one includes itself, two include each other,
  // and one stops after '='.
  write("self.dab", "@include \"self.dab\"");
  write("ping.dab", "@include \"pong.dab\"");
  write("pong.dab", "@include \"ping.dab\"");
  write("broken.dab", "x = ");
  write("main.dab", GetParam().main);
  EXPECT_EQ(load("main.dab"), nullptr);
  EXPECT_EQ(errno, GetParam().error);
  EXPECT_NE(errorText().find(GetParam().report), std::string::npos) << errorText();
  // Whatever the failure, the search folder list and the list of files being read are each back to
  // one entry.
  EXPECT_EQ(processState().filePath.size(), 1u);
  EXPECT_EQ(processState().fileRead.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DirectiveFailure,
    ::testing::Values(FailureCase{"@include \"missing.dab\"", ENOENT,
                                  "-> false (Cannot find file  missing.dab on line 1)"},
                      FailureCase{"\n@insert \"self.dab\"", ELOOP, "(Error while loading "},
                      FailureCase{"@include \"ping.dab\"", ELOOP, "(Error while loading "},
                      FailureCase{"@include \"broken.dab\"", kSyntaxError,
                                  "A scope, value or directive was expected after '=' on line "},
                      FailureCase{"@include txt (a, b \"x.txt\"", kSyntaxError,
                                  "The token ')' was expected to close the text terminator "
                                  "list for the directive on line "},
                      FailureCase{"@include", kSyntaxError,
                                  "(Cannot resolve directive   on line 1)"},
                      FailureCase{"@include nothing", kSyntaxError,
                                  "Undefined variable or unresolvable address nothing"}));

// The nesting bound holds across the files directives nest, and a failure gives it back.
TEST_F(DirectiveTest, NestingIsBoundedAcrossIncludedFiles)
{
  std::string inner, outer;
  // Each file alone nests 150 scopes, under the bound of 256. The outer file's 150 plus the inner
  // file's 150 make 300, which goes past it.
  for (int i = 0; i < 150; ++i)
  {
    inner += "[i ";
    outer += "[o ";
  }
  write("inner.dab", inner + std::string(150, ']'));
  write("main.dab", outer + "@insert \"inner.dab\"" + std::string(150, ']'));
  EXPECT_EQ(load("main.dab"), nullptr);
  EXPECT_NE(errorText().find("The nesting is too deep. Maximum is 256 on line "),
            std::string::npos);
  SmallConf fresh;
  // The same inner text reads on its own right after the failure, so the failed load left no
  // nesting depth counted.
  EXPECT_TRUE(readRivode(inner + std::string(150, ']'), "again.dab", fresh)) << errorText();
}

// Each file inserts the next twice: the work doubles with each file, far below the bound on
// nested includes. One load's work is bounded instead, and the next load starts afresh; what
// directives add is bounded in bytes, the file the caller names only as any file is.
TEST_F(DirectiveTest, OneLoadBoundsTheFilesAndBytesItReads)
{
  for (int i = 0; i < 30; ++i)
  {
    const std::string next = "\"f" + std::to_string(i + 1) + ".dab\"";
    // f0 to f29 each insert the next file twice, and f30 holds only x. Loading fk opens 2^(31-k) -
    // 1 files, so f0 alone would open far more than 1024.
    write("f" + std::to_string(i) + ".dab", "[l @insert " + next + " ] [r @insert " + next + " ]");
  }
  write("f30.dab", "x = 1");
  errno = 0;
  EXPECT_EQ(load("f0.dab"), nullptr);
  EXPECT_EQ(errno, EMFILE);
  EXPECT_NE(errorText().find("(one load opens at most 1024 files)"), std::string::npos);
  root.Clear();
  // f21 gives 2^10 - 1 = 1023 files, just under the bound. root.Clear() comes before it so the
  // failed load's partial tree cannot count.
  ASSERT_NE(load("f21.dab"), nullptr) << "1023 files in all";
  // From f21, nine levels of l and r scopes lead down to f30's x.
  EXPECT_EQ(text("l.l.l.l.l.l.l.l.r.x"), "1");
  root.Clear();

  // Two inserts of about 9 MiB each pass 16777216 bytes and fail with EFBIG. One insert alone
  // stays under the bound.
  write("big.dab", "' " + std::string(9 * 1024 * 1024, 'x'));
  write("twice.dab", "[a @insert \"big.dab\" ] [b @insert \"big.dab\" ]");
  write("once.dab", "[a @insert \"big.dab\" ]");
  errno = 0;
  EXPECT_EQ(load("twice.dab"), nullptr);
  EXPECT_EQ(errno, EFBIG);
  EXPECT_NE(errorText().find("(the files a load's directives add hold at most 16777216 bytes)"),
            std::string::npos);
  root.Clear();
  EXPECT_NE(load("once.dab"), nullptr) << errorText();
  root.Clear();
  // The file the caller names is not held to what directives may add.
  write("huge.dab", "' " + std::string(17 * 1024 * 1024, 'x') + "\nx = 2");
  // A 17 MiB file loads when the caller names it directly, and the x after the long line is still
  // read.
  ASSERT_NE(load("huge.dab"), nullptr) << errorText();
  EXPECT_EQ(text("x"), "2");
}

// Every way out of the confining folder, each first shown to reach the outside file when
// nothing confines the load, then refused by canonical name with the file named on standard
// error. The outside folder is one the test makes, a sibling of the confining one.
TEST_F(DirectiveTest, SandboxRefusesEveryWayOut)
{
  char pattern[] = "/tmp/orb-outside-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string outside = realName(pattern);
  std::ofstream(outside + "/secret.dab") << "secret = 7\n";
  std::ofstream(outside + "/secret.txt") << "secret = 7\n";
  // Both folders were made by mkdtemp under /tmp, so "../" plus the outside folder's base name
  // reaches it from dir.
  const std::string sibling = "../" + outside.substr(outside.rfind('/') + 1);
  makeDir("sub");
  makeDir("links");
  // These three links lead outside: one link to a file, one link inside a folder that gets listed,
  // and one link to the whole outside folder.
  ASSERT_EQ(::symlink((outside + "/secret.dab").c_str(), (dir + "/link.dab").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "/secret.dab").c_str(), (dir + "/links/in.dab").c_str()), 0);
  ASSERT_EQ(::symlink(outside.c_str(), (dir + "/away").c_str()), 0);

  struct Case
  {
    const char *what;
    std::string file;
    std::string text;
    const char *secret; // where the outside value lands when nothing confines the load
    // refused is the name standard error must show, given as the canonical outside file.
    std::string refused;
  };
  const std::string secret = outside + "/secret.dab";
  const Case cases[] = {
      {"absolute name", "main.dab", "@include \"" + secret + "\"", "secret", secret},
      {"up and across", "main.dab", "@include \"" + sibling + "/secret.dab\"", "secret", secret},
      {"from a subfolder", "sub/main.dab", "@include \"../" + sibling + "/secret.dab\"", "secret",
       secret},
      {"text block", "main.dab", "[p @insert txt \"" + outside + "/secret.txt\" ]", "p",
       outside + "/secret.txt"},
      {"INI", "main.ini", "[s]\n@include \"" + secret + "\"\n", "secret", secret},
      {"JSON", "main.json", "{\"a\": {@insert \"" + sibling + "/secret.dab\"}}", "a.secret",
       secret},
      {"link to a file", "main.dab", "@include \"link.dab\"", "secret", secret},
      {"link in a listed folder", "main.dab", "[l @insert \"links\" ]", "l.secret", secret},
      {"linked folder", "main.dab", "@include \"away/secret.dab\"", "secret", secret},
      {"search folder outside", "main.dab", "@addpath \"" + outside + "\"\n@include \"secret.dab\"",
       "secret", secret},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.what);
    write(c.file, c.text);
    const std::string path = dir + "/" + c.file;
    // The format is chosen from the file name, so main.ini and main.json go through their own
    // readers.
    const int format = bunny_which_format(path.c_str());
    root.Clear();
    ASSERT_NE(bunny_load_configuration(format, path.c_str(), &root, ""), nullptr) << errorText();
    // Unconfined, each way out does reach the outside value 7. This shows the refusal below is
    // what keeps it out.
    ASSERT_NE(text(c.secret).find('7'), std::string::npos);

    root.Clear();
    // Confining to dir must now turn the same load into an EPERM failure that names both the file
    // and the canonical folder.
    ASSERT_TRUE(setDirectiveSandbox(dir));
    ::testing::internal::CaptureStderr();
    errno = 0;
    EXPECT_EQ(bunny_load_configuration(format, path.c_str(), &root, ""), nullptr);
    EXPECT_EQ(errno, EPERM);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.refused), std::string::npos) << said;
    EXPECT_NE(said.find(" is outside the folder " + realName(dir) + " and is not read.\n"),
              std::string::npos)
        << said;
    // The outside value must not appear, not even partly loaded.
    EXPECT_EQ(text(c.secret).find('7'), std::string::npos);
    // The confinement is cleared before the next case, so every case starts unconfined.
    ASSERT_TRUE(setDirectiveSandbox(""));
  }
  std::system(("rm -rf '" + outside + "'").c_str());
}

TEST_F(DirectiveTest, SandboxLetsEveryWayInThrough)
{
  makeDir("sub");
  write("inside.dab", "kept = 1\n");
  write("sub/deeper.dab", "deep = 2\n");
  ASSERT_EQ(::symlink((dir + "/inside.dab").c_str(), (dir + "/sub/near.dab").c_str()), 0);
  write("main.dab", "@include \"" + dir +
                        "/inside.dab\"\n@include \"sub/../sub/deeper.dab\"\n"
                        "[s @insert \"sub/near.dab\" ]\n");
  // The sandbox is set to dir/sub/.., which resolves to dir itself. An absolute name inside it, a
  // sub/../sub path and a link pointing inside all pass, and nothing is written to standard error.
  ASSERT_TRUE(setDirectiveSandbox(dir + "/sub/.."));
  ::testing::internal::CaptureStderr();
  ASSERT_NE(load("main.dab"), nullptr) << errorText();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(text("kept"), "1");
  EXPECT_EQ(text("deep"), "2");
  EXPECT_EQ(text("s.kept"), "1");
}

// The file named by the caller is held to the same folder as the ones it includes.
TEST_F(DirectiveTest, SandboxHoldsTheFirstFileToo)
{
  makeDir("box");
  write("first.dab", "x = 1\n");
  ASSERT_TRUE(setDirectiveSandbox(dir + "/box"));
  ::testing::internal::CaptureStderr();
  errno = 0;
  EXPECT_EQ(load("first.dab"), nullptr);
  EXPECT_EQ(errno, EPERM);
  // The caller's own file is refused with the exact message: dir/first.dab lies outside dir/box.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "The file " + realName(dir) + "/first.dab is outside the folder " +
                realName(dir + "/box") + " and is not read.\n");
}

// A folder that cannot be confined to keeps the confinement there was: failing open would
// let every file through.
TEST_F(DirectiveTest, SandboxThatCannotBeSetKeepsTheFormerOne)
{
  write("file.dab", "x = 1\n");
  makeDir("box");
  ASSERT_TRUE(setDirectiveSandbox(dir + "/box"));
  const struct
  {
    std::string folder;
    int error;
  } cases[] = {{dir + "/none", ENOENT}, {dir + "/file.dab", ENOTDIR}};
  for (const auto &c : cases)
  {
    errno = 0;
    EXPECT_FALSE(setDirectiveSandbox(c.folder)) << c.folder;
    EXPECT_EQ(errno, c.error) << c.folder;
    ::testing::internal::CaptureStderr();
    // After each failed set, dir/box still confines the load, so file.dab in dir is still refused.
    EXPECT_EQ(load("file.dab"), nullptr) << c.folder;
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("outside the folder"),
              std::string::npos);
  }
}

TEST_F(RivodeTest, UnknownDirectiveIsNoField)
{
  // @import is no directive. Its text is not taken as a field, and the read fails expecting an end
  // of scope.
  EXPECT_FALSE(read("@import \"x\""));
  EXPECT_NE(errorText().find("An end of scope was expected on line test.dab:1"), std::string::npos);
}

TEST_F(RivodeTest, RecognisingADirectiveConsumesNothing)
{
  const std::string code = "@include \"x\"";
  std::size_t pos = 0;
  // readDirective reports kDone for @include but leaves pos at 0. It only recognises the directive
  // and does not read it.
  EXPECT_EQ(readDirective(code, pos, root, root, text::skipSeparators, kTernary, true, "t"),
            text::kDone);
  EXPECT_EQ(pos, 0u);
  const std::string other = "@x.y";
  // pos is still 0 here, so "@x.y" is tested from its start and reported as no directive.
  EXPECT_EQ(readDirective(other, pos, root, root, text::skipSeparators, kTernary, true, "t"),
            text::kAbsent);
}

} // namespace
} // namespace orb::config::testing
