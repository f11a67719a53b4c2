#pragma once

#include <memory>

namespace kvhost {
class BaseDocument;
}

namespace pryden {

class C4dCacheParser;
class SceneIds;
class SceneImageCache;
class SceneParseCache;

// What parsing, the dashboard and the debug command use of a document's scene hook (plug-in
// 2736791). The scene-synchronisation room's hook implements it beside its host plug-in data, so it
// is found on the hook node of a document (findSceneHookAccess, through the lookup that room
// installs).
//
// The four records belong to the hook. A hook made as the copy of another (the hook of a cloned
// document) answers the records of the first hook along its copy chain that is no copy, so the
// clone's parses use and advance the source's ids. Records are used on the thread that runs the
// parse; the hook's owner keeps a parse and the main thread's cache parse of one hook apart.
class ISceneHookAccess {
public:
  virtual ~ISceneHookAccess() = default;

  virtual C4dCacheParser* getCacheParser() = 0;
  virtual SceneIds* getSceneIds() = 0;
  virtual SceneParseCache* getSceneParseCache() = 0;
  virtual SceneImageCache* getSceneImageCache() = 0;
  // Whether live updates are on and their first synchronisation finished.
  virtual bool isLiveSyncActive() const = 0;
  // Switches live updates; answers the live flag afterwards.
  virtual bool setRealtimeUpdatesEnabled(kvhost::BaseDocument* document, bool enabled) = 0;
  // The hook this one was copied from; none for a hook that is no copy (or whose source is gone).
  virtual ISceneHookAccess* getCopySource() const = 0;
};

// How a parse finds the scene hook of a document. The synchronisation room installs the lookup from
// its start function, once its hook is registered with the host, and none from its end function.
class ISceneHookLookup {
public:
  virtual ~ISceneHookLookup() = default;
  // The document's hook; none when the document has none.
  virtual ISceneHookAccess* find(const kvhost::BaseDocument& document) = 0;
};

// The install slot "ISceneHookAccess" of the lookup; safe on any thread.
namespace SceneHookAccess {
// None empties the slot.
void install(std::shared_ptr<ISceneHookLookup> lookup);
// The lookup of the plug-in data of the document's hook node (plug-in 2736791) when that data is an
// ISceneHookAccess, as the synchronisation room's hook and the tests' hooks are.
std::shared_ptr<ISceneHookLookup> hookNodeLookup();
}  // namespace SceneHookAccess

// The document's scene hook through the installed lookup; with `followCopy`, the hook it was copied
// from when it is a copy that knows one. None for no document, a document without the hook, or a
// hook of another kind; none, and the error of the empty slot, while no lookup is installed.
ISceneHookAccess* findSceneHookAccess(const kvhost::BaseDocument* document, bool followCopy);

}  // namespace pryden
