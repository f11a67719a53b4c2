#pragma once

// The application's own ways to load a scene file, switch the render loop to a scene and remove a
// scene, outside the REST interface (start-up, the main menu, the engine's key handling). Each
// command binds the engine facade and the arguments of one call: set the arguments, then execute;
// they stay set, so a command can be executed again. Commands log nothing themselves: the facade
// reports its failures. Main thread.

#include <functional>
#include <string>

#include "base/data/Uuid.h"
#include "engine/IUiController.h"

namespace pryden::shared {
class PrydenApi;
}

namespace pryden {

class ICommand {
public:
  virtual ~ICommand() = default;
  // Whether the facade call succeeded.
  virtual bool execute() = 0;
  virtual bool canExecute() const = 0;
};

// The splash scene (id PrydenEngine::splashSceneId, which the key I shows again), loaded at
// start-up from below the data root (the executable's folder), never from the working folder.
inline constexpr const char* splashScenePath = "data/scenes/anchor";
// The id of the scene folder that the command line's "-scene" names, shown instead of the splash
// scene.
inline constexpr const char* commandLineSceneUuid = "0f5a8c3e-2d71-4b9e-8e46-7c1d9b2a5f30";

// The facade pointer is not owned and must outlive the command; a null one makes execute fail.
class LoadSceneCommand final : public ICommand {
public:
  explicit LoadSceneCommand(shared::PrydenApi* api) : m_api(api) {}

  // The path (UTF-8) is resolved by the facade below its data root.
  void setArguments(const quillo::data::Uuid& sceneId, const std::string& path);
  // Loads the file as "json" under the scene id (a scene of that id already there is kept and
  // counts as loaded), then activates it; false when loading or activating fails.
  bool execute() override;
  bool canExecute() const override { return true; }

  const quillo::data::Uuid& getSceneId() const { return m_sceneId; }
  const std::string& getPath() const { return m_path; }
  // Called between loading and activating (the process tests shrink the splash scene's render).
  void setLoadedHook(std::function<void(shared::PrydenApi&, const quillo::data::Uuid&)> hook) {
    m_onLoaded = std::move(hook);
  }

private:
  shared::PrydenApi* m_api;
  std::function<void(shared::PrydenApi&, const quillo::data::Uuid&)> m_onLoaded;
  quillo::data::Uuid m_sceneId = quillo::data::nilUuid();
  std::string m_path;
};

// Also the engine's activate command (the key I sets the splash scene and executes it).
class ActivateSceneCommand final : public ICommand, public IActivateSceneCommand {
public:
  explicit ActivateSceneCommand(shared::PrydenApi* api) : m_api(api) {}

  void setArguments(const quillo::data::Uuid& sceneId) { m_sceneId = sceneId; }
  void setSceneId(const quillo::data::Uuid& sceneId) override { setArguments(sceneId); }
  // Queues the activation; false for a scene the repository does not hold.
  bool execute() override;
  bool canExecute() const override { return true; }

private:
  shared::PrydenApi* m_api;
  quillo::data::Uuid m_sceneId = quillo::data::nilUuid();
};

class RemoveSceneCommand final : public ICommand {
public:
  explicit RemoveSceneCommand(shared::PrydenApi* api) : m_api(api) {}

  void setArguments(const quillo::data::Uuid& sceneId) { m_sceneId = sceneId; }
  // Removes the scene and its material previews; false for a scene the repository does not hold.
  bool execute() override;
  bool canExecute() const override { return true; }

private:
  shared::PrydenApi* m_api;
  quillo::data::Uuid m_sceneId = quillo::data::nilUuid();
};

}  // namespace pryden
