/*
 * Checks a stream that carries a list of equally sized entries behind a 22-byte header, in both
 * directions. When sending, it takes entries from a handler until the announced count is reached
 * or an entry cannot be used. When receiving, it checks the header as soon as it is whole, gathers
 * the entries, and gives them to the handler only in completeReceive. A fake handler records what
 * it was given, so the tests can show that a refused or abandoned body leaves no trace. One stream
 * object serves one direction and one body.
 */
#include "scenemodel/serialization/ChunkStream.h"

#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "detail/FakeChunkHandler.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using test::chunkHeader;
using test::drain;
using test::FakeChunkHandler;
using test::instanceBody;
using test::instanceHandler;
using test::patternEntry;
using test::pour;

constexpr std::uint32_t inst = detail::fourCc("INST");
constexpr std::uint32_t hsem = detail::fourCc("HSEM");

TEST(ChunkStreamTest, SendsGoldenHeaderThenEntries) {
  auto handler = instanceHandler(3);
  ChunkStream stream(handler);
  const auto bytes = drain(stream);

  ASSERT_EQ(bytes.size(), 22u + 3 * 180);
  const std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + 22);
  // Pins the layout, with numbers in little-endian order: magic at 0, header size 22 at 4, version
  // 1 in two bytes at 8, entry magic at 10, entry size 180 at 14, entry count 3 at 18.
  const std::vector<std::uint8_t> golden = {'C', 'H', 'N', 'K', 22, 0, 0, 0, 1, 0, 'I',
                                            'N', 'S', 'T', 180, 0, 0, 0, 3,  0, 0, 0};
  EXPECT_EQ(header, golden);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::vector<std::uint8_t> entry(bytes.begin() + 22 + i * 180, bytes.begin() + 22 + (i + 1) * 180);
    EXPECT_EQ(entry, handler->toSend[static_cast<std::size_t>(i)]);
  }
  // Ties the helper to the sender: the receiving tests below feed the same bytes that a stream
  // sends.
  EXPECT_EQ(bytes, instanceBody(3));
  EXPECT_EQ(handler->beginTakingCalls, 1);
  EXPECT_EQ(stream.getEntryCounter(), 3u);
}

TEST(ChunkStreamTest, PayloadSizeAndDataType) {
  auto huge = std::make_shared<FakeChunkHandler>(hsem, 8192);
  // Reports a count without holding any entries: 8192 bytes times 2^20 entries is 2^33 bytes, and
  // nothing that large has to be allocated.
  huge->reportedCount = 1u << 20;
  const struct {
    const char* name;
    std::shared_ptr<IChunkHandler> handler;
    std::uint64_t payloadSize;
    SerializationDataType dataType;
  } cases[] = {
      {"no handler", nullptr, 0, SerializationDataType::Undefined},
      {"no entries", instanceHandler(0), 0, SerializationDataType::Chunk},
      {"three instances", instanceHandler(3), 540, SerializationDataType::Chunk},
      // 8 GiB: a 32-bit product would wrap to 0 and the sender would refuse a valid list.
      {"beyond 32 bits", huge, std::uint64_t{8} << 30, SerializationDataType::Chunk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChunkStream stream(c.handler);
    // The payload leaves out the header: three instances are 3 * 180 = 540 bytes, although 562 are
    // sent.
    EXPECT_EQ(stream.getPayloadSize(), c.payloadSize);
    EXPECT_EQ(stream.getDataType(), c.dataType);
  }
}

TEST(ChunkStreamTest, ReceivesBodyInPiecesOfAnySize) {
  const auto body = instanceBody(3);
  // The sizes place the cuts differently: inside header fields (1 and 7), exactly at the header's
  // end (22), one byte into the first entry (23), and across entry borders (180, because the
  // header shifts them by 22).
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{22}, std::size_t{23},
                                  std::size_t{180}, body.size()}) {
    SCOPED_TRACE(piece);
    auto handler = std::make_shared<FakeChunkHandler>(inst, 180);
    ChunkStream stream(handler);
    EXPECT_EQ(pour(stream, body, piece), body.size());
    ASSERT_TRUE(stream.completeReceive());
    ASSERT_EQ(handler->given.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(handler->given[i], patternEntry(180, static_cast<std::uint8_t>(i + 1)));
    }
    EXPECT_EQ(handler->beginGivingCalls, 1);
    EXPECT_EQ(stream.getEntryCounter(), 3u);
  }
}

// Even when all bytes have arrived, the handler hears nothing before completeReceive, not so much
// as the opening call.
TEST(ChunkStreamTest, HandsEntriesOverOnlyOnceTheBodyIsComplete) {
  auto handler = std::make_shared<FakeChunkHandler>(inst, 180);
  ChunkStream stream(handler);
  const auto body = instanceBody(3);
  ASSERT_EQ(pour(stream, body, 64), body.size());
  EXPECT_TRUE(handler->given.empty());
  EXPECT_EQ(handler->beginGivingCalls, 0);
  ASSERT_TRUE(stream.completeReceive());
  EXPECT_EQ(handler->given.size(), 3u);
}

