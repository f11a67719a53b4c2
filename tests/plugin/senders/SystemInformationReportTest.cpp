/*
 * Checks the plain-text report built from a JSON description of the graphics system, comparing the
 * whole text in each case. The blocks come in a fixed order, whatever the order of the keys, and a
 * missing key leaves out its block. The texture units are the exception: any JSON object gets that
 * block. A null counts as missing and stays silent, while a value of the wrong type is left out
 * with a warning.
 */
#include "plugin/senders/SystemInformationReport.h"

#include <string>

#include <cpprest/json.h>
#include <gtest/gtest.h>

#include "base/data/Text.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using quillo::logging::Level;
using web::json::value;

// The texture unit block when none of its seven keys is present, each shown as -1. It ends up in
// most expected texts because a JSON object without these keys still produces it.
const std::string noUnits =
    "Maximum Texture Units: \n\tVertex: -1\n\tGeometry: -1\n\tTessCtrl: -1\n\tTessEval: -1\n\tFragment: -1\n"
    "\tCompute: -1\n\tTotal: -1\n";

// The formatter returns wide text, which is converted so that it can be compared with the narrow
// literals. Malformed JSON makes the parser throw, which fails the test instead of giving an empty
// report.
std::string report(const std::string& json) {
  return quillo::data::wstringToString(formatSystemInformation(value::parse(json)));
}

// The vram value is divided by 1024 and rounded down: 8388608 gives 8192 and 2047 gives 1. A
// negative number and the largest 64-bit value both read "unknown". A list prints its heading, one
// line per element and a blank closing line, so an empty list still leaves its heading, while a
// null list leaves nothing. Texture unit keys that are absent show -1, just like one given as -1.
TEST(SystemInformationReportTest, BlocksInOrderForTheKeysPresent) {
  const struct {
    const char* name;
    const char* json;
    std::string expected;
  } cases[] = {
      {"no keys", "{}", noUnits},
      {"not an object: null", "null", ""},
      {"not an object: a number", "3", ""},
      {"version", R"({"RenderVersion": "Kalvo: v2021.01.03"})",
       "KALVO Standalone Version: \n\tKalvo: v2021.01.03\n" + noUnits},
      {"vram in KiB shown in MiB", R"({"vram": 8388608})", "VRAM (MB): \n\t8192\n" + noUnits},
      {"vram rounds down", R"({"vram": 2047})", "VRAM (MB): \n\t1\n" + noUnits},
      {"vram all ones", R"({"vram": 18446744073709551615})", "VRAM (MB): \n\tunknown\n" + noUnits},
      {"vram negative", R"({"vram": -1})", "VRAM (MB): \n\tunknown\n" + noUnits},
      {"vram null", R"({"vram": null})", noUnits},
      {"GL texts", R"({"glVendor": "Mesa", "glShaderVersion": "4.50", "glVersion": "4.5 Mesa 22.3", "glRenderer": "llvmpipe"})",
       "GL Renderer: \n\tllvmpipe\nGL Version: \n\t4.5 Mesa 22.3\nGL Vendor: \n\tMesa\nGL Shader Version: \n\t4.50\n" +
           noUnits},
      {"limits", R"({"maxTextureSize": 16384, "maxTesselationLevel": 64})",
       "Maximum Tesselation Level: \n\t64\nMaximum Texture Size: \n\t16384\n" + noUnits},
      {"texture units, some absent",
       R"({"maxVertexTextureUnits": 32, "maxFragmentTextureUnits": 16, "maxTotalTextureUnits": 192, "maxComputeTextureUnits": -1})",
       "Maximum Texture Units: \n\tVertex: 32\n\tGeometry: -1\n\tTessCtrl: -1\n\tTessEval: -1\n\tFragment: 16\n"
       "\tCompute: -1\n\tTotal: 192\n"},
      {"all texture units",
       R"({"maxVertexTextureUnits": 1, "maxGeometryTextureUnits": 2, "maxTessCtrlTextureUnits": 3,
           "maxTessEvalTextureUnits": 4, "maxFragmentTextureUnits": 5, "maxComputeTextureUnits": 6,
           "maxTotalTextureUnits": 7})",
       "Maximum Texture Units: \n\tVertex: 1\n\tGeometry: 2\n\tTessCtrl: 3\n\tTessEval: 4\n\tFragment: 5\n"
       "\tCompute: 6\n\tTotal: 7\n"},
      {"both lists with their closing line",
       R"({"glSupportedShaderVersions": ["4.50", "4.40"], "glExtensions": ["GL_ARB_a", "GL_ARB_b"]})",
       noUnits + "GL Extensions: \n\tGL_ARB_a\n\tGL_ARB_b\n\nGL Supported Shader Versions: \n\t4.50\n\t4.40\n\n"},
      {"empty list", R"({"glExtensions": []})", noUnits + "GL Extensions: \n\n"},
      {"lists the render API leaves null", R"({"glExtensions": null, "glSupportedShaderVersions": null})", noUnits},
      {"every key",
       R"({"RenderVersion": "K", "vram": 1024, "glRenderer": "R", "glVersion": "V", "glVendor": "M",
           "glShaderVersion": "S", "maxTesselationLevel": 1, "maxTextureSize": 2, "maxVertexTextureUnits": 3,
           "maxGeometryTextureUnits": 4, "maxTessCtrlTextureUnits": 5, "maxTessEvalTextureUnits": 6,
           "maxFragmentTextureUnits": 7, "maxComputeTextureUnits": 8, "maxTotalTextureUnits": 9,
           "glExtensions": ["E"], "glSupportedShaderVersions": ["W"], "unknownKey": true})",
       "KALVO Standalone Version: \n\tK\nVRAM (MB): \n\t1\nGL Renderer: \n\tR\nGL Version: \n\tV\nGL Vendor: \n\tM\n"
       "GL Shader Version: \n\tS\nMaximum Tesselation Level: \n\t1\nMaximum Texture Size: \n\t2\n"
       "Maximum Texture Units: \n\tVertex: 3\n\tGeometry: 4\n\tTessCtrl: 5\n\tTessEval: 6\n\tFragment: 7\n"
       "\tCompute: 8\n\tTotal: 9\nGL Extensions: \n\tE\n\nGL Supported Shader Versions: \n\tW\n\n"},
      {"non-ASCII text", R"({"glRenderer": "R\u00e9nderer \u6f22"})", "GL Renderer: \n\tR\u00e9nderer \u6f22\n" + noUnits},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(report(c.json), c.expected);
  }
}

