#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <glm/gtc/packing.hpp>
#include <gtest/gtest.h>

#include "base/cg/Image.h"
#include "base/data/Uuid.h"
#include "detail/RestSceneClient.h"
#include "scenemodel/JsonSceneLoader.h"
#include "scenemodel/RenderSettings.h"
#include "support/KalvoProgram.h"

namespace {

using namespace std::chrono_literals;
using pryden::shared::RenderComposition;
using pryden::shared::RenderTargetId;

constexpr const char* splashId = "6b1f3e90-5a2c-11e9-8c47-3d2e9a41f5b7";
constexpr const char* sentId = "5e4d3c2b-1a09-4f8e-9d7c-6b5a49382716";
const RenderTargetId beauty{1, 0};

// Channel c of pixel i as a fraction of the format's range (floats as they are).
double channel(const quillo::cg::Image& image, std::size_t i, int c) {
  const std::size_t index = i * static_cast<std::size_t>(image.channelCount) + static_cast<std::size_t>(c);
  switch (image.imageDataType) {
    case quillo::cg::ImageDataType::Int8: return image.data()[index] / 255.0;
    case quillo::cg::ImageDataType::Int16: return reinterpret_cast<const std::uint16_t*>(image.data())[index] / 65535.0;
    case quillo::cg::ImageDataType::Half:
      return glm::unpackHalf1x16(reinterpret_cast<const std::uint16_t*>(image.data())[index]);
    case quillo::cg::ImageDataType::Float: return reinterpret_cast<const float*>(image.data())[index];
    default: return -1.0;
  }
}

class RestRoundTripGLTest : public kalvo::test::KalvoProgramTest {};

// The example scene sent into the program over REST, record by record as a host's sender does,
// renders as the same scene loaded from its folder (the program's splash scene): a fault in any
// record's transfer form, the binary streams, the resumable upload or the endpoints' stores shows
// as pixels that differ.
TEST_F(RestRoundTripGLTest, TheExampleSceneSentOverRestRendersAsFromItsFolder) {
  const char* data = std::getenv("KALVO_TEST_DATA");
  ASSERT_NE(data, nullptr);
  const int port = kalvo::test::unusedLoopbackPort();
  auto program = start("roundtrip", port, lockName());
  ASSERT_TRUE(program->waitForOutput("Switching to scene", 60s)) << program->output();

  pryden::shared::JsonSceneLoader loader;
  const auto scene = loader.load(std::string(data) + "/data/scenes/anchor", quillo::data::uuidFromString(sentId));
  ASSERT_NE(scene, nullptr);
  // The size the program renders its splash scene at here.
  auto settings = std::make_shared<pryden::shared::RenderSettings>(*scene->getRenderSettings());
  settings->viewport.width = 160;
  settings->viewport.height = 90;
  scene->setRenderSettings(settings);

  kalvo::test::RestSceneClient client(static_cast<std::uint16_t>(port));
  ASSERT_EQ(client.sendScene(quillo::data::uuidFromString(sentId), *scene), "") << program->output();
  std::shared_ptr<RenderComposition> sent;
  std::shared_ptr<RenderComposition> loaded;
  ASSERT_EQ(client.render(quillo::data::uuidFromString(sentId), beauty, 180s, sent), "") << program->output();
  ASSERT_EQ(client.render(quillo::data::uuidFromString(splashId), beauty, 180s, loaded), "") << program->output();

  const auto& a = *sent->image;
  const auto& b = *loaded->image;
  ASSERT_EQ(a.width, 160);
  ASSERT_EQ(a.height, 90);
  ASSERT_EQ(b.width, a.width);
  ASSERT_EQ(b.height, a.height);
  ASSERT_EQ(b.channelCount, a.channelCount);
  ASSERT_EQ(b.imageDataType, a.imageDataType);
  ASSERT_GE(channel(a, 0, 0), 0.0) << "a pixel type the comparison reads";
  double largest = 0.0;
  double sum = 0.0;
  bool isLit = false;
  const std::size_t pixels = static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height);
  for (std::size_t i = 0; i < pixels; ++i) {
    for (int c = 0; c < a.channelCount; ++c) {
      const double difference = std::abs(channel(a, i, c) - channel(b, i, c));
      largest = std::max(largest, difference);
      sum += difference;
      isLit = isLit || channel(a, i, c) > 0.1;
    }
  }
  EXPECT_TRUE(isLit) << "the render shows the scene, not a black image";
  // One step of an 8-bit channel: the same records through the same renderer of one build.
  EXPECT_LE(largest, 1.0 / 255.0 + 1e-9) << "mean difference " << sum / static_cast<double>(pixels * a.channelCount);

  EXPECT_EQ(kalvo::test::httpGet(port, "/pryden/v1/status/closeRenderer", 5s).status, 200);
  EXPECT_EQ(program->waitForExit(60s), std::optional<int>(0)) << program->output();
}

}  // namespace
