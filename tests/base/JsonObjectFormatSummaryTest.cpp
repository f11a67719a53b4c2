/*
 * Pins the trace-event JSON made from profiler entries, as exact text, as a parsed document and as
 * files on disk. Entries carry nanoseconds, while the JSON holds whole microseconds in ts and dur
 * and whole milliseconds in args.ms. The text from format serves as the reference for what
 * writeToFile leaves on disk. Failures show up as a false return together with a warning, so tests
 * that expect one construct a LogCapture before the call. The file tests share a fixture that
 * gives each of them its own temporary folder.
 */
#include "base/data/JsonObjectFormatSummary.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <cpprest/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/data/Text.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using quillo::data::ProfilerEntry;
using quillo::data::ProfilerEntryList;
using quillo::logging::Level;

// The hash matters only for entries with an empty thread name: tid is then written as this number
// instead of as a string.
std::shared_ptr<ProfilerEntry> makeEntry(std::string name, std::string category, std::string remark,
                                         std::int64_t startNs, std::int64_t endNs, std::string threadName,
                                         std::uint64_t threadHash = 0) {
  auto entry = std::make_shared<ProfilerEntry>();
  entry->name = std::move(name);
  entry->category = std::move(category);
  entry->remark = std::move(remark);
  entry->startNs = startNs;
  entry->endNs = endNs;
  entry->threadName = std::move(threadName);
  entry->threadHash = threadHash;
  return entry;
}

TEST(JsonObjectFormatSummaryTest, FormatsFixedEntriesExactly) {
  // Marks a time that was not recorded. As an end it gives a duration of 0; as a start it gives ts
  // 0 and duration 0.
  constexpr auto unset = ProfilerEntry::unsetTime;
  struct Case {
    const char* label;
    ProfilerEntryList entries;
    std::string text;
  };
  // Divisions drop the remainder: 5000000000 to 5002500000 ns gives ts 5000000, dur 2500 and ms 2,
  // and a start of 7000001999 ns gives ts 7000001. The comparison is on raw text, so key order
  // counts too (args, cat, dur, name, ph, pid, tid, ts), and an empty remark must leave its key
  // out altogether.
  const Case cases[] = {
      {"finished entry",
       {makeEntry("Render", "GPU", "", 5000000000, 5002500000, "render-thread")},
       R"({"traceEvents":[{"args":{"ms":2},"cat":"GPU","dur":2500,"name":"Render","ph":"X","pid":"Kalvo Standalone","tid":"render-thread","ts":5000000}]})"},
      {"open entry",
       {makeEntry("Update", "", "", 7000001999, unset, "render-thread")},
       R"({"traceEvents":[{"args":{"ms":0},"cat":"","dur":0,"name":"Update","ph":"X","pid":"Kalvo Standalone","tid":"render-thread","ts":7000001}]})"},
      {"unnamed thread",
       {makeEntry("present", "", "", 1000, 3001000, "", 14695981039346656037ull)},
       R"({"traceEvents":[{"args":{"ms":3},"cat":"","dur":3000,"name":"present","ph":"X","pid":"Kalvo Standalone","tid":14695981039346656037,"ts":1}]})"},
      {"remark", {makeEntry("loading", "OpenImageIO", "C:/tex/a.png", 0, 1000000, "7")},
       R"({"traceEvents":[{"args":{"ms":1,"remark":"C:/tex/a.png"},"cat":"OpenImageIO","dur":1000,"name":"loading","ph":"X","pid":"Kalvo Standalone","tid":"7","ts":0}]})"},
      {"empty list", {}, R"({"traceEvents":[]})"},
      {"empty references skipped",
       {nullptr, makeEntry("a", "", "", 2000, 4000, "t"), nullptr, makeEntry("b", "", "", 4000, 4000, "t")},
       R"({"traceEvents":[{"args":{"ms":0},"cat":"","dur":2,"name":"a","ph":"X","pid":"Kalvo Standalone","tid":"t","ts":2},{"args":{"ms":0},"cat":"","dur":0,"name":"b","ph":"X","pid":"Kalvo Standalone","tid":"t","ts":4}]})"},
      {"reversed times", {makeEntry("odd", "", "", 9000, 1000, "t")},
       R"({"traceEvents":[{"args":{"ms":0},"cat":"","dur":0,"name":"odd","ph":"X","pid":"Kalvo Standalone","tid":"t","ts":9}]})"},
      {"never started", {makeEntry("odd", "", "", unset, 1000, "t")},
       R"({"traceEvents":[{"args":{"ms":0},"cat":"","dur":0,"name":"odd","ph":"X","pid":"Kalvo Standalone","tid":"t","ts":0}]})"},
      {"escaped texts", {makeEntry("say \"hi\"\n", "a\\b", "", 0, 0, "t")},
       R"({"traceEvents":[{"args":{"ms":0},"cat":"a\\b","dur":0,"name":"say \"hi\"\n","ph":"X","pid":"Kalvo Standalone","tid":"t","ts":0}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The 123 appears in none of the expected texts, so a change that lets this argument reach the
    // output fails here.
    EXPECT_EQ(JsonObjectFormatSummary::format("Kalvo Standalone", c.entries, 123), c.text);
  }
}

