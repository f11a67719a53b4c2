/*
 * Implements the fake scene updates, which journal the render status they run under before taking
 * one entry off their queue.
 */
#include "detail/EngineFakes.h"

#include "scenemodel/SceneUpdateQueue.h"

namespace pryden::test {

FakeSceneApi::FakeSceneApi(Journal& journal, shared::SceneUpdateQueue& mainQueue,
                           shared::SceneUpdateQueue& previewQueue, shared::IRenderApi& renderApi)
    : m_journal(journal), m_mainQueue(mainQueue), m_previewQueue(previewQueue), m_renderApi(renderApi) {}

bool FakeSceneApi::updateSecondaryScene(quillo::cg::Camera&, double) {
  m_journal.push_back("updateSecondaryScene status " + std::to_string(m_renderApi.getRenderStatus()));
  // The pop comes first, so an entry is consumed even when there is no secondary scene.
  return m_previewQueue.pop() != nullptr && secondary != nullptr;
}

bool FakeSceneApi::update(quillo::cg::Camera&, double, bool& sceneSwitched) {
  m_journal.push_back("update status " + std::to_string(m_renderApi.getRenderStatus()));
  if (!m_mainQueue.pop()) {
    return false;
  }
  // sceneSwitched is set but not cleared here, so the caller has to start it at false.
  if (nextActive) {
    active = std::move(nextActive);
    sceneSwitched = true;
  }
  return true;
}

}  // namespace pryden::test
