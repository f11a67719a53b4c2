/*
 * These tests pin down the binary form in which a Manifest is sent and received. Sending turns a
 * manifest into an 18-byte header and 24 bytes per entry, and the tests compare the drained bytes
 * with fixed offsets or pass them through an HTTP response into a second stream. Receiving takes
 * the bytes first and ends with completeReceive, which tells whether the body was accepted. Broken
 * bodies are made by cutting a good one or by giving it a header from manifestHeader.
 */
#include "scenemodel/serialization/ManifestStream.h"

#include <cstring>
#include <limits>
#include <memory>

#include <cpprest/http_msg.h>
#include <gtest/gtest.h>

#include "detail/StreamBytes.h"
#include "scenemodel/serialization/StreamSerializer.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using quillo::logging::Level;
using test::drain;
using test::pour;

// Entries go in as 30, 10, 20, so sorted output cannot come from insertion order. Only entry 10
// gets a parent; the others keep the invalid id, which is sent as all ones.
Manifest threeEntries() {
  Manifest manifest;
  manifest.setEntry(30, 0x3333);
  manifest.setEntry(10, 0x1111);
  manifest.getOrCreateEntry(10).parentId = 7;
  manifest.setEntry(20, 0x2222);
  return manifest;
}

std::vector<std::uint8_t> manifestHeader(const char* magic, std::uint32_t headerSize, std::uint16_t version,
                                         std::uint32_t entrySize, std::uint32_t count) {
  // The fields take 4 + 4 + 2 + 4 + 4 = 18 bytes without padding. magic must point to at least
  // four characters, as its length is not checked.
  std::vector<std::uint8_t> bytes(18);
  std::memcpy(bytes.data(), magic, 4);
  detail::storeU32(&bytes[4], headerSize);
  detail::storeU16(&bytes[8], version);
  detail::storeU32(&bytes[10], entrySize);
  detail::storeU32(&bytes[14], count);
  return bytes;
}

TEST(ManifestStreamTest, SendsGoldenHeaderThenEntriesInIdOrder) {
  auto stream = ManifestStream::fromManifest(threeEntries());
  // 18 header bytes plus 3 entries of 24 bytes give 90.
  EXPECT_EQ(stream->getPayloadSize(), 90u);
  EXPECT_EQ(stream->getDataType(), SerializationDataType::Manifest);
  const auto bytes = drain(*stream);
  ASSERT_EQ(bytes.size(), 90u);
  // Numbers have their lowest byte first: header size 18 is 18, 0, 0, 0, while the version takes
  // only two bytes.
  const std::vector<std::uint8_t> golden = {'T', 'S', 'F', 'M', 18, 0, 0, 0, 1, 0, 24, 0, 0, 0, 3, 0, 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 18), golden);
  const struct {
    std::uint64_t id, parentId, hash;
  } entries[] = {{10, 7, 0x1111}, {20, ~std::uint64_t{0}, 0x2222}, {30, ~std::uint64_t{0}, 0x3333}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The last entry starts at 18 + 24 * 2 = 66 and ends with the body at byte 89.
    const auto* entry = &bytes[18 + 24 * i];
    EXPECT_EQ(detail::loadU64(entry), entries[i].id);
    EXPECT_EQ(detail::loadU64(entry + 8), entries[i].parentId);
    EXPECT_EQ(detail::loadU64(entry + 16), entries[i].hash);
  }
}

TEST(ManifestStreamTest, CopiesTheManifest) {
  auto manifest = threeEntries();
  auto stream = ManifestStream::fromManifest(manifest);
  // The stream was made before this fourth entry, so it must go on sending three.
  manifest.setEntry(40, 1);
  EXPECT_EQ(stream->getEntries().size(), 3u);
  EXPECT_EQ(drain(*stream).size(), 90u);
}

