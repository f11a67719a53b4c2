/*
 * Samples two clones of one shader from two threads at once and checks that their colours and
 * their prepared state stay apart. Both clones share one behaviour object, which holds the sample
 * function and the call records, while InitRender and FreeRender act on one clone alone. The
 * records are read only after both threads have been joined.
 */
#include "host/nodes/BaseShader.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "detail/HostTest.h"
#include "detail/ShaderTestSupport.h"
#include "host/nodes/TestShaderBehaviour.h"
#include "host/render/ChannelData.h"
#include "host/render/InitRenderStruct.h"

namespace kvhost {
namespace {

using BaseShaderTest = test::ScenarioTest;

using test::alloc;
using test::at;
using test::expectNear;
using test::Shader;

TEST_F(BaseShaderTest, ClonesArePreparedAndSampledOnTheirOwn) {
  Shader shader = alloc(kShaderTest);
  auto behaviour = shader->testBehaviour();
  ASSERT_NE(behaviour, nullptr);
  behaviour->setSample([](const ChannelData& data) { return Vector(data.p.x * 2.0, data.p.y, 0.5); });
  Shader first(shader->GetClone(0));
  Shader second(shader->GetClone(0));
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->isClone());
  EXPECT_FALSE(shader->isClone());
  EXPECT_EQ(first->testBehaviour(), behaviour) << "clones share the record";
  ASSERT_EQ(first->InitRender(InitRenderStruct()), kInitRenderResultOk);
  ASSERT_EQ(second->InitRender(InitRenderStruct()), kInitRenderResultOk);
  EXPECT_FALSE(shader->isRendering());

  // Sized before the threads start, so each thread only writes existing elements of its own vector
  // and nothing reallocates.
  std::vector<Vector> firstColours(50);
  std::vector<Vector> secondColours(50);
  std::thread one([&] {
    for (int i = 0; i < 50; ++i) {
      ChannelData data = at(i / 100.0, 0.25);
      firstColours[i] = first->Sample(&data);
    }
  });
  std::thread two([&] {
    for (int i = 0; i < 50; ++i) {
      // Another x range and y than in the first thread, so a mixed-up sample shows: i = 10 gives x
      // = 0.6 and a red of 1.2, against 0.2 in the first.
      ChannelData data = at(0.5 + i / 100.0, 0.75);
      secondColours[i] = second->Sample(&data);
    }
  });
  one.join();
  two.join();
  first->FreeRender();
  ChannelData after = at(0.1, 0.2);
  EXPECT_EQ(first->Sample(&after), Vector());
  expectNear(second->Sample(&after), Vector(0.2, 0.2, 0.5));  // freeing one clone leaves the other prepared
  for (int i = 0; i < 50; ++i) {
    expectNear(firstColours[i], Vector(i / 50.0, 0.25, 0.5));
    expectNear(secondColours[i], Vector(1.0 + i / 50.0, 0.75, 0.5));
  }

  int firstSamples = 0;
  int secondSamples = 0;
  for (const auto& record : behaviour->records()) {
    EXPECT_NE(record.shader, shader.get()) << "the original never sampled";
    EXPECT_TRUE(record.isClone);
    if (record.call != TestShaderBehaviour::Call::Sample) {
      continue;
    }
    if (record.shader == first.get()) {
      ++firstSamples;
      EXPECT_EQ(record.p.y, 0.25);
    } else if (record.shader == second.get()) {
      ++secondSamples;
    }
  }
  // The call after FreeRender returned black without reaching the behaviour, so it left no record;
  // the second clone has one sample more, taken after the join.
  EXPECT_EQ(firstSamples, 50);
  EXPECT_EQ(secondSamples, 51);
}

}  // namespace
}  // namespace kvhost
