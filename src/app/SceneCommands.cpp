/*
 * Runs the stored arguments of a command through the facade, and gives false without a facade.
 */
#include "app/SceneCommands.h"

#include "engine/PrydenApi.h"

namespace pryden {

namespace {

constexpr const char* sceneFormat = "json";

}  // namespace

void LoadSceneCommand::setArguments(const quillo::data::Uuid& sceneId, const std::string& path) {
  m_sceneId = sceneId;
  m_path = path;
}

bool LoadSceneCommand::execute() {
  if (m_api == nullptr || !m_api->loadScene(m_path, sceneFormat, m_sceneId)) {
    return false;
  }
  // Runs after a successful load and before the activation, so what the hook changes is in place
  // when the scene is activated.
  if (m_onLoaded) {
    m_onLoaded(*m_api, m_sceneId);
  }
  return m_api->activateScene(m_sceneId);
}

bool ActivateSceneCommand::execute() {
  return m_api != nullptr && m_api->activateScene(m_sceneId);
}

bool RemoveSceneCommand::execute() {
  return m_api != nullptr && m_api->removeScene(m_sceneId);
}

}  // namespace pryden
