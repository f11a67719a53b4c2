/*
 * Checks the commands that load, activate and remove a scene through PrydenApi, with a real
 * repository and a real main queue behind the facade. The tests set a command's arguments, execute
 * it, and compare the returned bool with what the repository then holds and which activation
 * updates wait in the queue. Nothing but the tests drains that queue, so a test that loads a scene
 * as preparation empties it before looking at a later command's updates.
 */
#include "app/SceneCommands.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "base/data/Folders.h"
#include "engine/PrydenApi.h"
#include "engine/PrydenEngine.h"
#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/RenderOutputDescription.h"
#include "scenemodel/RenderRequestBroker.h"
#include "scenemodel/SceneUpdateDescription.h"
#include "scenemodel/SceneUpdateQueue.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using kalvo::test::LogCapture;
using quillo::data::Uuid;
using quillo::data::uuidFromString;
using quillo::logging::Level;

// The facade over a real repository and queues, with the JSON loader, reading below the source tree
// as the program reads below its executable's folder.
class SceneCommandsTest : public testing::Test {
protected:
  void SetUp() override {
    const char* root = std::getenv("KALVO_TEST_DATA");
    // This has to stop the set-up, because building a filesystem path from a null pointer is
    // undefined. TearDown still runs after a fatal failure here and resets the root.
    ASSERT_NE(root, nullptr) << "KALVO_TEST_DATA names the source tree";
    quillo::data::setDataRoot(std::filesystem::path(root));
    // Without this registration a load finds no loader for the format json, which
    // LoadingWithoutAJsonLoaderFails shows with a facade of its own.
    shared::registerBuiltInSceneLoaders(m_api);
  }
  void TearDown() override { quillo::data::setDataRoot(std::nullopt); }

  // The activation updates queued so far, oldest first.
  std::vector<Uuid> takeActivations() {
    // Popping until the queue yields nothing leaves it empty, so a second call returns just what
    // was queued since the first. An update that is no activation fails the test, yet its scene id
    // is still collected and shows up in the comparison.
    std::vector<Uuid> scenes;
    while (const auto update = m_mainQueue.pop()) {
      EXPECT_TRUE(update->getOutput() && update->getOutput()->activation);
      scenes.push_back(update->getSceneId());
    }
    return scenes;
  }

  const Uuid m_splash = uuidFromString(PrydenEngine::splashSceneId);
  // No test gets a scene with this id into the repository, so it serves as the unknown scene.
  const Uuid m_other = uuidFromString("0f8e4d2a-1111-4c3b-9d2e-123456789abc");
  shared::SceneUpdateQueue m_mainQueue;
  shared::SceneUpdateQueue m_previewQueue;
  shared::RenderRequestBroker m_broker;
  shared::ApplicationRepository m_repository;
  // The facade keeps the addresses of the members above, so they are declared first and destroyed
  // after it.
  shared::PrydenApi m_api{&m_mainQueue, &m_previewQueue, &m_broker, &m_repository, nullptr};
  LogCapture m_log;
};

TEST_F(SceneCommandsTest, LoadingTheSplashSceneQueuesItsActivation) {
  LoadSceneCommand load(&m_api);
  load.setArguments(m_splash, splashScenePath);
  ASSERT_TRUE(load.execute()) << m_log.text();
  ASSERT_NE(m_repository.findScene(m_splash), nullptr);
  EXPECT_FALSE(m_repository.findScene(m_splash)->getDescription().getMeshes().empty());
  // Comparing whole vectors checks the count as well as the id: one load, one activation.
  EXPECT_EQ(takeActivations(), std::vector<Uuid>{m_splash});

  // The arguments stay; a scene already there is kept and counts as loaded.
  const auto loaded = m_repository.findScene(m_splash);
  EXPECT_TRUE(load.execute());
  // The same pointer shows that the scene object was not replaced by a second load.
  EXPECT_EQ(m_repository.findScene(m_splash), loaded);
  // The queue was emptied above, so this activation comes from the second execute, although that
  // one loaded nothing new.
  EXPECT_EQ(takeActivations(), std::vector<Uuid>{m_splash});
  EXPECT_EQ(load.getPath(), splashScenePath);
  EXPECT_TRUE(load.canExecute());
}

