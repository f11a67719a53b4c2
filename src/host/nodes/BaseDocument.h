#pragma once

#include <mutex>

#include "host/nodes/BaseList2D.h"
#include "host/nodes/EventNotifications.h"
#include "host/nodes/UndoLog.h"
#include "host/values/BaseTime.h"
#include "host/values/Filename.h"

namespace kvhost {

class AtomArray;
class BaseDraw;
class BaseMaterial;
class BaseObject;
class BaseSceneHook;
class BaseTag;
class BaseThread;
class LayerObject;
class PriorityList;
class RenderData;

// Document parameter ids the plug-in reads (the host's numbers).
inline constexpr Int32 kDocumentTime = 1000;      // a BaseTime: the document's time
inline constexpr Int32 kDocumentName = 1013;      // text: the document's name
inline constexpr Int32 kDocumentEditMode = 1019;  // 5 points, 6 edges, 7 polygons, 3, 11
inline constexpr Int32 kDocumentActiveTool = 1020;
inline constexpr Int32 kEditModePolygons = 7;
inline constexpr Int32 kDocumentLinearWorkflow = 2101;
inline constexpr Int32 kDocumentColorProfileSwitch = 2102;
inline constexpr Int32 kDocumentNearClip = 2115;
inline constexpr Int32 kDocumentFarClip = 2116;

// Selection modes of SetActiveObject, SetActiveTag and SetActiveMaterial (ours, but 0 is the host's
// "new selection").
inline constexpr Int32 kSelectionNew = 0;     // this node alone is selected and active
inline constexpr Int32 kSelectionAdd = 1;     // added to the selection and made active
inline constexpr Int32 kSelectionRemove = 2;  // taken out of the selection (no longer active)

// GetActiveObjects flag (ours): also list selected objects that lie below another selected one.
inline constexpr Int32 kActiveObjectsChildren = 1;

// One ExecutePasses call as the document recorded it (ours).
struct PassesCall {
  BaseThread* thread = nullptr;
  Bool animation = false;
  Bool expressions = false;
  Bool caches = false;
  Int32 buildFlags = 0;
};

// One call of the document's two-integer host call as recorded (ours).
struct DocumentHostCall {
  Int32 first = 0;
  Int32 second = 0;
};

// The host's document: the object tree, the material list, the layer root, the render-data list
// with its active entry, the scene hooks, the selection, the data container, the name and path,
// the time and frame rate, the two view slots and the undo steps. It owns everything in its lists
// and frees it with itself. A new document is empty: no objects, materials, layers or render data;
// time 0 at 30 frames per second.
//
// Parameters besides the container's: 1000 the time (a BaseTime; writing one sets the time), 1013
// the name (text). 1019 (edit mode) and 1020 (active tool) are entries of the container.
//
// Copies (GetClone): every object, material, layer and render data with what hangs below them
// (tags, caches, shaders, video posts), the container, name, path, time, frame rate, the active
// and selected nodes, application data and unique ids; links between the document's nodes, shader
// links included, name the copies, so the copy resolves nothing into the source. The copy makes
// its scene hooks through their allocators, then each source hook's CopyTo runs with the copy's
// hook and an AliasTrans of the whole copy. Views are not copied (the copy has none). Every copy's
// flags are recorded on the source (cloneFlags).
class BaseDocument : public BaseList2D {
public:
  static BaseDocument* Alloc();
  static void Free(BaseDocument*& document);
  ~BaseDocument() override;

  BaseObject* GetFirstObject() const;
  // Inserts under `parent` (top level when none) after `pred` (first when none). False when the
  // parent or predecessor is not in this document's object tree, or the predecessor is not a child
  // of the parent.
  Bool InsertObject(BaseObject* object, BaseObject* parent, BaseObject* pred);

  BaseMaterial* GetFirstMaterial() const;
  // Inserts after `pred` (first when none). With `checkNames` a name another material already has
  // gets "." and the lowest number that makes it unique.
  Bool InsertMaterial(BaseMaterial* material, BaseMaterial* pred = nullptr, Bool checkNames = false);

  // The head of the layer tree.
  GeListHead* GetLayerObjectRoot() { return &m_layers; }
  const GeListHead* GetLayerObjectRoot() const { return &m_layers; }