TEST(JsonObjectFormatSummaryTest, OutputParsesAsTraceEvents) {
  const ProfilerEntryList entries = {makeEntry("Übersicht ✓", "GPU", "ä", 1000000, 3000000, "render-thread"),
                                     makeEntry("present", "", "", 3000000, 4000000, "", 42)};
  const auto text = JsonObjectFormatSummary::format("Kalvo Standalone", entries, 0);
  // Malformed text makes parse throw, which fails the test before any field is looked at.
  const auto document = web::json::value::parse(text);
  const auto& events = document.at("traceEvents").as_array();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events.at(0).at("name").as_string(), "Übersicht ✓");
  EXPECT_EQ(events.at(0).at("args").at("remark").as_string(), "ä");
  EXPECT_EQ(events.at(0).at("ph").as_string(), "X");
  // The second entry has no thread name, so tid is the number 42; its start of 3000000 ns becomes
  // 3000 microseconds.
  EXPECT_EQ(events.at(1).at("tid").as_number().to_uint64(), 42u);
  EXPECT_EQ(events.at(1).at("ts").as_number().to_uint64(), 3000u);
}

TEST(JsonObjectFormatSummaryTest, FailedStreamGetsNothing) {
  kalvo::test::LogCapture capture;
  std::ostringstream out;
  // With failbit set beforehand, inserting into the stream has no effect, yet str() can still be
  // read to show that nothing arrived.
  out.setstate(std::ios::failbit);
  EXPECT_FALSE(JsonObjectFormatSummary::write("p", {}, 0, out));
  EXPECT_TRUE(out.str().empty());
  EXPECT_TRUE(capture.contains(Level::Warning, "Could not write JSON to stream")) << capture.text();

  // An empty list on a working stream is a success and yields a complete document, which separates
  // it from the failure above.
  std::ostringstream good;
  EXPECT_TRUE(JsonObjectFormatSummary::write("p", {}, 0, good));
  EXPECT_EQ(good.str(), R"({"traceEvents":[]})");
}

class JsonObjectFormatSummaryFileTest : public testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // afterwards holds the folder's real name.
    char pattern[] = "/tmp/kalvo-json-test-XXXXXX";
    // If this fails, gtest skips the test body but still runs TearDown; m_folder is then still
    // empty, because it is assigned only afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(m_folder); }

  std::filesystem::path m_folder;
};