TEST_F(SceneCommandsTest, AFailedLoadActivatesNothing) {
  struct Case {
    const char* path;
    const char* logged;
  };
  // A folder that does not exist, a path climbing out of the data root and an absolute path. The
  // last two expect the path in the message just as it was given.
  const Case cases[] = {
      {"data/scenes/none-here", "Could not load scene "},
      {"../outside", "Could not load scene ../outside"},
      {"/etc", "Could not load scene /etc"},
  };
  LoadSceneCommand load(&m_api);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Otherwise a warning from an earlier case could satisfy this one's check.
    m_log.clear();
    load.setArguments(m_other, c.path);
    EXPECT_FALSE(load.execute());
    EXPECT_TRUE(m_log.contains(Level::Warning, c.logged)) << m_log.text();
    EXPECT_EQ(m_repository.findScene(m_other), nullptr);
    EXPECT_TRUE(m_mainQueue.empty());
  }
}

TEST_F(SceneCommandsTest, LoadingWithoutAJsonLoaderFails) {
  // Shares the queues and the repository with m_api but has no loader registered, so the check on
  // m_mainQueue below still applies to it.
  shared::PrydenApi bare{&m_mainQueue, &m_previewQueue, &m_broker, &m_repository, nullptr};
  LoadSceneCommand load(&bare);
  load.setArguments(m_splash, splashScenePath);
  EXPECT_FALSE(load.execute());
  EXPECT_TRUE(m_log.contains(Level::Warning, "No scene loader registered for format json")) << m_log.text();
  EXPECT_TRUE(m_mainQueue.empty());
}

TEST_F(SceneCommandsTest, ActivatingNeedsAKnownScene) {
  ActivateSceneCommand activate(&m_api);
  activate.setArguments(m_other);
  EXPECT_FALSE(activate.execute());
  EXPECT_TRUE(m_mainQueue.empty());

  LoadSceneCommand load(&m_api);
  load.setArguments(m_splash, splashScenePath);
  ASSERT_TRUE(load.execute());
  (void)takeActivations();
  // The engine's key I: through its own interface, with the splash scene.
  IActivateSceneCommand& engineCommand = activate;
  // Replaces m_other, which setArguments gave the same object above.
  engineCommand.setSceneId(m_splash);
  EXPECT_TRUE(engineCommand.execute());
  EXPECT_EQ(takeActivations(), std::vector<Uuid>{m_splash});
}

TEST_F(SceneCommandsTest, RemovingTwiceFailsTheSecondTime) {
  LoadSceneCommand load(&m_api);
  load.setArguments(m_splash, splashScenePath);
  ASSERT_TRUE(load.execute());
  (void)takeActivations();

  RemoveSceneCommand remove(&m_api);
  remove.setArguments(m_splash);
  EXPECT_TRUE(remove.execute());
  EXPECT_EQ(m_repository.findScene(m_splash), nullptr);
  EXPECT_FALSE(remove.execute());

  ActivateSceneCommand activate(&m_api);  // the key I after the splash scene was removed
  activate.setArguments(m_splash);
  EXPECT_FALSE(activate.execute());
}

TEST_F(SceneCommandsTest, WithoutAFacadeNothingSucceeds) {
  LoadSceneCommand load(nullptr);
  load.setArguments(m_splash, splashScenePath);
  ActivateSceneCommand activate(nullptr);
  activate.setArguments(m_splash);
  RemoveSceneCommand remove(nullptr);
  remove.setArguments(m_splash);
  for (ICommand* command : std::initializer_list<ICommand*>{&load, &activate, &remove}) {
    EXPECT_FALSE(command->execute());
    // canExecute stays true without a facade, so it does not tell whether execute will succeed.
    EXPECT_TRUE(command->canExecute());
  }
}

}  // namespace
}  // namespace pryden