  RenderData* GetFirstRenderData() const;
  Bool InsertRenderData(RenderData* renderData, RenderData* parent = nullptr, RenderData* pred = nullptr);
  // The active render data: the one set, while it is in this document; none otherwise.
  RenderData* GetActiveRenderData() const;
  void SetActiveRenderData(RenderData* renderData);

  BaseObject* GetActiveObject() const;
  void SetActiveObject(BaseObject* object, Int32 mode = kSelectionNew);
  BaseTag* GetActiveTag() const;
  void SetActiveTag(BaseTag* tag, Int32 mode = kSelectionNew);
  BaseMaterial* GetActiveMaterial() const;
  void SetActiveMaterial(BaseMaterial* material, Int32 mode = kSelectionNew);
  // The selected objects in document order (caches not included); without kActiveObjectsChildren an
  // object below another selected one is left out. The array is flushed first.
  void GetActiveObjects(AtomArray& objects, Int32 flags) const;
  void GetActiveMaterials(AtomArray& materials) const;

  // The selected polygon objects (instances of 5100) in document order; without `children` one
  // below another selected object is left out. The array is flushed first.
  void GetActivePolygonObjects(AtomArray& objects, Bool children) const;

  const BaseTime& GetTime() const { return m_time; }
  void SetTime(const BaseTime& time);
  Int32 GetFps() const { return m_fps; }
  // Frame rates below 1 are refused (logged).
  void SetFps(Int32 fps);

  // A copy of the document (the caller owns it) whose generators are replaced by the contents of
  // their caches: each object with a cache gives way to its cache's root (polygon objects for the
  // host's generators), which takes the generator's name and place, the product of the two local
  // matrices, copies of the generator's tags after its own, and the generator's children except
  // its inputs (objects with the control bit 0x200). Caches inside caches are replaced too.
  // Animation is not kept by this host whatever `keepAnimation` says. None when the copy fails.
  BaseDocument* Polygonize(Bool keepAnimation = false) const;

  // The document call with two integers the plug-in makes when its live mode switches off (the
  // host's; here it is recorded and does nothing else).
  void HostCall(Int32 first, Int32 second) { m_hostCalls.push_back({first, second}); }

  // The next open document of the host (GetFirstDocument starts the walk); none after the last or
  // for a document that is not open.
  BaseDocument* GetNext() const;

  Filename GetDocumentName() const { return Filename(GetName()); }
  void SetDocumentName(const Filename& name) { SetName(name.GetString()); }
  const Filename& GetDocumentPath() const { return m_path; }
  void SetDocumentPath(const Filename& path);

  // The active view (the one the user works in) and the render view (the one renders are framed
  // by); none until the test host gives the document views. One view may be both.
  BaseDraw* GetActiveBaseDraw() const { return m_activeView.get(); }
  BaseDraw* GetRenderBaseDraw() const { return m_renderView.get(); }

  // The scene hook with that plug-in id; none when the document has none.
  BaseSceneHook* FindSceneHook(Int32 id) const;
  BaseSceneHook* GetFirstSceneHook() const;

  // Evaluates the document on the calling thread: with `caches` every cache builder runs first
  // (as Hierarchy's build flag does), then the scene hooks' evaluation (SceneHookData) with the
  // execution flags of the three switches (0x2 animation, 0x4 expressions, 0x8 cache building).
  // The build flags are recorded and not read. The thread is handed to the hooks as given (none is
  // allowed). Answers false when a hook's Execute did not answer EXECUTIONRESULT_OK.
  Bool ExecutePasses(BaseThread* thread, Bool animation, Bool expressions, Bool caches, Int32 buildFlags);

  Bool StartUndo() { return m_undo.start(); }
  Bool AddUndo(Int32 type, BaseList2D* node) { return m_undo.add(type, node); }
  Bool EndUndo() { return m_undo.end(); }
  Bool DoUndo() { return m_undo.undo(); }

