/*
 * Exercises the debug routes that serve trace files and a trace viewer over HTTP. The fixture
 * starts a listener over two scratch folders, one for each kind of file, and a third folder holds
 * a file that must stay out of reach. Requests go through get(), so routing, name checks, content
 * types and status codes are tested together, while isServableFileName() is also tested directly.
 * Two tests stand apart from the listener: one counts registered routes, the other scans the
 * viewer page shipped in the source tree.
 */
#include "rest/DebugRestEndpoint.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "base/data/Text.h"
#include "detail/RestFixtures.h"
#include "rest/RestRouter.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace pryden::shared {
namespace {

using kalvo::test::HttpReply;
using kalvo::test::ScratchFolder;
using quillo::logging::Level;

// The environment variable wins over the path compiled in, so the tests can run where the source
// tree has moved.
std::filesystem::path sourceFolder() {
  const char* root = std::getenv("KALVO_TEST_DATA");
  return root ? std::filesystem::path(root) : std::filesystem::path(KALVO_SOURCE_DIR);
}

class DebugRestEndpointTest : public ::testing::Test {
protected:
  // The members already exist when this body runs, so the routes are registered before these files
  // are written. The files therefore have to be looked up when a request arrives, not when the
  // routes are added.
  DebugRestEndpointTest() {
    listener.recordAnswers();
    std::filesystem::create_directories(viewer.path());
    viewer.write("index.html", "<html>viewer</html>");
    viewer.write("app.js", "draw();");
    viewer.write("notes.txt", "not served");
    std::filesystem::copy_file(sourceFolder() / "tests/rest/data/trace_fixture.json",
                               traces.file("kalvo_standalone_performance_12.json"));
    outside.write("secret.json", "{\"secret\": 1}");
    // The link has an acceptable name and lies in the trace folder, yet its target does not. The
    // name check alone cannot refuse it.
    std::filesystem::create_symlink(outside.file("secret.json"), traces.file("link.json"));
  }
  HttpReply get(const std::string& tail) const { return listener.send({"GET", "/pryden/v1/debug" + tail}); }

  // The folders are declared before the listener because its set-up callback reads their paths
  // while it is being constructed. Members are destroyed in reverse order, so the listener also
  // goes away before them.
  ScratchFolder viewer;
  ScratchFolder traces;
  ScratchFolder outside;
  kalvo::test::ListenerFixture listener{
      [this](RestRouter& router) { ASSERT_TRUE(addDebugRoutes(router, true, viewer.path(), traces.path())); }};
  kalvo::test::LogCapture log;
};

TEST_F(DebugRestEndpointTest, AcceptsPlainFileNamesOnly) {
  const struct {
    const char16_t* name;
    bool isServable;
  } cases[] = {
      {u"a/b", false},          {u"a\\b", false},        {u"..", false},    {u".", false},
      {u"C:x", false},          {u"..%2F", false},       {u"", false},      {u"a b.json", false},
      {u"trace\u00e9.json", false}, {u"index.html", true}, {u"kalvo_standalone_performance_12.json", true},
      {u"a-b.c", true},         {u"...", true},
  };
  // Names are judged as given, without decoding: "..%2F" is refused in its encoded form. Exactly
  // "." and ".." are refused as dot names, whereas "..." is an ordinary file name and passes.
  for (const auto& c : cases) {
    SCOPED_TRACE(quillo::data::wstringToString(c.name));
    EXPECT_EQ(DebugRestEndpoint::isServableFileName(c.name), c.isServable);
  }
}

TEST_F(DebugRestEndpointTest, StreamsATraceFileByteForByte) {
  const auto reply = get("/traces/kalvo_standalone_performance_12.json");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.header("content-type"), "application/json; charset=utf-8");
  EXPECT_EQ(reply.header("x-content-type-options"), "nosniff");
  // Compared with the source fixture rather than with the copy being served, so a change made on
  // either the way in or the way out is noticed.
  EXPECT_EQ(reply.body, ScratchFolder::read(sourceFolder() / "tests/rest/data/trace_fixture.json"));
}

