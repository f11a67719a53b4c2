/*
 * Checks the transfer of scene instances as a chunk: 22 bytes of chunk header, then 180 bytes per
 * instance. The handler gives the entries when sending and takes them when receiving, while
 * ChunkStream frames the body and StreamSerializer carries it over HTTP. Faults are treated at two
 * levels. A body that is cut short or announces another kind of entry is refused whole and stores
 * nothing; a single entry that fails its own check, or that the store rejects, is dropped and
 * listed while the others go through. Received instances go to a store function or a repository.
 */
#include "scenemodel/serialization/InstanceChunkHandler.h"

#include <cstring>
#include <memory>
#include <stdexcept>

#include <cpprest/http_msg.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "detail/StreamBytes.h"
#include "scenemodel/SceneDescription.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/serialization/ChunkStream.h"
#include "scenemodel/serialization/InstanceEntry.h"
#include "scenemodel/serialization/StreamSerializer.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using quillo::logging::Level;

std::shared_ptr<InstanceSettings> instance(std::uint64_t id, bool isAnimated) {
  auto result = std::make_shared<InstanceSettings>(id);
  result->modelId = 100 + id;
  // The id is part of the transform, the model id and the colour, so entries that change places
  // don't compare equal.
  result->setCurrentTransform(glm::translate(glm::mat4(1.0f), glm::vec3(static_cast<float>(id), 0.0f, 1.0f)));
  if (isAnimated) {
    result->setPreviousTransform(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, static_cast<float>(id), 0.0f)));
  }
  result->color = {0.1f * static_cast<float>(id), 0.5f, 0.5f, 1.0f};
  // Must stay the last step: the receiver recomputes the hash from the fields and drops an entry
  // whose hash differs.
  result->hash = result->computeHash();
  return result;
}

std::vector<std::shared_ptr<const InstanceSettings>> threeInstances() {
  return {instance(1, false), instance(2, true), instance(3, false)};
}

// Receives into a list, as the repository's store would.
struct Store {
  std::vector<std::shared_ptr<InstanceSettings>> stored;
  bool accepts = true;
  InstanceChunkHandler::InstanceStore function() {
    // The function refers to this Store, which must outlive the handler that holds it. It reads
    // accepts at each call, so a test can switch it beforehand.
    return [this](std::shared_ptr<InstanceSettings> received) {
      if (!accepts) return false;
      stored.push_back(std::move(received));
      return true;
    };
  }
};

std::vector<std::uint8_t> bodyOf(std::vector<std::shared_ptr<const InstanceSettings>> instances) {
  ChunkStream stream(std::make_shared<InstanceChunkHandler>(std::move(instances)));
  return test::drain(stream);
}

// `dropped` (may be null) receives what the handler did not store.
bool receive(Store& store, const std::vector<std::uint8_t>& body, std::vector<DroppedEntry>* dropped = nullptr) {
  const auto handler = std::make_shared<InstanceChunkHandler>(store.function());
  ChunkStream stream(handler);
  // Pieces of 97 bytes fit neither the 22-byte header nor the 180-byte entries, so both headers
  // and entries get split across pieces. completeReceive is called only if every byte was
  // accepted. The result speaks for the body as a whole: it is true even when entries were
  // dropped.
  const bool isReceived = test::pour(stream, body, 97) == body.size() && stream.completeReceive();
  if (dropped != nullptr) {
    *dropped = handler->getDropped();
  }
  return isReceived;
}

TEST(InstanceChunkHandlerTest, RoundTripThroughHttpRequest) {
  const auto sent = threeInstances();
  web::http::http_request request(web::http::methods::PUT);
  {
    StreamSerializer out(std::make_shared<ChunkStream>(std::make_shared<InstanceChunkHandler>(sent)));
    // Here the payload size counts the entries alone, 3 x 180; the 22 bytes of the chunk header
    // are not in it.
    EXPECT_EQ(out.getPayloadSize(), 540u);
    ASSERT_TRUE(out.writeHttpRequest(request));
  }
  Store store;
  auto handler = std::make_shared<InstanceChunkHandler>(store.function());
  StreamSerializer in(std::make_shared<ChunkStream>(handler));
  ASSERT_TRUE(in.readHttpRequest(request));
  EXPECT_TRUE(handler->isGiving());
  ASSERT_EQ(store.stored.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(*store.stored[i], *sent[i]);
  }
  EXPECT_TRUE(store.stored[1]->hasPreviousTransform());
  EXPECT_FALSE(store.stored[0]->hasPreviousTransform());
}

// A copy of `bytes` with one field stored at `offset`.
template <typename Writer, typename Value>
std::vector<std::uint8_t> patched(std::vector<std::uint8_t> bytes, std::size_t offset, Writer store, Value value) {
  // The writer gets a bare pointer and can't see the end of the vector, so the range is checked
  // here. Value must have the width that the writer stores, which is why callers spell out types
  // such as std::uint16_t{2}.
  if (offset + sizeof(Value) > bytes.size()) {
    throw std::out_of_range("patched: offset beyond the body");
  }
  store(bytes.data() + offset, value);
  return bytes;
}

