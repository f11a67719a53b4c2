#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/MessageIds.h"
#include "host/nodes/BaseDocument.h"
#include "host/values/Matrix.h"
#include "host/gui/GeDialog.h"
#include "host/nodes/Description.h"
#include "host/plugins/HostInterface.h"
#include "host/plugins/ObjectData.h"
#include "host/render/HostRenderer.h"
#include "host/render/RenderDriver.h"
#include "host/scenario/MaterialPreview.h"
#include "host/values/DateTime.h"
#include "host/services/TexturePaths.h"
#include "host/threads/BaseThread.h"

namespace kvhost {

// The test host for one test (or one run of the kvhost program): a C++ scenario over the host
// layer. Only one scenario exists at a time (a second one is a programming error and throws); the
// host's state is process-wide, so the scenario resets all of it when it starts and when it ends.
//
// A scenario runs plug-in code either in process (the test links the plug-in's rooms and calls their
// registration functions itself) or as a module it loads (loadModule) and drives through c4d_main.
// The module's sequence, which the Parts leave to the host and kvhost writes down as its own:
//   start (startModule): action 1 with the host-interface record; message 0 (the handshake);
//     message 1 (resources, before the start, which reads names from them); message 1002 (the host
//     command line); action 2 (the start); message 1001188 (menus);
//   then whatever the scenario does (documents, commands, timers, messages);
//   end (endModule): message 1001084, action 3; then the documents, the registered instances and
//     the module are freed, in that order (their code lives in the module).
// A refused action 1 (-3) or action 2 (0) stops the start there; endModule then sends nothing more
// than action 3 when action 1 had succeeded.
//
// Everything the host records (console, host-logger writes, events, special events, registrations,
// command runs, messages, the documents' undo logs) is read through the accessors below or as one
// JSON capture (capture()). Later host layers add their own switches and records here.
//
// Main thread: the thread that makes the scenario is the host's main thread.
class HostScenario {
public:
  HostScenario();
  ~HostScenario();
  HostScenario(const HostScenario&) = delete;
  HostScenario& operator=(const HostScenario&) = delete;

  // Every host switch, record and registration back to its default (also what a scenario does at
  // its start and end). Frees no documents.
  static void resetHost();

  // Host facts.
  void setHostVersion(Int32 version);
  void setInterfaceVersion(Int32 version);
  // Action 1 is called without a host-interface record.
  void setHostInterfaceMissing(bool missing);
  void setVersionType(Int32 type);
  void setExecutablePath(const Filename& path);
  void setPluginFolder(std::optional<Filename> folder);
  void setHostFolder(Int32 kind, std::optional<Filename> folder);
  void setHardwareThreadCount(Int32 count);
  void setRunning(Int32 kind, bool running);
  void setQualifier(Int32 bits);
  // The host's command line, handed over in message 1002 (each text one entry).
  void setHostArguments(std::vector<std::string> arguments);
  BaseContainer& worldPreferences();
  void setWorldPreferencesAvailable(bool available);

  // Injected failures.
  void refuseRegistration(Int32 id, bool refused = true);
  void refuseAllRegistrations(bool refused = true);
  void refuseApplicationData(Int32 appId, bool refused = true);
  void refuseAllApplicationData(bool refused = true);
  void refuseAllocation(Int32 type, bool refused = true);
  void setLoggerCreationFails(bool fails);
  // Bitmaps: a load's result forced for every file or for one path (none loads as usual); bitmap
  // allocation and colour-conversion preparation refused.
  void forceImageResult(std::optional<Int32> result);
  void forceImageResultFor(const Filename& path, std::optional<Int32> result);
  void refuseBitmapAllocation(bool refused = true);
  void refuseColorConversions(bool refused = true);
  // Every 2D canvas Init answers this code (none: as usual).
  void failCanvasInit(std::optional<Int32> result);
  // Every share-lists of OpenGL contexts fails with this last-error code (none: as usual), after its
  // handle and thread checks (platform/glshare/GlContextShare).
  void failGlContextSharing(std::optional<std::uint32_t> errorCode);
  // The user's answer to the next file selection not yet scripted: a file, or none to cancel
  // (HostInteractions records what was asked).
  void scriptFileSelection(std::optional<Filename> answer);
  // A content-browser item at a "preset://" path with the bytes of its file and its date; false
  // (logged) for another name.
  bool registerBrowserItem(const Filename& path, std::vector<unsigned char> bytes, const DateTime& modified);
  // The host's global texture paths (the texture search reads them).
  void setGlobalTexturePaths(std::vector<TexturePath> paths);