TEST_F(JsonObjectFormatSummaryFileTest, WritesAPrivateFileAndTruncatesAnOldOne) {
  const auto path = m_folder / "trace.json";
  // The 500 characters are longer than the JSON written next, so without truncation a tail of x
  // would remain and break the comparison. The temporary stream closes at the end of the
  // statement, before writeToFile opens the path.
  std::ofstream(path) << std::string(500, 'x');
  const ProfilerEntryList entries = {makeEntry("Render", "GPU", "", 5000000000, 5002500000, "render-thread")};
  ASSERT_TRUE(JsonObjectFormatSummary::writeToFile("Kalvo Standalone", entries, 0, path.string()));
  // readTextFile returns "keep\n" for a file written as "keep" in the link test below, so the
  // added newline here does not show that the file itself ends in one.
  EXPECT_EQ(quillo::data::readTextFile(path.string()),
            JsonObjectFormatSummary::format("Kalvo Standalone", entries, 0) + "\n");

  // The permissions are checked on a file that writeToFile creates itself, since trace.json
  // already existed with the mode std::ofstream gave it.
  const auto fresh = m_folder / "fresh.json";
  ASSERT_TRUE(JsonObjectFormatSummary::writeToFile("p", {}, 0, fresh.string()));
  struct stat info {};
  ASSERT_EQ(stat(fresh.c_str(), &info), 0);
  // The mask drops the file type bits; 0600 leaves reading and writing to the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(JsonObjectFormatSummaryFileTest, RefusesALinkInPlaceOfTheFile) {
  kalvo::test::LogCapture capture;
  const auto victim = m_folder / "victim";
  std::ofstream(victim) << "keep";
  const auto link = m_folder / "trace.json";
  // The target exists and is writable, so opening through the link would succeed and overwrite it.
  // Its unchanged text proves that the link was not followed.
  std::filesystem::create_symlink(victim, link);
  EXPECT_FALSE(JsonObjectFormatSummary::writeToFile("p", {}, 0, link.string()));
  EXPECT_EQ(quillo::data::readTextFile(victim.string()), "keep\n");
  EXPECT_TRUE(capture.contains(Level::Warning, "[JsonObjectFormatSummary] Could not open trace file: " + link.string()))
      << capture.text();
  EXPECT_TRUE(capture.contains(Level::Warning, "Could not write JSON to stream")) << capture.text();
}

TEST_F(JsonObjectFormatSummaryFileTest, MissingFolderIsReported) {
  kalvo::test::LogCapture capture;
  // The folder "no" does not exist, so the call must fail rather than create missing parents.
  EXPECT_FALSE(JsonObjectFormatSummary::writeToFile("p", {}, 0, (m_folder / "no" / "trace.json").string()));
  EXPECT_TRUE(capture.contains(Level::Warning, "Could not write JSON to stream")) << capture.text();
}

TEST(JsonObjectFormatSummaryTest, FileNamesCarryTheMillisecondsBeforeTheExtension) {
  struct Case {
    std::string base;
    std::int64_t ms;
    std::string name;
  };
  // The number goes before the last dot, so "a.b.json" gives "a.b_5.json", and a name without a
  // dot gains ".json". An empty stem or a bare trailing dot is kept, and a negative count is
  // written as 0.
  const Case cases[] = {
      {"kalvo_standalone_performance.json", 81234, "kalvo_standalone_performance_81234.json"},
      {"frame", 5, "frame_5.json"},
      {"a.b.json", 5, "a.b_5.json"},
      {".json", 7, "_7.json"},
      {"x.", 0, "x_0."},
      {"frame", -3, "frame_0.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    EXPECT_EQ(JsonObjectFormatSummary::makeFileName(c.base, c.ms), c.name);
  }
  // Without a given count the number is not known in advance, so just the two ends of the name are
  // compared.
  const auto now = JsonObjectFormatSummary::makeFileName("frame");
  EXPECT_TRUE(now.starts_with("frame_") && now.ends_with(".json")) << now;
}

}  // namespace
}  // namespace pryden::shared
