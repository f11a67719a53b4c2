/*
 * Hands out the repository pointer together with the held mutex, so a caller has exclusive use
 * through this gate until its Locked object is destroyed.
 */
#include "rest/ApplicationRepositoryGate.h"

#include "engine/PrydenApi.h"
#include "scenemodel/ApplicationRepository.h"

namespace pryden::shared {

std::shared_ptr<SceneRepository> ApplicationRepositoryGate::Locked::findScene(const quillo::data::Uuid& sceneId) const {
  return m_repository ? m_repository->findScene(sceneId) : nullptr;
}

std::shared_ptr<ApplicationRepositoryGate> ApplicationRepositoryGate::ofFacade(PrydenApi* api) {
  return std::make_shared<ApplicationRepositoryGate>(
      [api]() { return api != nullptr ? api->getApplicationRepository() : nullptr; });
}

ApplicationRepositoryGate::Locked ApplicationRepositoryGate::lock() const {
  std::unique_lock lock(m_mutex);
  // Asked again at each lock, so a repository that the facade gains or loses later is noticed.
  ApplicationRepository* repository = m_access ? m_access() : nullptr;
  return Locked(std::move(lock), repository);
}

}  // namespace pryden::shared
