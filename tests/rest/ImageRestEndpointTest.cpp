/*
 * Sends HTTP requests through a listener to the image routes and checks each outcome from several
 * sides: the status and JSON of the reply, the captured log, and the state left in the scene and
 * the image cache. The fixture owns the repository, one scene, the gate and the cache, so a test
 * can put images in directly and read them back over HTTP, or upload over HTTP and inspect the
 * objects. Upload bodies are produced by the stream classes themselves and then cut short or
 * replaced for the failure cases. Direct reads of the scene's image table take the gate first,
 * because requests work on the same scene.
 */
#include "rest/ImageRestEndpoint.h"

#include <gtest/gtest.h>

#include <cpprest/json.h>

#include "base/cg/Image.h"
#include "detail/RestFixtures.h"
#include "renderer/targets/ImageResourceManager.h"
#include "rest/RestRouter.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/serialization/ImageStreamBuffer.h"
#include "scenemodel/serialization/ImageStreamHeader.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using kalvo::test::HttpReply;
using kalvo::test::ListenerFixture;
using kalvo::test::RequestSpec;
using quillo::cg::Image;
using quillo::logging::Level;

const std::string sceneText = "7a1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0";
// Well-formed, but no scene is ever created under it, so an upload naming it as owner gets past
// the uuid parsing and fails at the scene lookup.
const std::string unknownSceneText = "7a1e2d3c-4b5a-4978-8796-000000000000";

// Builds a 32-bit, four-channel image of width * height * 4 bytes. With withPixels false only the
// description is filled in and no pixel memory is allocated. The modification hash is left alone;
// tests that need one set it or pass it in the upload query.
std::shared_ptr<Image> makeImage(const std::string& name, int width, int height, bool withPixels = true) {
  auto image = std::make_shared<Image>();
  image->name = name;
  image->width = width;
  image->height = height;
  image->depth = 1;
  image->bitsPerPixel = 32;
  image->channelCount = 4;
  image->imageDataType = quillo::cg::ImageDataType::Int8;
  image->gamma = 2.2f;
  if (withPixels) {
    // The cast comes first so that the product is computed in 64 bits. EXPECT is used because a
    // gtest ASSERT returns without a value, which a function with a result cannot do.
    EXPECT_TRUE(image->allocateData(static_cast<std::uint64_t>(width) * height * 4));
    for (std::uint64_t i = 0; i < image->dataSize(); ++i) {
      // The value wraps at 256: byte 85 is 255 and byte 86 is 2. Within any 256 consecutive bytes
      // no value repeats, so shifted or reordered pixels show up in a comparison.
      image->data()[i] = static_cast<std::uint8_t>(i * 3);
    }
  }
  return image;
}

// Serializes the image into the complete upload body, header first and pixels after it.
std::string streamOf(const std::shared_ptr<Image>& image) {
  const auto stream = ImageStreamBuffer::forSending(image);
  return kalvo::test::drain(*stream);
}

// A well-formed header announcing the pixels of a 10000 x 12500 RGBA image (500 MB), followed by
// a few bytes only.
std::string hugeAnnouncedImage() {
  // No pixels are allocated: 10000 * 12500 * 4 = 500000000 bytes would otherwise be reserved just
  // to build the header.
  auto image = makeImage("shader://huge", 10000, 12500, false);
  ImageStreamHeader header;
  // The size is passed as the expected one, since the image holds no data whose size could be
  // taken.
  EXPECT_TRUE(header.fillFrom(*image, image->expectedDataSize()));
  return std::string(reinterpret_cast<const char*>(header.bytes()), ImageStreamHeader::size) + std::string(64, 'p');
}

web::json::value parse(const HttpReply& reply) { return web::json::value::parse(reply.body); }

// The image routes over a repository holding one scene and an image manager of the test's own.
class ImageRestEndpointTest : public testing::Test {
protected:
  // The gate and route lambdas capture this and use members by address, so they rely on the
  // declaration order below. The scene is created in the body, after the listener exists but
  // before any test sends a request.
  ImageRestEndpointTest()
      : gate(std::make_shared<ApplicationRepositoryGate>([this] { return &repository; })),
        listener([this](RestRouter& router) {
          // Every endpoint the factory makes shares the fixture's gate and image manager, which is
          // why a test sees the effect of one request in the next.
          router.addRouteFactory(ImageRestEndpoint::routes(),
                                 [this] { return std::make_unique<ImageRestEndpoint>(nullptr, gate, &images); });
        }) {
    listener.recordAnswers();
    scene = repository.getOrCreateScene(quillo::data::uuidFromString(sceneText));
  }

