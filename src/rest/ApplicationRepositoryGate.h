#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "base/data/Uuid.h"

namespace pryden::shared {

class ApplicationRepository;
class PrydenApi;
class SceneRepository;

// The one way REST threads reach the engine facade's application repository and the scenes it
// holds. Neither takes a lock of its own, so every endpoint and upload hand-over goes through one
// gate and holds it only for the look-up and store steps of a request, never while a body arrives.
// Shared by the endpoints and the upload handlers, which may outlive the endpoint that made them.
class ApplicationRepositoryGate {
public:
  // The facade's repository, or null while it has none. Called under the gate's lock.
  using Access = std::function<ApplicationRepository*()>;

  explicit ApplicationRepositoryGate(Access access) : m_access(std::move(access)) {}
  // A gate to the facade's repository; the facade is not owned, may be null (no repository) and
  // must outlive the gate's use.
  static std::shared_ptr<ApplicationRepositoryGate> ofFacade(PrydenApi* api);

  // The repository under the lock; released when the object goes.
  class Locked {
  public:
    ApplicationRepository* repository() const { return m_repository; }
    // Empty without repository or for an unknown scene.
    std::shared_ptr<SceneRepository> findScene(const quillo::data::Uuid& sceneId) const;

  private:
    friend class ApplicationRepositoryGate;
    Locked(std::unique_lock<std::mutex> lock, ApplicationRepository* repository)
        : m_lock(std::move(lock)), m_repository(repository) {}
    std::unique_lock<std::mutex> m_lock;
    ApplicationRepository* m_repository;
  };

  [[nodiscard]] Locked lock() const;

private:
  Access m_access;
  mutable std::mutex m_mutex;
};

}  // namespace pryden::shared