TEST_F(DebugRestEndpointTest, ServesViewerFilesWithTheirOwnContentType) {
  // The action alone, with a trailing slash and with the file named must all give the same page.
  for (const std::string tail : {"/viewTrace", "/viewTrace/", "/viewTrace/index.html"}) {
    SCOPED_TRACE(tail);
    const auto reply = get(tail);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("content-type"), "text/html; charset=utf-8");
    EXPECT_EQ(reply.header("x-content-type-options"), "nosniff");
    EXPECT_EQ(reply.body, "<html>viewer</html>");
  }
  const auto script = get("/viewTrace/app.js");
  EXPECT_EQ(script.status, 200);
  EXPECT_EQ(script.header("content-type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(script.body, "draw();");
}

TEST_F(DebugRestEndpointTest, AnswersEverythingElseWith404) {
  // notes.txt does exist in the viewer folder, so its 404 comes from its type and not from a
  // missing file. Likewise the last two rows name a trace that exists, but ask for it under the
  // wrong action or in the wrong case.
  const char* refused[] = {
      "",                                   // no action
      "/unknown",                           // unknown action
      "/traces",                            // no file name
      "/traces/",                           //
      "/traces/missing.json",               // no such file
      "/traces/a%5Cb.json",                 // encoded backslash
      "/traces/a%2Fb.json",                 // encoded slash
      "/traces/..%2Fsecret.json",           // encoded step up
      "/traces/C:x",                        // drive-relative name
      "/traces/link.json",                  // a link leading out of the folder
      "/traces/index.html",                 // not a trace
      "/viewTrace/notes.txt",               // not a viewer file type
      "/viewTrace/kalvo_standalone_performance_12.json",  // the trace folder is not the viewer's
      "/Traces/kalvo_standalone_performance_12.json",     // actions compare exactly
  };
  for (const char* tail : refused) {
    SCOPED_TRACE(tail);
    EXPECT_EQ(get(tail).status, 404);
  }
  // The loop above already asked for missing.json. Without clearing, that earlier warning would
  // satisfy the check below.
  log.clear();
  EXPECT_EQ(get("/traces/missing.json").status, 404);
  EXPECT_TRUE(log.contains(Level::Warning, "[REST] debug file not found: missing.json")) << log.text();
  // A step up, and a backslash as sent, are refused before any route sees them.
  EXPECT_EQ(get("/traces/..").status, 400);
  EXPECT_EQ(get("/viewTrace/a\\b.html").status, 400);
  // The path is one that GET serves, so the 405 is due to the method.
  EXPECT_EQ(listener.send({"POST", "/pryden/v1/debug/traces/kalvo_standalone_performance_12.json"}).status, 405);
}

TEST(DebugRoutesTest, AreRegisteredOnlyWithTheDebugUi) {
  RestRouter router;
  // The same router is used twice: a refused registration must leave it empty, so the 4 below
  // counts just the second call. Adding or removing a debug route means changing that number.
  EXPECT_FALSE(addDebugRoutes(router, false));
  EXPECT_EQ(router.size(), 0u);
  EXPECT_TRUE(addDebugRoutes(router, true));
  EXPECT_EQ(router.size(), 4u);
}

TEST(DebugViewerTest, IsSelfContained) {
  const auto page = ScratchFolder::read(sourceFolder() / "data/tracing/index.html");
  // An empty page would contain none of the forbidden fragments and pass the loop without having
  // been checked.
  ASSERT_FALSE(page.empty());
  // Nothing is fetched from elsewhere: no script or style source, no address of another host.
  for (const char* fragment : {"src=", "href=", "http://", "https://", "import "}) {
    SCOPED_TRACE(fragment);
    EXPECT_EQ(page.find(fragment), std::string::npos);
  }
  EXPECT_NE(page.find("/debug/traces/"), std::string::npos);
  EXPECT_NE(page.find("get(\"trace\")"), std::string::npos);
}

}  // namespace
}  // namespace pryden::shared