  // Ours.
  // The document shares its views with whoever else holds them (the same view can fill both slots).
  void setActiveBaseDraw(std::shared_ptr<BaseDraw> view) { m_activeView = std::move(view); }
  void setRenderBaseDraw(std::shared_ptr<BaseDraw> view) { m_renderView = std::move(view); }
  const std::shared_ptr<BaseDraw>& activeView() const { return m_activeView; }
  const std::shared_ptr<BaseDraw>& renderView() const { return m_renderView; }
  // Hands a scene hook over to the document; false when one with that id is there already.
  Bool attachSceneHook(BaseSceneHook* hook);
  // Gives the document a hook node of every registered scene hook it has none of, in registration
  // order (allocator, then Init; one that cannot be made is left out, logged). Documents get them
  // when they are allocated, and open documents when a hook is registered.
  void attachRegisteredSceneHooks();
  // The hooks' evaluation alone, with these execution flags (what ExecutePasses and the test host's
  // evaluate run); its answer as ExecutePasses'.
  Bool executeSceneHooks(BaseThread* thread, Int32 flags);
  // Draw of every scene hook for `view`; false when one answered false.
  Bool drawSceneHooks(BaseDraw* view, Int32 flags);
  // A message to every scene hook, then to every node of the document in document order: objects
  // (parents first, each followed by its tags), materials, layers, render data with their video
  // posts and multipasses, each node followed by its shaders. Caches are not reached. The nodes
  // are those of the moment of the call: one a handler frees on the way gets nothing, one it
  // inserts is not reached.
  void sendToEveryNode(Int32 id, void* data);
  const std::vector<PassesCall>& passesCalls() const { return m_passesCalls; }
  const std::vector<DocumentHostCall>& hostCalls() const { return m_hostCalls; }
  // The copy flags of every GetClone of this document, in order (copies may be made on several
  // threads at once).
  std::vector<Int32> cloneFlags() const;
  // The document a render's copy was made from (set by the render driver); none for any other
  // document, and once the source is freed.
  BaseDocument* cloneSource() const { return static_cast<BaseDocument*>(m_cloneSource.ForceGetLink()); }
  void setCloneSource(BaseDocument* source) { m_cloneSource.SetLink(source); }
  // The execution list of the last evaluation (entries as the hooks added them); none before one.
  const PriorityList* lastExecutionList() const { return m_lastExecution.get(); }
  const UndoLog& undoLog() const { return m_undo; }
  // Who hears of which node's events in this document (BaseList2D::AddEventNotification).
  EventNotifications& eventNotifications() { return m_notifications; }
  GeListHead& objectList() { return m_objects; }
  GeListHead& materialList() { return m_materials; }
  GeListHead& renderDataList() { return m_renderData; }

protected:
  friend class NodeFactory;
  using BaseList2D::BaseList2D;
  C4DAtom* cloneAtom(Int32 flags) const override;
  Bool readParameter(const DescID& id, GeData& data) const override;
  Bool writeParameter(const DescID& id, const GeData& data) override;
  void translateLinks(const std::function<ILinkTarget*(ILinkTarget*)>& translate) override;

private:
  // The selected objects, instances of `type` only unless it is 0.
  void collectActiveObjects(AtomArray& objects, bool children, Int32 type) const;
  // Changes the selection of `node` by `mode` and the active slot with it; `deselectAll` takes
  // every other node of the kind out of the selection for a new selection.
  void select(BaseLink& slot, BaseList2D* node, Int32 mode, const std::function<void()>& deselectAll);

  GeListHead m_objects{this, NodeKind::Object};
  GeListHead m_materials{this, NodeKind::Material};
  GeListHead m_layers{this, NodeKind::Layer};
  GeListHead m_renderData{this, NodeKind::RenderData};
  GeListHead m_sceneHooks{this, NodeKind::SceneHook};
  BaseLink m_activeRenderData;
  BaseLink m_activeObject;
  BaseLink m_activeTag;
  BaseLink m_activeMaterial;
  Filename m_path;
  std::shared_ptr<BaseDraw> m_activeView;
  std::shared_ptr<BaseDraw> m_renderView;
  UndoLog m_undo;
  std::vector<PassesCall> m_passesCalls;
  std::vector<DocumentHostCall> m_hostCalls;
  // Recorded by the const GetClone, which other threads may call at the same time.
  BaseLink m_cloneSource;
  mutable std::mutex m_cloneFlagsMutex;
  mutable std::vector<Int32> m_cloneFlags;
  BaseTime m_time;
  Int32 m_fps = 30;
  std::shared_ptr<PriorityList> m_lastExecution;
  EventNotifications m_notifications;
};

// The host's first open document; none when none is open.
BaseDocument* GetFirstDocument();

// The process-wide active document (HostState's); none when there is none.
BaseDocument* GetActiveDocument();
void SetActiveDocument(BaseDocument* document);

}  // namespace kvhost