  // The query carries its own leading question mark, and action is the last path segment, so a
  // test can aim a valid body at a wrong action.
  HttpReply upload(const std::string& query, const std::string& body, const std::string& action = "data") const {
    return listener.send(
        {"PUT", "/pryden/v1/images/" + action + query, {}, {{"Content-Type", "application/octet-stream"}}, body});
  }
  HttpReply search(const std::string& query, const std::string& body,
                   const std::string& contentType = "application/json") const {
    return listener.send({"POST", "/pryden/v1/images/search" + query, {}, {{"Content-Type", contentType}}, body});
  }
  // The name is pasted into the JSON unescaped, so it must not contain quotes or backslashes. A
  // miss is answered 200 as well; callers tell it from a hit by the fields of the returned object.
  web::json::value found(const std::string& name) const {
    const HttpReply reply = search("?search=byName", R"({"Name": ")" + name + "\"}");
    EXPECT_EQ(reply.status, 200);
    return parse(reply).at("Image");
  }
  // The scene's image table, read between requests.
  std::shared_ptr<const Image> sceneImage(const std::string& name) const {
    // Held only for the lookup. The returned pointer shares ownership, so the image stays valid
    // after the gate is released, even if a later upload replaces it.
    const auto locked = gate->lock();
    return scene->getDescription().findImage(name);
  }

  // Order matters: members are destroyed in reverse, so the listener goes first, while the
  // repository, gate and image manager its endpoints point to still exist.
  ApplicationRepository repository;
  std::shared_ptr<SceneRepository> scene;
  std::shared_ptr<ApplicationRepositoryGate> gate;
  ImageResourceManager images;
  ListenerFixture listener;
};

TEST_F(ImageRestEndpointTest, ListsTheLiveImagesAndAnswersOtherReadsAndDeletesNotImplemented) {
  HttpReply reply = listener.send({"GET", "/pryden/v1/images"});
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.header("Content-Type"), "application/json");
  EXPECT_EQ(reply.body, "[]");

  const auto held = makeImage("shader://wood", 4, 2);
  held->modificationHash = 77;
  held->isRgbInversed = true;
  ASSERT_TRUE(images.addImage(held));
  {
    // Listed by the last collection, then expired: left out.
    const auto gone = makeImage("shader://gone", 1, 1);
    ASSERT_TRUE(images.addImage(gone));
    // Runs while gone still holds the image, so the image expires only at the closing brace and
    // the listing itself has to skip it.
    images.collectGarbage();
  }
  // An imageId of 0 counts as no particular image and gives the whole list; the table below shows
  // 5 answered 501.
  reply = listener.send({"GET", "/pryden/v1/images?imageId=0"});
  ASSERT_EQ(reply.status, 200);
  const web::json::value list = parse(reply);
  ASSERT_EQ(list.size(), 1u) << reply.body;
  const web::json::value& wood = list.at(0);
  EXPECT_EQ(wood.at("Href").as_string(), "shader://wood");
  EXPECT_EQ(wood.at("Hash").as_number().to_uint64(), 77u);
  EXPECT_FALSE(wood.at("IsFromFile").as_bool());
  // The data type travels as a number, so this pins Int8 to 2 for readers of the JSON.
  EXPECT_EQ(wood.at("ImageDataType").as_integer(), 2);
  EXPECT_EQ(wood.at("Width").as_integer(), 4);
  EXPECT_EQ(wood.at("Height").as_integer(), 2);
  EXPECT_EQ(wood.at("BitsPerPixel").as_integer(), 32);
  EXPECT_EQ(wood.at("NumChannels").as_integer(), 4);
  // Compared as float because 2.2f widened to double is not exactly 2.2.
  EXPECT_FLOAT_EQ(static_cast<float>(wood.at("Gamma").as_double()), 2.2f);
  EXPECT_TRUE(wood.at("IsRgbReversed").as_bool());

  const struct {
    const char* method;
    const char* path;
    int status;
  } others[] = {
      {"GET", "/pryden/v1/images/anything", 501},      {"GET", "/pryden/v1/images?imageId=5", 501},
      {"DELETE", "/pryden/v1/images", 501},            {"DELETE", "/pryden/v1/images/data", 501},
      {"PATCH", "/pryden/v1/images", 405},             {"GET", "/pryden/v1/images?action=x", 200},
  };
  for (const auto& other : others) {
    SCOPED_TRACE(std::string(other.method) + " " + other.path);
    EXPECT_EQ(listener.send({other.method, other.path}).status, other.status);
  }
}

