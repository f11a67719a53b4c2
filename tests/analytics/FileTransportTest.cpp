#include "analytics/FileTransport.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "detail/AnalyticsTestFolder.h"
#include "detail/TransportResult.h"

namespace kalvo::analytics {
namespace {

using test::TransportResult;

class FileTransportTest : public test::AnalyticsTestFolder {
protected:
  std::filesystem::path eventsFile() const { return m_root / FileTransport::defaultFileName; }

  std::string lines() const {
    std::ifstream in(eventsFile());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static std::optional<TransportError> run(const std::function<void(TransportCallback)>& request) {
    TransportResult result;
    request(result.callback());
    auto value = result.wait();
    EXPECT_TRUE(value) << "no callback";
    return value ? *value : std::optional<TransportError>{TransportError{-1, "Timeout", ""}};
  }

  static EventContents event(const std::string& name) {
    EventContents e;
    e.name = name;
    e.eventNamespace = "custom.kalvo.analytics.c4d";
    e.originalTimestamp = 1700000000;
    e.payload["EventVersion"] = 1;
    return e;
  }
};

TEST_F(FileTransportTest, EventsBecomeJsonLinesAfterALogin) {
  FileTransport transport(eventsFile());
  const auto early = run([&](auto done) { transport.writeTelemetryEvent(event("early"), done); });
  ASSERT_TRUE(early);
  EXPECT_EQ(early->error, "NotAuthenticated");
  EXPECT_FALSE(std::filesystem::exists(eventsFile()));

  EXPECT_EQ(run([&](auto done) { transport.loginWithCustomId("0f8fad5b-d9cb-469f-a165-70867728950e", done); }),
            std::nullopt);
  EXPECT_EQ(run([&](auto done) { transport.writeTelemetryEvent(event("a"), done); }), std::nullopt);
  EXPECT_EQ(run([&](auto done) { transport.writeTelemetryEvent(event("b"), done); }), std::nullopt);
  EXPECT_EQ(lines(),
            R"j({"EventNamespace":"custom.kalvo.analytics.c4d","Name":"a","OriginalTimestamp":1700000000,)j"
            R"j("Payload":{"EventVersion":1}})j"
            "\n"
            R"j({"EventNamespace":"custom.kalvo.analytics.c4d","Name":"b","OriginalTimestamp":1700000000,)j"
            R"j("Payload":{"EventVersion":1}})j"
            "\n");
  // The file is the user's only, and the custom id is not in it.
  EXPECT_EQ(modeOf(eventsFile()), 0600);
  EXPECT_EQ(lines().find("0f8fad5b"), std::string::npos);
}

TEST_F(FileTransportTest, AWiderFileIsNarrowedAndALinkIsRefused) {
  std::ofstream(eventsFile()) << "";
  std::filesystem::permissions(eventsFile(), std::filesystem::perms(0644));
  FileTransport transport(eventsFile());
  EXPECT_EQ(run([&](auto done) { transport.loginWithCustomId("id", done); }), std::nullopt);
  EXPECT_EQ(modeOf(eventsFile()), 0600);

  const auto target = m_root / "elsewhere";
  std::ofstream(target) << "";
  const auto link = m_root / "linked.jsonl";
  std::filesystem::create_symlink(target, link);
  FileTransport linked(link);
  const auto refused = run([&](auto done) { linked.loginWithCustomId("id", done); });
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->error, "FileError");
  EXPECT_NE(refused->message.find("linked.jsonl"), std::string::npos) << refused->message;
}

TEST_F(FileTransportTest, AFullFileIsMovedAsideBeforeTheNextLine) {
  FileTransport transport(eventsFile(), 250);
  ASSERT_EQ(run([&](auto done) { transport.loginWithCustomId("id", done); }), std::nullopt);
  for (const char* name : {"a", "b", "c"}) {
    EXPECT_EQ(run([&](auto done) { transport.writeTelemetryEvent(event(name), done); }), std::nullopt);
  }
  // Each line is about 110 bytes: two fit, the third starts a new file.
  auto older = eventsFile();
  older += ".1";
  EXPECT_NE(lines().find(R"j("Name":"c")j"), std::string::npos);
  EXPECT_EQ(lines().find(R"j("Name":"b")j"), std::string::npos);
  std::ifstream in(older);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find(R"j("Name":"a")j"), std::string::npos);
  EXPECT_NE(text.str().find(R"j("Name":"b")j"), std::string::npos);
  EXPECT_EQ(modeOf(older), 0600);
}

TEST_F(FileTransportTest, NoFolderMeansEveryLoginFails) {
  FileTransport transport({});
  const auto error = run([&](auto done) { transport.loginWithCustomId("id", done); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->reportText(), "FileError: no events file");
}

}  // namespace
}  // namespace kalvo::analytics
