#pragma once

#include <memory>

#include "host/nodes/SceneHookData.h"
#include "plugin/parsing/C4dCacheParser.h"
#include "plugin/parsing/ISceneHookAccess.h"
#include "plugin/parsing/SceneIds.h"
#include "plugin/parsing/SceneParseCache.h"
#include "plugin/senders/SceneImageCache.h"

namespace kvhost {
class BaseDocument;
}

namespace pryden::test {

// The scene hook as the parse sees it: its own records, a live flag, and for a copy the hook it was
// copied from, whose records (along the whole copy chain) it answers. Attached to a document as
// the plug-in data of its hook node 2736791.
class FakeSceneHook : public kvhost::SceneHookData, public ISceneHookAccess {
public:
  FakeSceneHook() = default;
  // A copy of `source`: its cache parser's results and scene ids copied, the parser pointing to
  // the copy's own record.
  static std::unique_ptr<FakeSceneHook> copyOf(FakeSceneHook& source);
  // Attaches the hook to the document; answers it (the document owns it).
  static FakeSceneHook* attachTo(kvhost::BaseDocument& document, std::unique_ptr<FakeSceneHook> hook = nullptr);

  C4dCacheParser* getCacheParser() override { return &root().m_cacheParser; }
  SceneIds* getSceneIds() override { return &root().m_sceneIds; }
  SceneParseCache* getSceneParseCache() override { return &root().m_parseCache; }
  SceneImageCache* getSceneImageCache() override { return &root().m_imageCache; }
  bool isLiveSyncActive() const override { return m_live; }
  bool setRealtimeUpdatesEnabled(kvhost::BaseDocument*, bool enabled) override { return m_live = enabled; }
  ISceneHookAccess* getCopySource() const override { return m_source; }

  // The hook's own records, not followed to a source.
  SceneIds& ownSceneIds() { return m_sceneIds; }
  C4dCacheParser& ownCacheParser() { return m_cacheParser; }

private:
  FakeSceneHook& root();

  SceneIds m_sceneIds;
  C4dCacheParser m_cacheParser{&m_sceneIds};
  SceneParseCache m_parseCache;
  SceneImageCache m_imageCache;
  FakeSceneHook* m_source = nullptr;
  bool m_live = false;
};

// Installs the lookup of hooks on their nodes (SceneHookAccess::hookNodeLookup), as the
// synchronisation room does once its hook is registered, for the life of the object.
class InstalledSceneHookLookup {
public:
  InstalledSceneHookLookup() { SceneHookAccess::install(SceneHookAccess::hookNodeLookup()); }
  ~InstalledSceneHookLookup() { SceneHookAccess::install(nullptr); }
  InstalledSceneHookLookup(const InstalledSceneHookLookup&) = delete;
  InstalledSceneHookLookup& operator=(const InstalledSceneHookLookup&) = delete;
};

}  // namespace pryden::test
