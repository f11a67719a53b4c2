/*
 * Builds scene hooks for tests, either fresh or as copies linked to their source, and hands them
 * to a document. The link lets a copy answer with the records of the first hook in its chain.
 */
#include "support/plugin/FakeSceneHook.h"

#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/BaseDocument.h"
#include "plugin/constants/PluginIds.h"

namespace pryden::test {

std::unique_ptr<FakeSceneHook> FakeSceneHook::copyOf(FakeSceneHook& source) {
  auto copy = std::make_unique<FakeSceneHook>();
  copy->m_sceneIds = source.m_sceneIds;
  copy->m_cacheParser = source.m_cacheParser;
  // The copied parser still points to the source's scene ids, so it is redirected here.
  copy->m_cacheParser.setSceneIds(&copy->m_sceneIds);
  // A plain pointer, so the source must outlive the copy.
  copy->m_source = &source;
  return copy;
}

FakeSceneHook* FakeSceneHook::attachTo(kvhost::BaseDocument& document, std::unique_ptr<FakeSceneHook> hook) {
  if (!hook) {
    hook = std::make_unique<FakeSceneHook>();
  }
  // Taken before the move empties the pointer.
  FakeSceneHook* attached = hook.get();
  kvhost::BaseSceneHook* node = kvhost::fixtures::makeSceneHook(kSceneHookId, std::move(hook));
  if (node == nullptr || !document.attachSceneHook(node)) {
    return nullptr;
  }
  return attached;
}

FakeSceneHook& FakeSceneHook::root() {
  FakeSceneHook* hook = this;
  while (hook->m_source != nullptr) {
    hook = hook->m_source;
  }
  return *hook;
}

}  // namespace pryden::test