TEST_F(ImageRestEndpointTest, SearchFindsCachedImagesByNameAndRefusesMalformedSearches) {
  const auto held = makeImage("preset://marble", 8, 4);
  // Needs more than 32 bits, so a hash narrowed on its way into the JSON would be noticed.
  held->modificationHash = 12345678901234ull;
  ASSERT_TRUE(images.addImage(held));

  web::json::value image = found("preset://marble");
  EXPECT_EQ(image.at("Name").as_string(), "preset://marble");
  EXPECT_EQ(image.at("Width").as_integer(), 8);
  EXPECT_EQ(image.at("Height").as_integer(), 4);
  EXPECT_EQ(image.at("Depth").as_integer(), 1);
  EXPECT_EQ(image.at("Modified").as_number().to_uint64(), 12345678901234ull);

  // A miss still yields an Image object, with id 0, an empty name and hash 0, but without the size
  // fields.
  image = found("preset://missing");
  EXPECT_EQ(image.at("Id").as_integer(), 0);
  EXPECT_EQ(image.at("Name").as_string(), "");
  EXPECT_EQ(image.at("Modified").as_integer(), 0);
  EXPECT_FALSE(image.has_field("Width"));

  const struct {
    const char* name;
    std::string path;
    std::string query;
    std::string contentType;
    std::string body;
    int status;
    const char* logged;
  } cases[] = {
      {"another action", "/pryden/v1/images/find", "?search=byName", "application/json", R"({"Name": "a"})", 404,
       nullptr},
      {"no json body", "/pryden/v1/images/search", "?search=byName", "text/plain", "Name", 400,
       "[REST] Image: search has no json body!"},
      {"no search key", "/pryden/v1/images/search", "", "application/json", R"({"Name": "a"})", 400, nullptr},
      {"another search", "/pryden/v1/images/search", "?search=byHash", "application/json", R"({"Name": "a"})", 400,
       nullptr},
      {"no name", "/pryden/v1/images/search", "?search=byName", "application/json", R"({"Title": "a"})", 400,
       "[REST] Image: No name field in image search!"},
      {"name not a text", "/pryden/v1/images/search", "?search=byName", "application/json", R"({"Name": 4})", 400,
       "is not a text"},
      {"not json", "/pryden/v1/images/search", "?search=byName", "application/json", "{Name", 400, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each case, so a warning from an earlier case cannot satisfy a later one.
    kalvo::test::LogCapture log;
    const HttpReply reply = listener.send({"POST", c.path + c.query, {}, {{"Content-Type", c.contentType}}, c.body});
    EXPECT_EQ(reply.status, c.status);
    EXPECT_TRUE(reply.body.empty());
    if (c.logged != nullptr) {
      EXPECT_TRUE(log.contains(Level::Warning, c.logged)) << log.text();
    } else if (c.status == 400 && c.query != "?search=byName") {
      // A missing or unknown search key is refused without an image warning. The malformed JSON
      // and wrong action cases fall through both branches, so only their status and empty body are
      // checked.
      EXPECT_FALSE(log.contains("[REST] Image")) << log.text();
    }
  }
}

TEST_F(ImageRestEndpointTest, UploadStoresAShaderInItsSceneAndTheCacheOnce) {
  const auto sent = makeImage("shader://noise", 4, 4);
  kalvo::test::LogCapture log;
  // The stored hash comes from the query: the image sent has none set, yet 4242 is expected in the
  // scene and the cache.
  HttpReply reply = upload("?modified=4242&owner=" + sceneText, streamOf(sent));
  ASSERT_EQ(reply.status, 200) << log.text();
  EXPECT_TRUE(log.contains(Level::Debug, "Received shader: shader://noise for scene: " + sceneText));
  EXPECT_TRUE(log.contains(Level::Debug, "caching shader: shader://noise hash: 4242"));

  const auto stored = sceneImage("shader://noise");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->modificationHash, 4242u);
  ASSERT_EQ(stored->dataSize(), sent->dataSize());
  EXPECT_TRUE(std::equal(stored->data(), stored->data() + stored->dataSize(), sent->data()));
  // The cache indexes the scene's own image, which keeps it alive.
  EXPECT_EQ(images.getImage("shader://noise").get(), stored.get());
  EXPECT_EQ(found("shader://noise").at("Modified").as_integer(), 4242);

  log.clear();
  reply = upload("?modified=4242&owner=" + sceneText, streamOf(sent));
  EXPECT_EQ(reply.status, 200);
  EXPECT_TRUE(log.contains(Level::Debug, "Received information already present! Not necessary to receive "
                                         "shader://noise again!"))
      << log.text();
  // Same address as before: a repeated name and hash leaves the stored object in place instead of
  // swapping in an equal copy.
  EXPECT_EQ(sceneImage("shader://noise").get(), stored.get());

  // A new version replaces the old one in both places.
  reply = upload("?modified=4243&owner=" + sceneText, streamOf(makeImage("shader://noise", 2, 2)));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(sceneImage("shader://noise")->width, 2);
  // The first version is still alive through stored, so the cache must have been pointed at the
  // new image and not merely have lost the old one.
  EXPECT_EQ(images.getImage("shader://noise")->modificationHash, 4243u);
}