// Each entry that fails its checks is dropped and listed with its position, id and reason, and
// nothing is logged for it here: its receiver reports the chunk once.
TEST(InstanceChunkHandlerTest, DropsOnlyTheEntriesThatFailTheirChecks) {
  const auto body = bodyOf(threeInstances());
  const std::size_t second = 22 + 180;  // the entry of instance 2
  // The red sits at 202 + 92 = 294 in the body. It was 0.2 for instance 2, and the entry still
  // carries the hash made with that value.
  const auto changedFloat = patched(body, second + 92, detail::storeF32, 0.9f);  // its colour's red
  // The hash fills the last 8 bytes of an entry, 172 to 179. A 0 there does not mean "unchecked":
  // it is compared like any other value.
  const auto zeroHash = patched(body, second + 172, detail::storeU64, std::uint64_t{0});
  const auto foreign = patched(body, second + 8, detail::storeU16, std::uint16_t{2});  // version
  const std::string mismatch = "validation after chunk transfer failed! Hash mismatch: the entry carries ";
  const struct {
    const char* name;
    std::vector<std::uint8_t> body;
    std::string reason;
  } cases[] = {
      {"colour changed in transit", changedFloat, mismatch},
      {"hash 0", zeroHash, mismatch + "0, "},
      {"entry of another version", foreign, "not an \"INST\" entry of 180 bytes and version 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture capture;
    Store store;
    std::vector<DroppedEntry> dropped;
    ASSERT_TRUE(receive(store, c.body, &dropped));
    ASSERT_EQ(store.stored.size(), 2u);
    EXPECT_EQ(store.stored[0]->id.value, 1u);
    EXPECT_EQ(store.stored[1]->id.value, 3u);
    ASSERT_EQ(dropped.size(), 1u);
    // Positions count from 0 in the order of the body, so instance 2 is at 1.
    EXPECT_EQ(dropped[0].index, 1u);
    EXPECT_EQ(dropped[0].id.value, 2u);
    // rfind with position 0 matches only at the start, so this tests for a prefix; the hash values
    // that follow are left open.
    EXPECT_EQ(dropped[0].reason.rfind(c.reason, 0), 0u) << dropped[0].reason;
    for (const auto& message : capture.messages()) {
      EXPECT_LT(message.level, Level::Warning) << message.text;
    }
  }
}

TEST(InstanceChunkHandlerTest, ReportsARefusedStore) {
  Store store;
  store.accepts = false;
  std::vector<DroppedEntry> dropped;
  // A store that returns false costs the entry, not the transfer: receive still reports success.
  EXPECT_TRUE(receive(store, bodyOf({instance(4, false)}), &dropped));
  EXPECT_EQ(dropped, (std::vector<DroppedEntry>{{0, 4, "the scene refused to store it"}}));
}

TEST(InstanceChunkHandlerTest, AGapInTheListStoresNothing) {
  kalvo::test::LogCapture capture;
  // The sender announces three entries but can give only the first: the body is short, and the
  // receiver refuses all of it rather than storing a part.
  const auto body = bodyOf({instance(1, false), nullptr, instance(3, false)});
  // The chunk header with its count of three is already out when the gap is met, so the body holds
  // that header and one entry.
  EXPECT_EQ(body.size(), 22u + 180);
  Store store;
  EXPECT_FALSE(receive(store, body));
  // The first entry was complete, yet it is not stored. Entries must therefore wait until the
  // whole body has proved good.
  EXPECT_TRUE(store.stored.empty());
  EXPECT_TRUE(capture.contains("handler gave 1 of 3 announced entries"));
  EXPECT_TRUE(capture.contains("body ends after 1 of 3 entries"));
}

TEST(InstanceChunkHandlerTest, EntriesOfAnotherKindAreRefused) {
  kalvo::test::LogCapture capture;
  auto body = bodyOf(threeInstances());
  // Offset 10 lies in the chunk header, which names the kind of entry for the whole body. That is
  // why the body is refused, while a bad mark inside one entry would only drop that entry.
  std::memcpy(&body[10], "HSEM", 4);
  Store store;
  EXPECT_FALSE(receive(store, body));
  EXPECT_TRUE(store.stored.empty());
  EXPECT_TRUE(capture.contains("entry magic \"HSEM\" is not \"INST\""));
}

const quillo::data::Uuid kScene = quillo::data::uuidFromString("0b6c2f4e-1d3a-4e5f-9a7b-c8d9e0f1a2b3");

web::http::http_request requestWith(const std::vector<std::uint8_t>& body) {
  web::http::http_request request(web::http::methods::PUT);
  // Sets the bytes directly instead of through a sending serializer, so altered and truncated
  // bodies can be posted too.
  request.set_body(std::vector<unsigned char>(body.begin(), body.end()));
  request.headers().set_content_type("application/octet-stream");
  return request;
}

// Only instances that pass the hash check reach the repository; what it stored before stays.
TEST(InstanceChunkHandlerTest, CheckedInstancesReachTheRepository) {
  const auto sent = threeInstances();
  auto body = bodyOf(sent);
  detail::storeF32(&body[22 + 180 + 92], 0.9f);  // instance 2's colour changed in transit
  SceneRepository repository(kScene);
  auto before = instance(2, false);
  // A colour unlike the one in the body makes it visible whether the old instance or the received
  // one is in the repository afterwards.
  before->color = {0, 0, 1, 1};
  ASSERT_TRUE(repository.upsertInstance(before));
  const auto stored = repository.findInstance(2);

  const auto handler = std::make_shared<InstanceChunkHandler>(&repository);
  StreamSerializer in(std::make_shared<ChunkStream>(handler));
  // Reading succeeds although one of the three entries fails its check; the loss shows only in
  // getDropped.
  ASSERT_TRUE(in.readHttpRequest(requestWith(body)));
  ASSERT_EQ(handler->getDropped().size(), 1u);
  EXPECT_EQ(handler->getDropped()[0].id.value, 2u);
  ASSERT_TRUE(repository.findInstance(1));
  ASSERT_TRUE(repository.findInstance(3));
  EXPECT_EQ(*repository.findInstance(1), *sent[0]);
  EXPECT_EQ(*repository.findInstance(3), *sent[2]);
  EXPECT_EQ(repository.findInstance(2), stored);
  EXPECT_EQ(stored->color, glm::vec4(0, 0, 1, 1));
  // Two instances are new, and the old instance 2 stays: a dropped entry neither replaces nor
  // removes what was there.
  EXPECT_EQ(repository.getDescription().getInstances().size(), 3u);

  // A truncated body stores none of its instances.
  SceneRepository untouched(kScene);
  StreamSerializer cut(std::make_shared<ChunkStream>(std::make_shared<InstanceChunkHandler>(&untouched)));
  // One byte is missing from the third entry. The first would pass its check, but it must not be
  // stored either.
  EXPECT_FALSE(cut.readHttpRequest(requestWith(std::vector<std::uint8_t>(body.begin(), body.end() - 1))));
  EXPECT_TRUE(untouched.getDescription().getInstances().empty());

  // Without a repository every entry is dropped.
  StreamSerializer nowhere(std::make_shared<ChunkStream>(
      std::make_shared<InstanceChunkHandler>(static_cast<SceneRepository*>(nullptr))));
  // The transfer itself still succeeds, so the result alone does not tell a caller that nothing
  // was stored.
  EXPECT_TRUE(nowhere.readHttpRequest(requestWith(bodyOf(sent))));
}

TEST(InstanceChunkHandlerTest, SendsARangeOfTheDescriptionsInstances) {
  SceneDescription description(kScene);
  for (const auto& i : threeInstances()) description.upsertInstance(i);
  std::vector<std::shared_ptr<const InstanceSettings>> inMapOrder;
  // The handler picks its range by position in this map, which need not be the order of insertion,
  // so the expected instances are taken from the same iteration.
  for (const auto& [id, stored] : description.getInstances()) inMapOrder.push_back(stored);

  // A range is cut to what exists: 5 from position 1 of 3 leaves 2. A start at or past the end, or
  // a null description, leaves none. sentFrom has no effect when sentCount is 0.
  const struct {
    const char* name;
    const SceneDescription* source;
    std::uint32_t first, count;
    std::size_t sentFrom, sentCount;
    const char* message;
  } cases[] = {
      {"all", &description, 0, 3, 0, 3, nullptr},
      {"the middle one", &description, 1, 1, 1, 1, nullptr},
      {"past the end", &description, 1, 5, 1, 2, "5 instances from position 1 requested of 3: sending 2"},
      {"starting beyond the end", &description, 3, 2, 0, 0, "instances from position 3 requested of 3"},
      {"no description", nullptr, 0, 3, 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture capture;
    auto handler = std::make_shared<InstanceChunkHandler>(c.source, c.first, c.count);
    EXPECT_EQ(handler->getEntryCount(), c.sentCount);
    ChunkStream stream(handler);
    const auto body = test::drain(stream);
    // Even an empty range gives a body, made of the chunk header alone.
    ASSERT_EQ(body.size(), 22 + 180 * c.sentCount);
    Store store;
    // A body without entries is only measured; receiving it is not part of this test.
    if (c.sentCount > 0) {
      ASSERT_TRUE(receive(store, body));
    }
    ASSERT_EQ(store.stored.size(), c.sentCount);
    for (std::size_t i = 0; i < c.sentCount; ++i) {
      EXPECT_EQ(*store.stored[i], *inMapOrder[c.sentFrom + i]);
    }
    if (c.message) {
      EXPECT_TRUE(capture.contains(Level::Warning, c.message)) << capture.text();
    }
  }
}

}  // namespace
}  // namespace pryden::shared