  // A plug-in module. loadModule opens the file and finds c4d_main (false, with the reason, when
  // the file does not load or has no entry point); a scenario holds one module.
  bool loadModule(const std::string& path, std::string& error);
  bool hasModule() const { return m_entry != nullptr; }
  // One call of the entry point with the host-interface record as p3 (none when it is missing),
  // recorded; -1 without a module.
  Int32 callEntry(Int32 action, void* p1 = nullptr, void* p2 = nullptr);
  // Action 6: a plug-in message.
  Int32 sendPluginMessage(Int32 id, void* data);
  // The start sequence above; false with the reason when action 1 or 2 refused.
  bool startModule(std::string& error);
  // The end sequence above; nothing without a module or twice.
  void endModule();
  const HostInterface& hostInterface() const { return m_interface; }

  // Documents. The scenario owns every document it made, loaded or adopted and frees them at its
  // end; the one made active is the host's active document.
  BaseDocument* newDocument(const String& name, bool makeActive = true);
  BaseDocument* adoptDocument(BaseDocument* document, bool makeActive = true);
  // A document file (DocumentFile's form): every document of it is opened, and its active one is
  // answered (and made active when asked); none, with the reason, when the file is refused.
  BaseDocument* loadDocument(const std::string& path, std::string& error, bool makeActive = true);
  // Makes the document the active one; a document that was not active before gets
  // MSG_DOCUMENTINFO of kind 1000 (to its hooks and every node).
  void setActiveDocument(BaseDocument* document);
  const std::vector<std::unique_ptr<BaseDocument>>& documents() const { return m_documents; }
  // Closes and frees one of the scenario's documents (its scene hooks go with it); when it was the
  // active one, the first document still open becomes active. False for a document it does not hold.
  bool closeDocument(BaseDocument* document);

  // Document edits as a user makes them, each followed by its document-info message: its
  // DocumentInfoData (kind, document, and for 1012 the material) in MSG_DOCUMENTINFO to the
  // document's scene hooks and then to every node of the document (BaseDocument::sendToEveryNode).
  //   load (loadDocument): every node first gets MSG_MULTI_DOCUMENTIMPORTED, then kind 1000;
  //   save: kind 1004 before the file is written;
  //   insertMaterial: the material inserted with the name check (after `pred`, first when none),
  //     then kind 1012;
  //   paste: copies of the nodes (objects at the end of the top level, materials at the end of the
  //     list; other nodes refused, logged), then kind 1015;
  //   mergeDocument: the file's objects and materials moved to the end of the document's lists,
  //     then MSG_MULTI_DOCUMENTIMPORTED to every node.
  bool saveDocument(BaseDocument* document, const std::string& path, std::string& error);
  Bool insertMaterial(BaseDocument* document, BaseMaterial* material, BaseMaterial* pred = nullptr);
  Bool paste(BaseDocument* document, const std::vector<const BaseList2D*>& nodes);
  bool mergeDocument(BaseDocument* document, const std::string& path, std::string& error);

  // One evaluation of the document on the calling thread with these execution flags
  // (EXECUTIONFLAGS_...), the calling thread's host thread handed to the hooks: their
  // InitSceneHook, AddToExecution, Execute and FreeSceneHook as SceneHookData writes down. False for
  // no document or when an Execute failed.
  Bool evaluate(BaseDocument* document, Int32 flags);
  // The view drawn: Draw of every scene hook of the document with the view and the flags.
  Bool drawView(BaseDocument* document, BaseDraw* view, Int32 flags = 0);