TEST_F(ImageRestEndpointTest, UploadWithoutModifiedHashIsStoredWithHashZero) {
  kalvo::test::LogCapture log;
  // The second query starts with digits but is not a number as a whole; it must give 0, not 12.
  for (const std::string query : {"?owner=" + sceneText, "?modified=12ab&owner=" + sceneText}) {
    SCOPED_TRACE(query);
    log.clear();
    // The query is part of the name so that each round uploads a new image; a shared name with
    // hash 0 both times could pass for one already present.
    const HttpReply reply = upload(query, streamOf(makeImage("preset://" + query, 1, 1)));
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(log.contains(Level::Warning, "Error while reading image modified-hash")) << log.text();
    const auto stored = sceneImage("preset://" + query);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->modificationHash, 0u);
  }
}

TEST_F(ImageRestEndpointTest, UploadsThatAreNotStoredAreNeverAnsweredSuccess) {
  const std::string owner = "&owner=" + sceneText;
  // The sizes follow from a header of 8258 bytes. A 4 x 4 image streams as 8258 + 64 = 8322 bytes,
  // so cutting at 8300 keeps the header and 42 pixel bytes. The huge one announces 8258 +
  // 500000000 = 500008258 bytes but carries 8258 + 64 = 8322.
  const struct {
    const char* name;
    std::string action;
    std::string query;
    std::string body;
    int status;
    Level level;
    const char* logged;
  } cases[] = {
      {"another action", "image", "?modified=1" + owner, streamOf(makeImage("shader://a", 1, 1)), 404, Level::Debug,
       nullptr},
      {"plain path", "data", "?modified=1" + owner, streamOf(makeImage("/tmp/wood.png", 1, 1)), 400, Level::Warning,
       "only shader:// and preset:// images are stored"},
      {"file name", "data", "?modified=1" + owner, streamOf(makeImage("file:///tmp/wood.png", 1, 1)), 400,
       Level::Warning, "only shader:// and preset:// images are stored"},
      {"no owner", "data", "?modified=1", streamOf(makeImage("shader://a", 1, 1)), 400, Level::Warning,
       "no owner scene"},
      {"nil owner", "data", "?modified=1&owner=00000000-0000-0000-0000-000000000000",
       streamOf(makeImage("shader://a", 1, 1)), 400, Level::Warning, "no owner scene"},
      {"malformed owner", "data", "?modified=1&owner=not-a-uuid", streamOf(makeImage("shader://a", 1, 1)), 400,
       Level::Warning, "invalid uuid string"},
      {"unknown owner", "data", "?modified=1&owner=" + unknownSceneText, streamOf(makeImage("shader://a", 1, 1)), 404,
       Level::Debug, "Could not find scene for shader: shader://a"},
      {"no pixels", "data", "?modified=1" + owner, streamOf(makeImage("shader://a", 2, 2, false)), 400,
       Level::Warning, "the image has no pixels"},
      {"not an image stream", "data", "?modified=1" + owner, "GAMI and then nothing useful", 400, Level::Warning,
       "[REST] Image: could not read http request!"},
      {"truncated stream", "data", "?modified=1" + owner, streamOf(makeImage("shader://a", 4, 4)).substr(0, 8300),
       400, Level::Warning, "[REST] Image: could not read http request!"},
      {"pixels announced beyond the body", "data", "?modified=1" + owner, hugeAnnouncedImage(), 400, Level::Warning,
       "[ImageStreamBuffer] header announces a body of 500008258 bytes, the body holds 8322"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture log;
    const HttpReply reply = upload(c.query, c.body, c.action);
    EXPECT_EQ(reply.status, c.status);
    if (c.logged != nullptr) {
      EXPECT_TRUE(log.contains(c.level, c.logged)) << log.text();
    }
  }
  // Checked once after all cases, so an image left behind by any of them fails here. The gate
  // stays locked to the end of the test, so requests belong before this line.
  const auto locked = gate->lock();
  EXPECT_TRUE(scene->getDescription().getImages().empty());
  EXPECT_FALSE(images.getImage("shader://a"));
  EXPECT_FALSE(images.getImage("/tmp/wood.png"));
}

}  // namespace
}  // namespace pryden::shared
