/*
 * Eight threads ask two shared BitmapResource objects for their image at once: the one with a file
 * must give every caller the same bitmap pointer, the one without gives null.
 */
#include "plugin/core/BitmapResource.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "detail/ImageFiles.h"
#include "host/draw/BaseBitmap.h"
#include "host/scenario/HostScenario.h"
#include "support/ScratchFolder.h"

namespace pryden {
namespace {

TEST(BitmapResourceConcurrencyTest, ThreadsAskingForOneResourceAtOnceShareOneBitmap) {
  kalvo::test::ScratchFolder plugin;
  kvhost::HostScenario host;
  host.setPluginFolder(kvhost::Filename(plugin.path().string().c_str()));
  BitmapResource banner("banner.png");
  BitmapResource missing("missing.png");
  // Written after both resources are constructed, so the image is found only if get looks for the
  // file itself.
  test::writePng(plugin.path() / "res" / "banner.png");

  std::vector<const kvhost::BaseBitmap*> answers(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    threads.emplace_back([&, i] {
      answers[i] = banner.get();
      EXPECT_EQ(missing.get(), nullptr);
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  ASSERT_NE(answers[0], nullptr);
  for (const auto* answer : answers) {
    EXPECT_EQ(answer, answers[0]);
  }
}

}  // namespace
}  // namespace pryden