TEST(ChunkStreamTest, AbandonedReceiveChangesNothing) {
  auto handler = std::make_shared<FakeChunkHandler>(inst, 180);
  {
    ChunkStream stream(handler);
    const auto body = instanceBody(3);
    ASSERT_EQ(pour(stream, body, 64), body.size());
  }
  EXPECT_TRUE(handler->given.empty());
  EXPECT_EQ(handler->beginGivingCalls, 0);
}

// An empty list is valid: completing succeeds and the missing entries are only worth a warning.
TEST(ChunkStreamTest, HeaderWithoutEntriesIsAnEmptyList) {
  kalvo::test::LogCapture capture;
  auto handler = std::make_shared<FakeChunkHandler>(inst, 180);
  ChunkStream stream(handler);
  const auto body = instanceBody(0);
  ASSERT_EQ(pour(stream, body, 5), body.size());
  EXPECT_TRUE(stream.completeReceive());
  EXPECT_TRUE(handler->given.empty());
  EXPECT_TRUE(capture.contains(quillo::logging::Level::Warning, "[ChunkStream] Chunk has no entries!"));
}

// Takes the bytes by value, as the next two helpers do, so the good body stays intact for the
// other cases.
std::vector<std::uint8_t> withByte(std::vector<std::uint8_t> bytes, std::size_t at, std::uint8_t value) {
  bytes[at] = value;
  return bytes;
}

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// The extra bytes are only filler. In the cases where a forged header comes first, they show that
// the stream stops right behind it.
std::vector<std::uint8_t> plus(std::vector<std::uint8_t> bytes, std::size_t extra) {
  bytes.resize(bytes.size() + extra, 0x5a);
  return bytes;
}

