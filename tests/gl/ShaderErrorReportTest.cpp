/*
 * Checks the two halves of a compile error report as pure text work, without a driver. Parsing
 * turns a driver log into a map from line number to message, and the listing prints the source
 * around those lines with the messages set between bars. Without any error line the whole source
 * is numbered instead.
 */
#include "gl/ShaderErrorReport.h"

#include <sstream>

#include <gtest/gtest.h>

#include "support/LogCapture.h"

namespace quillo::gl {
namespace {

using quillo::logging::Level;

std::string numberedSource(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) {
    text += "line " + std::to_string(i) + "\n";
  }
  return text;
}

std::string listing(const ShaderErrorReport& report) {
  std::ostringstream out;
  report.writeListing(out);
  return out.str();
}

std::string numbered(int i) {
  std::ostringstream out;
  out.width(5);
  out << i;
  return out.str() + ":\tline " + std::to_string(i) + "\n";
}

const std::string kBar(100, '=');

TEST(ShaderErrorReportTest, ParsesEachDriverFormat) {
  // The map is ordered by line number, so the order of messages in the log is lost. Text without a
  // line number, such as the closing error count, adds no entry.
  const struct {
    const char* name;
    const char* log;
    std::map<std::uint64_t, std::string> expected;
  } cases[] = {
      {"Mesa line and column",
       "0:2(10): error: syntax error, unexpected IDENTIFIER\n0:7(1): error: `x' undeclared\n",
       {{2, "0:2(10): error: syntax error, unexpected IDENTIFIER"}, {7, "0:7(1): error: `x' undeclared"}}},
      {"file(line)", "0(12) : error C0000: syntax error\n0(3) : warning C7050: unused\n",
       {{12, "0(12) : error C0000: syntax error"}, {3, "0(3) : warning C7050: unused"}}},
      {"ERROR: file:line:", "ERROR: 0:12: 'x' : undeclared identifier\nERROR: 1 compilation errors.\n",
       {{12, "ERROR: 0:12: 'x' : undeclared identifier"}}},
      {"later message for a line wins", "0(4) : error first\n0(4) : error second\n", {{4, "0(4) : error second"}}},
      {"no known form", "something went wrong\n", {}},
      {"empty log", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShaderErrorReport::parseErrorLines(c.log), c.expected);
  }
}

TEST(ShaderErrorReportTest, LineNumberTooLargeIsLoggedAndSkipped) {
  kalvo::test::LogCapture capture;
  const auto lines = ShaderErrorReport::parseErrorLines("0(99999999999999999999999) : error a\n0(5) : error b\n");
  EXPECT_EQ(lines, (std::map<std::uint64_t, std::string>{{5, "0(5) : error b"}}));
  EXPECT_TRUE(capture.contains(Level::Warning, "Error parsing shader src: ")) << capture.text();
}

TEST(ShaderErrorReportTest, WithoutErrorLinesEveryLineIsNumbered) {
  ShaderErrorReport report;
  report.sourceText = "a\nb";
  // The last line has no newline in the source and gets none here.
  EXPECT_EQ(listing(report), "    1:\ta\n    2:\tb");
}

TEST(ShaderErrorReportTest, ErrorNearTheStartHasNoHeader) {
  ShaderErrorReport report;
  report.sourceText = numberedSource(40);
  report.fileName = "data/a.fs";
  report.errorLines = {{5, "0(5) : error boom"}};
  std::string expected;
  for (int i = 1; i <= 15; ++i) {
    expected += i == 5 ? "ERROR:\tline 5\n" : numbered(i);
  }
  expected += kBar + "\n>>>>> 0(5) : error boom\n" + kBar + "\n";
  EXPECT_EQ(listing(report), expected);
}

TEST(ShaderErrorReportTest, TwoCloseErrorsShareOneRegion) {
  ShaderErrorReport report;
  report.sourceText = numberedSource(60);
  report.fileName = "data/b.fs";
  report.errorLines = {{30, "msg30"}, {35, "msg35"}};
  std::string expected = kBar + "\nShader: data/b.fs\n" + kBar + "\n";
  for (int i = 20; i <= 45; ++i) {
    expected += i == 30 ? "ERROR:\tline 30\n" : numbered(i);
    if (i == 40) {
      expected += kBar + "\n>>>>> msg30\n" + kBar + "\n";
    }
  }
  expected += kBar + "\n>>>>> msg35\n" + kBar + "\n";
  EXPECT_EQ(listing(report), expected);
}

TEST(ShaderErrorReportTest, RegionCutByTheEndClosesAtTheLastLine) {
  ShaderErrorReport report;
  report.sourceText = "l1\nl2\nl3";
  report.fileName = "f";
  report.errorLines = {{2, "m"}};
  EXPECT_EQ(listing(report), "    1:\tl1\nERROR:\tl2\n    3:\tl3\n" + kBar + "\n>>>>> m\n" + kBar + "\n");
}

}  // namespace
}  // namespace quillo::gl