  // Views. A new view for the document, in the active and/or the render slot (the same view fills
  // both when both are asked); none for a null document. The document shares it.
  BaseDraw* addView(BaseDocument* document, bool asActive = true, bool asRender = true);
  // The object drawn into the view in a pass as the host draws it: its plug-in data's Draw with a
  // drawing aid holding the object's global matrix. Answers Draw's answer; kDrawResultSkip for an
  // object without plug-in data, a null object or view.
  Int32 drawObject(BaseDraw* view, BaseObject* object, Int32 drawPass);
  // What the per-view check of the object answers in the view (CheckObjectView; none for the view:
  // in every view that has no answer of its own).
  void setObjectViewCheck(const BaseObject* object, const BaseDraw* view, Int32 answer);
  // A user's hover over the object's handles: the handle under the mouse at (x, y) in the view, as
  // its plug-in data's DetectHandle finds it with the host's qualifier (setQualifier). -1 for none, a
  // null object or view, or an object without plug-in data.
  Int32 hoverHandle(BaseDraw* view, BaseObject* object, Int32 x, Int32 y);
  // The record of one handle as the host asks for it while it draws or drags it: GetHandle fills
  // `info`. False (`info` untouched) for a null object or one without plug-in data.
  Bool getHandle(BaseObject* object, Int32 index, HandleInfo& info);
  // A user's drag of handle `index` to the mouse position (screen x and y, z 0): the host keeps a
  // copy of the object as it was when the drag started (the undo copy) and hands it to MoveHandle
  // with the host's qualifier; the copy is freed afterwards. Answers MoveHandle's answer; false for
  // a null object or view, or an object without plug-in data.
  Bool dragHandle(BaseDraw* view, BaseObject* object, Int32 index, const Vector& mouse);

  // The host's own renderer using a material, and the editor asking for a material's texture
  // (HostRenderer writes down both).
  HostRenderRun renderWithHostRenderer(BaseMaterial* material, const HostRenderRequest& request);
  // A final render of the document's active render data (RenderDriver writes down what it does);
  // waits for it. The stop call a running render listens to is StopRendering.
  RenderRun renderFinal(const RenderRequest& request);
  bool requestEditorTexture(BaseMaterial* material, BaseDocument* document, BaseBitmap* bitmap, Int32 colorSpace,
                            bool linearWorkflow);

  // Material previews and icons as the host makes them (MaterialPreview writes both down). A
  // plug-in material's Update(true) runs the same preview at BaseMaterial::kPreviewSize.
  MaterialPreviewRun renderMaterialPreview(BaseMaterial* material, Int32 size, BaseList2D* secondNode = nullptr);
  bool drawMaterialIcon(BaseMaterial* material, BaseBitmap* icon);

  // Commands, timers, core and node messages.
  Bool runCommand(Int32 id, std::optional<Int32> subId = std::nullopt);
  Int32 commandState(Int32 id);
  // The fake host clock, started at `start` (the scenario runs on the real one until this).
  void useFakeClock(Int64 start = 0);
  void advanceClock(Int64 milliseconds);
  Int32 pollTimers();
  // Polls the timers while the fake clock runs on for `milliseconds` (in steps of `step`).
  Int32 runTimers(Int64 milliseconds, Int64 step = 1);
  Bool sendCoreMessage(Int32 id, const BaseContainer& message);
  // The main thread's pump of the special events (HostEvents::pump): answers the messages sent.
  // runTimers pumps after every poll as well.
  Int32 pumpEvents();
  // Several pending events of one id delivered as one message (off by default).
  void setEventMerging(bool merging);
  // Raises (or clears) the stop request of a host thread: the main thread's, a C4DThread's or a
  // HostThread's (their TestBreak answers it); nothing for none.
  void requestBreak(BaseThread* thread, bool requested = true);
  // A message to a node, recorded.
  Bool sendMessage(BaseList2D* node, Int32 id, void* data = nullptr);
  // An edit through the node's description: the parameter write, then MSG_DESCRIPTION_POSTSETPARAMETER
  // naming the parameter (only when the write was taken). Answers the write's answer.
  Bool editParameter(BaseList2D* node, const DescID& id, const GeData& value);
  // What a user's edit of a parameter in the attribute manager sends, in this fixed order:
  //   MSG_DESCRIPTION_INITUNDO (16, no data); the parameter write; MSG_DESCRIPTION_CHECKUPDATE (17, a
  //   DescriptionCheckUpdate naming the parameter and the node's document); MSG_DESCRIPTION_POSTSETPARAMETER
  //   (19, a DescriptionPostSetValue naming it); MSG_DESCRIPTION_USERINTERACTION_END (31, no data).
  // A refused write sends neither 17 nor 19 (16 and 31 still frame the interaction) and answers false.
  // (editParameter is the description view's shorter form: the write and 19.)
  Bool editParameterInteractively(BaseList2D* node, const DescID& id, const GeData& value);
  // What a user's interactive move of an object sends, in this fixed order: MSG_MOVE_START (1021543,
  // no data); per step the object's local matrix set to that step's matrix, then `updateMessage`
  // (MSG_CHANGE 7 or 200000169, no data); MSG_MOVE_FINISHED (32, no data). False (nothing sent) for
  // no object or another update message.
  Bool moveInteractively(BaseObject* object, const std::vector<Matrix>& steps, Int32 updateMessage = MSG_CHANGE);
  // A pressed description button: MSG_DESCRIPTION_COMMAND with its id. Answers the node's answer.
  Bool pressButton(BaseList2D* node, const DescID& id);
  // Asks a node for its description as the attribute manager does: with `single` the description
  // carries that parameter as its single-parameter filter (the host wants that one only), `flags`
  // go to the node (kDescFlagsNeedDefaults asks for the default values). Answers GetDescription's
  // answer.
  Bool describe(BaseList2D* node, Description& description, std::optional<DescID> single = std::nullopt,
                Int32 flags = 0);
  // The node of a registered preference page, made through its allocator as the host does when it
  // shows the page (owned by the scenario); none for an id that is no accepted page.
  BaseList2D* openPreferencePage(Int32 id);

