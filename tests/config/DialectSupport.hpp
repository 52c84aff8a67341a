// Shared fixture of the Lua, Lisp and XML reader tests: the Rivode reader fixture, with a
// check of a refused text by its report, line and errno.
#pragma once

#include <cerrno>
#include <string>

#include "RivodeSupport.hpp"
#include "config/read/DialectReaders.hpp"

namespace orb::config::testing
{

using Reader = bool (*)(std::string_view code, const char *file, SmallConf &root);

struct DialectError
{
  std::string code;
  const char *report; // expected on the error channel, file and line included
};

inline void PrintTo(const DialectError &c, std::ostream *out)
{
  *out << '"' << c.code << '"';
}

class DialectTest : public RivodeTest
{
 protected:
  // The read fails with errno 10001 and writes exactly this syntax report.
  void expectRefused(Reader reader, const char *file, const DialectError &c)
  {
    ::testing::internal::CaptureStderr();
    errno = 0;
    EXPECT_FALSE(reader(c.code, file, root));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(errno, kSyntaxError);
    const std::string errors = errorText();
    EXPECT_NE(errors.find(std::string("Syntax error encountered - ") + c.report + ".\n"),
              std::string::npos)
        << errors;
  }

  SmallConf &node(std::string_view path)
  {
    SmallConf *found = at(path);
    if (found == nullptr)
    {
      ADD_FAILURE() << "no node at " << path;
      return root;
    }
    return *found;
  }

  std::string text(std::string_view path)
  {
    const char *value = nullptr;
    return node(path).GetString(value) ? value : "(no value)";
  }
};

} // namespace orb::config::testing