TEST(ChunkStreamTest, RefusesMalformedBodiesWithoutHandingAnythingOver) {
  // Stands for "takes the whole body", because the sizes of the bodies differ. Such cases are
  // refused only in completeReceive.
  constexpr auto all = std::numeric_limits<std::size_t>::max();
  const auto good = instanceBody(3);
  const struct {
    const char* name;
    std::vector<std::uint8_t> body;
    std::size_t accepted;  // bytes the stream takes before it refuses; `all` when it takes them all
    const char* message;
  } cases[] = {
      {"empty body", {}, all, "[ChunkStream] body is empty"},
      {"inside the header", cut(good, 10), all, "[ChunkStream] body ends inside the header after 10 of 22 bytes"},
      {"header only", cut(good, 22), all, "[ChunkStream] body ends after 0 of 3 entries"},
      {"inside the first entry", cut(good, 22 + 90), all, "body ends after 0 of 3 entries, inside the next one"},
      {"one byte short", cut(good, good.size() - 1), all, "body ends after 2 of 3 entries, inside the next one"},
      {"one byte too many", plus(good, 1), good.size(), "body holds more than the 3 entries its header announced"},
      {"a whole entry too many", plus(good, 180), good.size(), "more than the 3 entries"},
      {"no entries announced, bytes follow", plus(instanceBody(0), 4), 22, "more than the 0 entries"},
      {"wrong magic", withByte(good, 3, 'X'), 22, "Could not verify Chunk Stream Header: magic \"CHNX\" is not \"CHNK\""},
      {"magic in reverse", withByte(withByte(withByte(withByte(good, 0, 'K'), 1, 'N'), 2, 'H'), 3, 'C'), 22,
       "magic \"KNHC\" is not \"CHNK\""},
      {"header size 23", withByte(good, 4, 23), 22, "header size 23 is not 22"},
      {"version 2", withByte(good, 8, 2), 22, "version 2 is not 1"},
      {"mesh entries to an instance handler", withByte(withByte(withByte(withByte(good, 10, 'H'), 11, 'S'), 12, 'E'), 13, 'M'),
       22, "entry magic \"HSEM\" is not \"INST\""},
      {"entry size of a mesh settings entry", plus(chunkHeader("CHNK", 22, 1, "INST", 3960, 1), 3960), 22,
       "entry size 3960 is not 180"},
      {"count beyond the limit", plus(chunkHeader("CHNK", 22, 1, "INST", 180, 0xffffffffu), 180), 22,
       "4294967295 entries of 180 bytes exceed the limit of 268435456 bytes"},
      // Checked at the end even when no byte follows the header.
      {"bad header with nothing after it", withByte(cut(good, 22), 8, 2), all, "version 2 is not 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture capture;
    auto handler = std::make_shared<FakeChunkHandler>(inst, 180);
    ChunkStream stream(handler);
    // The body comes in pieces of 50 bytes, so a bad header is refused in the middle of the first
    // piece: 22 bytes are taken and the other 28 are not.
    EXPECT_EQ(pour(stream, c.body, 50), c.accepted == all ? c.body.size() : c.accepted);
    EXPECT_FALSE(stream.completeReceive());
    EXPECT_TRUE(handler->given.empty());
    EXPECT_EQ(handler->beginGivingCalls, 0);
    EXPECT_TRUE(capture.contains(quillo::logging::Level::Warning, c.message)) << capture.text();
  }
}

TEST(ChunkStreamTest, HonoursASmallerPayloadLimit) {
  kalvo::test::LogCapture capture;
  auto handler = std::make_shared<FakeChunkHandler>(inst, 180);
  // Three entries need 540 bytes and the limit is 360, so the header alone is enough to refuse the
  // body.
  ChunkStream stream(handler, 2 * 180);
  EXPECT_EQ(pour(stream, instanceBody(3), 50), 22u);
  EXPECT_FALSE(stream.completeReceive());
  EXPECT_TRUE(capture.contains("3 entries of 180 bytes exceed the limit of 360 bytes"));
}

TEST(ChunkStreamTest, RefusesWhatItCannotReceive) {
  kalvo::test::LogCapture capture;
  const auto body = instanceBody(1);

  ChunkStream withoutHandler(nullptr);
  EXPECT_EQ(pour(withoutHandler, body, 50), 0u);
  EXPECT_FALSE(withoutHandler.completeReceive());
  EXPECT_TRUE(capture.contains("[ChunkStream] no entry handler to receive into"));

  auto dry = std::make_shared<FakeChunkHandler>(inst, 180);
  dry->canSupplyEntries = false;
  ChunkStream withoutEntries(dry);
  // The header is accepted, but the handler has no room to offer for the first entry, so the
  // stream stops after 22 bytes.
  EXPECT_EQ(pour(withoutEntries, body, 50), 22u);
  EXPECT_FALSE(withoutEntries.completeReceive());
  EXPECT_TRUE(capture.contains("[ChunkStream] handler could not supply entry 0 of 1"));
}

TEST(ChunkStreamTest, CompletesOnlyOnce) {
  kalvo::test::LogCapture capture;
  auto handler = std::make_shared<FakeChunkHandler>(inst, 180);
  ChunkStream stream(handler);
  const auto body = instanceBody(2);
  ASSERT_EQ(pour(stream, body, 50), body.size());
  ASSERT_TRUE(stream.completeReceive());
  // A second call must not deliver the entries again, and the finished stream takes no further
  // body either.
  EXPECT_FALSE(stream.completeReceive());
  EXPECT_EQ(pour(stream, body, 50), 0u);
  EXPECT_EQ(handler->given.size(), 2u);
  EXPECT_TRUE(capture.contains("[ChunkStream] receive was already completed"));
}

TEST(ChunkStreamTest, SendsNoMoreAndNoOtherEntriesThanAnnounced) {
  const struct {
    const char* name;
    int entries;                 // entries the handler can give
    std::uint32_t announced;     // entries it reports at construction
    std::uint32_t wrongSizeAt;   // index of an entry of the wrong size, or 99
    std::size_t sentEntries;
    // Null means that the log is not checked for this case.
    const char* message;
  } cases[] = {
      {"handler runs dry", 2, 3, 99, 2, "[ChunkStream] handler gave 2 of 3 announced entries; the stream ends here"},
      {"handler has more", 4, 3, 99, 3, nullptr},
      {"entry of the wrong size", 3, 3, 1, 1, "[ChunkStream] entry 1 has 179 bytes instead of 180; the stream ends here"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture capture;
    auto handler = instanceHandler(c.entries);
    // Has to be set before the stream is made, since the count is read at construction.
    handler->reportedCount = c.announced;
    // 99 lies beyond every list used here, so those cases keep all their entries at full size.
    if (c.wrongSizeAt < handler->toSend.size()) {
      handler->toSend[c.wrongSizeAt].pop_back();
    }
    ChunkStream stream(handler);
    const auto bytes = drain(stream);
    // Sending stops in front of the bad entry: with entry 1 too short, only entry 0 goes out, 22 +
    // 180 = 202 bytes.
    EXPECT_EQ(bytes.size(), 22 + c.sentEntries * 180);
    // The count at offset 18 still holds the announced number when fewer entries follow, so a
    // receiver can tell that the body is short.
    EXPECT_EQ(detail::loadU32(bytes.data() + 18), c.announced);
    if (c.message) {
      EXPECT_TRUE(capture.contains(quillo::logging::Level::Warning, c.message)) << capture.text();
    }
  }
}

// Without a handler not even a header is sent.
TEST(ChunkStreamTest, StreamWithoutHandlerSendsNothing) {
  ChunkStream stream(nullptr);
  EXPECT_TRUE(drain(stream).empty());
}

TEST(ChunkStreamTest, SendingStreamRefusesBytes) {
  auto handler = instanceHandler(1);
  ChunkStream stream(handler);
  char first = 0;
  // Reading a single byte settles the direction: from here on the stream is a sender.
  ASSERT_EQ(stream.sgetn(&first, 1), 1);
  const auto body = instanceBody(1);
  EXPECT_EQ(pour(stream, body, 50), 0u);
  // Completing a receive on a sending stream is a mistake of the caller, so it throws, whereas a
  // bad body gives false.
  EXPECT_THROW((void)stream.completeReceive(), std::logic_error);
}

}  // namespace
}  // namespace pryden::shared