TEST(ManifestStreamTest, RoundTripThroughHttpResponse) {
  std::vector<ManifestEntry> many(10'000);
  for (std::size_t i = 0; i < many.size(); ++i) {
    many[i] = {i * 3, i % 7 == 0 ? quillo::data::Identifier{} : quillo::data::Identifier{i}, i * 0x9e3779b9ull};
  }
  const struct {
    const char* name;
    std::vector<ManifestEntry> entries;
  } cases[] = {{"three", threeEntries().entryList()}, {"none", {}}, {"ten thousand", many}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    web::http::http_response response(web::http::status_codes::OK);
    {
      // The writer ends with this scope, so the response is read when the serializer that filled
      // it is gone.
      StreamSerializer out(std::make_shared<ManifestStream>(c.entries));
      ASSERT_TRUE(out.writeHttpResponse(response));
    }
    auto receiving = std::make_shared<ManifestStream>();
    StreamSerializer in(receiving);
    ASSERT_TRUE(in.readHttpResponse(response));
    EXPECT_EQ(in.getDataType(), SerializationDataType::Manifest);
    EXPECT_EQ(receiving->getEntries(), c.entries);
  }
}

TEST(ManifestStreamTest, RefusesMalformedBodiesAndKeepsItsEntries) {
  // Marks the cases where pour returns the full body size, so that only completeReceive shows the
  // refusal.
  constexpr auto all = std::numeric_limits<std::size_t>::max();
  const auto good = drain(*ManifestStream::fromManifest(threeEntries()));
  auto longer = good;
  longer.push_back(0);
  const auto cut = [&good](std::size_t size) { return std::vector<std::uint8_t>(good.begin(), good.begin() + size); };
  // The 72 entry bytes stay as they were and only the header differs, so the stream must stop
  // after 18 bytes.
  const auto withEntries = [&good](std::vector<std::uint8_t> header) {
    header.insert(header.end(), good.begin() + 18, good.end());
    return header;
  };
  const struct {
    const char* name;
    std::vector<std::uint8_t> body;
    std::size_t accepted;
    const char* message;
  } cases[] = {
      {"empty", {}, all, "[ManifestStream] body is empty"},
      {"inside the header", cut(9), all, "body ends inside the header after 9 of 18 bytes"},
      {"header only", cut(18), all, "body ends after 0 of 72 entry bytes"},
      {"partial entry", cut(89), all, "body ends after 71 of 72 entry bytes"},
      {"one byte too many", longer, good.size(), "body holds more than the 3 entries"},
      {"wrong magic", withEntries(manifestHeader("TSFN", 18, 1, 24, 3)), 18, "magic \"TSFN\" is not \"TSFM\""},
      {"header size", withEntries(manifestHeader("TSFM", 22, 1, 24, 3)), 18, "header size 22 is not 18"},
      {"version 2", withEntries(manifestHeader("TSFM", 18, 2, 24, 3)), 18, "version 2 is not 1"},
      {"entries of 32 bytes", withEntries(manifestHeader("TSFM", 18, 1, 32, 2)), 18, "entry size 32 is not 24"},
      {"count beyond the limit", withEntries(manifestHeader("TSFM", 18, 1, 24, 0xffffffffu)), 18,
       "4294967295 entries exceed the limit of 268435456 bytes"},
      {"bad header with nothing after it", manifestHeader("TSFM", 18, 7, 24, 0), all, "version 7 is not 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture capture;
    // This entry appears in none of the bodies. Finding it afterwards shows that a failed receive
    // leaves the held entries alone.
    const std::vector<ManifestEntry> before = {{5, 6, 7}};
    ManifestStream stream(before);
    EXPECT_EQ(pour(stream, c.body, 10), c.accepted == all ? c.body.size() : c.accepted);
    EXPECT_FALSE(stream.completeReceive());
    EXPECT_EQ(stream.getEntries(), before);
    EXPECT_TRUE(capture.contains(Level::Warning, c.message)) << capture.text();
  }
}

TEST(ManifestStreamTest, HonoursASmallerPayloadLimit) {
  kalvo::test::LogCapture capture;
  // 48 bytes hold two entries of 24. Three need 72, so the count in the header is enough to refuse
  // the body.
  ManifestStream stream({}, 48);
  EXPECT_EQ(pour(stream, drain(*ManifestStream::fromManifest(threeEntries())), 10), 18u);
  EXPECT_FALSE(stream.completeReceive());
  EXPECT_TRUE(capture.contains("3 entries exceed the limit of 48 bytes"));
}

}  // namespace
}  // namespace pryden::shared