// A wrong type costs only the value concerned. A bad texture unit count falls back to -1 within
// its block, and a list with a number in it still prints the text that stood before the number. An
// array as the root gives an empty report.
TEST(SystemInformationReportTest, MembersOfTheWrongTypeAreLeftOutWithAWarning) {
  const struct {
    const char* json;
    std::string expected;
    const char* warning;
  } cases[] = {
      {R"({"vram": "lots"})", noUnits, R"("vram" is not a number)"},
      {R"({"glRenderer": 5})", noUnits, R"("glRenderer" is not a text)"},
      {R"({"maxTextureSize": "big"})", noUnits, R"("maxTextureSize" is not a number)"},
      {R"({"maxTotalTextureUnits": [1]})", noUnits, R"("maxTotalTextureUnits" is not a number)"},
      {R"({"glExtensions": "GL_ARB_a"})", noUnits, R"("glExtensions" is not a list)"},
      {R"({"glExtensions": ["GL_ARB_a", 7]})", noUnits + "GL Extensions: \n\tGL_ARB_a\n\n",
       R"("glExtensions" is not a list of texts)"},
      {R"([1, 2])", "", "the system information is not an object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Created anew for each case, so a warning from an earlier case cannot satisfy this one.
    kalvo::test::LogCapture capture;
    EXPECT_EQ(report(c.json), c.expected);
    EXPECT_TRUE(capture.contains(Level::Warning, c.warning)) << capture.text();
  }
  // Separates null from a wrong type: neither a null root nor a null list may log anything at any
  // level.
  kalvo::test::LogCapture quiet;
  EXPECT_EQ(report("null"), "");
  EXPECT_EQ(report(R"({"glExtensions": null})"), noUnits);
  EXPECT_TRUE(quiet.messages().empty()) << quiet.text();
}

}  // namespace
}  // namespace pryden::shared