  // Dialogs as a user meets them. Each answers false (0 for a message) for a dialog that is not
  // open, an element it lacks, or one that is disabled (a user cannot press it).
  std::vector<GeDialog*> openDialogs() const;
  GeDialog* findDialog(Int32 pluginId, Int32 subId = 0) const;
  // A pressed button (or any element's action): Command(id) with the kDialogAction message.
  Bool pressDialogButton(GeDialog* dialog, Int32 id);
  // Text typed into an edit field: its value becomes `text`, then Command(id) as for a button.
  Bool typeDialogText(GeDialog* dialog, Int32 id, const String& text);
  // A message to an open dialog; answers the dialog's answer.
  Int32 sendDialogMessage(GeDialog* dialog, const BaseContainer& message);
  // A saved layout that shows the dialog of `restore.pluginId` reopened through the registered
  // command `commandId` (its RestoreLayout with the record as secret); false without such a command.
  Bool restoreLayout(Int32 commandId, const LayoutRestoreData& restore);
  // The user area of element `id` drawn with that rectangle: its recorded calls are cleared, then
  // DrawMsg runs. False without an attached area or for x2 < x1 or y2 < y1.
  Bool drawUserArea(GeDialog* dialog, Int32 id, Int32 x1, Int32 y1, Int32 x2, Int32 y2);
  // An edit in the description view of element `elementId`: the object it shows gets the parameter
  // write and then message 19 (editParameter); without the view's 'noun' setting the write is one
  // undo step (40) in the object's document. False when the view shows no object.
  Bool editInDescriptionView(GeDialog* dialog, Int32 elementId, const DescID& id, const GeData& value);
  // A button of the description view pressed: message 18 with its id to the object shown.
  Bool pressInDescriptionView(GeDialog* dialog, Int32 elementId, const DescID& id);

  // What the host captured, as JSON text ("kvhost-capture" form, written down in Capture.h), with
  // the host's log lines when the caller kept them.
  std::string capture(const std::vector<std::string>& hostLog = {}) const;

private:
  HostInterface m_interface;
  bool m_interfaceMissing = false;
  std::vector<std::string> m_arguments;
  void* m_module = nullptr;
  Int32 (*m_entry)(Int32, void*, void*, void*) = nullptr;
  bool m_initialised = false;
  bool m_ended = false;
  std::vector<std::unique_ptr<BaseDocument>> m_documents;
  std::vector<std::unique_ptr<BaseList2D>> m_pages;
};

}  // namespace kvhost
