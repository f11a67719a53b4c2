/*
 * Drives the process-wide host layer on behalf of one scenario. Construction claims that state and
 * resets it, after which the methods set host facts and injected failures, load and run a module,
 * and act out what a user or the host would do to documents, nodes, views and dialogs. Many
 * methods check their arguments and pass the call on to a host service. Calls to the module go
 * through callEntry and most messages to nodes through sendMessage, and both write the call and
 * its answer to MessageLog. The destructor undoes this in a fixed order, because registered
 * instances may have their code in the module.
 */
#include "host/scenario/HostScenario.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "host/HostState.h"
#include "host/draw/BaseBitmap.h"
#include "host/draw/BaseDraw.h"
#include "host/draw/DrawPass.h"
#include "host/draw/BaseDrawHelp.h"
#include "host/draw/ColorProfileConvert.h"
#include "host/draw/GeClipMap.h"
#include "host/draw/ImageFiles.h"
#include "host/gui/DialogRegistry.h"
#include "host/gui/GeUserArea.h"
#include "host/gui/MenuResources.h"
#include "host/MessageIds.h"
#include "host/nodes/BaseMaterial.h"
#include "host/nodes/BaseObject.h"
#include "host/nodes/NodeFactory.h"
#include "host/plugins/CommandData.h"
#include "host/plugins/CommandRunner.h"
#include "host/plugins/ObjectData.h"
#include "host/plugins/CoreMessages.h"
#include "host/plugins/MessageLog.h"
#include "host/plugins/Registration.h"
#include "host/resources/ResourceRegistry.h"
#include "host/render/RenderDriver.h"
#include "host/threads/C4DThread.h"
#include "host/values/SplineLibrary.h"
#include "host/scenario/Capture.h"
#include "host/scenario/DocumentFile.h"
#include "host/scenario/detail/ImageLibraryReader.h"
#include "host/services/BaseFile.h"
#include "host/services/ContentBrowser.h"
#include "host/services/Console.h"
#include "host/services/HostInteractions.h"
#include "host/services/HostFacts.h"
#include "host/services/LoggerRegistry.h"
#include "host/services/WorldPreferences.h"
#include "host/threads/GlobalThreadLock.h"
#include "host/threads/HostClock.h"
#include "host/threads/HostEvents.h"
#include "host/threads/MainThreadTimers.h"
#include "logging/Log.h"
#include "platform/glshare/GlContextShare.h"

namespace kvhost {
namespace {

// Claimed by the constructor and given back as the destructor's last step, so a new scenario
// cannot begin while the old one is still resetting the host.
std::atomic<bool> g_scenarioExists{false};

}  // namespace

// The main thread and the preview renderer are set after resetHost, because resetHost resets
// HostFacts and takes the preview renderer out again.
HostScenario::HostScenario() {
  // exchange reads and sets the flag in one step, so of two threads arriving together just one
  // sees false. The loser throws before touching host state, and as its destructor does not run,
  // the first scenario keeps its claim.
  if (g_scenarioExists.exchange(true)) {
    throw std::logic_error("one HostScenario at a time: the host's state is process-wide");
  }
  resetHost();
  HostFacts::instance().setMainThread(std::this_thread::get_id());
  BaseMaterial::installPreviewRenderer(&MaterialPreview::updateRenderer());
}

// The order matters. The module hears the end messages while its documents still exist, then the
// active document is cleared before the documents are freed. Pages, documents and registered
// instances go before dlclose, since their code may be unmapped by it.
HostScenario::~HostScenario() {
  endModule();
  SetActiveDocument(nullptr);
  m_pages.clear();
  m_documents.clear();
  // The registered instances may live in the module: they go before it.
  PluginRegistry::reset();
  if (m_module != nullptr) {
    dlclose(m_module);
  }
  resetHost();
  g_scenarioExists = false;
}

// Static and without access to a scenario's members: the interface record, the host arguments, the
// documents and the module handle stay as they are. A new switch or record in the host layer needs
// its reset added here, or its value leaks into the next scenario.
void HostScenario::resetHost() {
  HostState::instance().reset();
  ContentBrowser::reset();
  BaseMaterial::installPreviewRenderer(nullptr);
  HostFacts::instance().reset();
  Console::clear();
  LoggerRegistry::reset();
  WorldPreferences::reset();
  PluginRegistry::reset();
  CommandRunner::reset();
  MessageLog::reset();
  HostEvents::reset();
  MainThreadTimers::reset();
  HostClock::useRealClock();
  BaseThread::mainThread().clearBreak();
  GlobalThreadLock::reset();
  ResourceRegistry::reset();
  MenuResources::reset();
  ImageFiles::reset();
  // The reader goes in after ImageFiles::reset, so each reset ends with an image reader installed.
  ImageFiles::install(std::make_shared<detail::ImageLibraryReader>());
  BaseBitmap::setAllocationRefused(false);
  ColorProfileConvert::setPreparationRefused(false);
  GeClipMap::setInitResult(std::nullopt);
  quillo::platform::GlContextShare::setShareFailure(std::nullopt);
  TexturePaths::reset();
  HostInteractions::reset();
  BaseFile::reset();
  DialogRegistry::reset();
  RenderDriver::reset();
  C4DThread::refuseStarts(false);
  DrawPasses::reset();
  SplineLibrary::reset();
  ObjectViewChecks::reset();
}

// The version is kept in two places, HostFacts and the record handed to the module, and both are
// written here so that they agree.
void HostScenario::setHostVersion(Int32 version) {
  HostFacts::instance().setVersion(version);
  m_interface.hostVersion = version;
}

// Changes the record alone. callEntry passes that record by address, so a module that kept the
// pointer sees a later change too.
void HostScenario::setInterfaceVersion(Int32 version) { m_interface.version = version; }

// Read at each callEntry, so it applies from the next call on and to every action, not just the
// first.
void HostScenario::setHostInterfaceMissing(bool missing) { m_interfaceMissing = missing; }

void HostScenario::setVersionType(Int32 type) { HostFacts::instance().setVersionType(type); }

void HostScenario::setExecutablePath(const Filename& path) { HostFacts::instance().setExecutablePath(path); }

void HostScenario::setPluginFolder(std::optional<Filename> folder) {
  HostFacts::instance().setPluginFolder(std::move(folder));
}

void HostScenario::setHostFolder(Int32 kind, std::optional<Filename> folder) {
  HostFacts::instance().setHostFolder(kind, std::move(folder));
}

void HostScenario::setHardwareThreadCount(Int32 count) { HostFacts::instance().setHardwareThreadCount(count); }

void HostScenario::setRunning(Int32 kind, bool running) { HostFacts::instance().setRunning(kind, running); }

void HostScenario::setQualifier(Int32 bits) { HostFacts::instance().setQualifier(bits); }

// The texts are kept until startModule hands them over, so they must be set before it to reach the
// module.
void HostScenario::setHostArguments(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }

BaseContainer& HostScenario::worldPreferences() { return WorldPreferences::container(); }

void HostScenario::setWorldPreferencesAvailable(bool available) { WorldPreferences::setAvailable(available); }

void HostScenario::refuseRegistration(Int32 id, bool refused) { PluginRegistry::setRefused(id, refused); }

void HostScenario::refuseAllRegistrations(bool refused) { PluginRegistry::setAllRefused(refused); }

void HostScenario::refuseApplicationData(Int32 appId, bool refused) {
  HostState::instance().setApplicationDataRefused(appId, refused);
}

void HostScenario::refuseAllApplicationData(bool refused) { HostState::instance().setAllApplicationDataRefused(refused); }

void HostScenario::refuseAllocation(Int32 type, bool refused) { HostState::instance().setAllocationRefused(type, refused); }

void HostScenario::setLoggerCreationFails(bool fails) { LoggerRegistry::setCreationFails(fails); }

void HostScenario::forceImageResult(std::optional<Int32> result) { ImageFiles::forceResult(result); }

void HostScenario::forceImageResultFor(const Filename& path, std::optional<Int32> result) {
  ImageFiles::forceResultFor(path, result);
}

void HostScenario::refuseBitmapAllocation(bool refused) { BaseBitmap::setAllocationRefused(refused); }

void HostScenario::refuseColorConversions(bool refused) { ColorProfileConvert::setPreparationRefused(refused); }

void HostScenario::failCanvasInit(std::optional<Int32> result) { GeClipMap::setInitResult(result); }

void HostScenario::failGlContextSharing(std::optional<std::uint32_t> errorCode) {
  quillo::platform::GlContextShare::setShareFailure(errorCode);
}

void HostScenario::scriptFileSelection(std::optional<Filename> answer) {
  HostInteractions::scriptFileSelection(std::move(answer));
}

void HostScenario::setGlobalTexturePaths(std::vector<TexturePath> paths) { TexturePaths::set(std::move(paths)); }

// Members are written only once both the file and its entry point are found. After a failure the
// scenario still holds no module and loadModule can be tried again.
bool HostScenario::loadModule(const std::string& path, std::string& error) {
  if (m_module != nullptr) {
    error = "a module is loaded already";
    return false;
  }
  // A path is opened as the file it names (from the working folder when relative); a bare name
  // is looked for as the dynamic linker looks for libraries.
  std::error_code code;
  // With /work as the working folder, "out/a.so" is opened as "/work/out/a.so", while "a.so" has
  // no slash and goes to dlopen unchanged.
  const std::string file =
      path.find('/') == std::string::npos ? path : std::filesystem::absolute(path, code).string();
  // RTLD_NOW resolves the module's undefined functions here, so a missing one fails the load with
  // a reason instead of stopping a later call. RTLD_LOCAL keeps the module's symbols from
  // satisfying libraries loaded afterwards.
  void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    // dlerror must be read before another dl call, which could replace its text, and it may return
    // null.
    const char* reason = dlerror();
    error = "the module " + path + " cannot be loaded: " + (reason ? reason : "unknown reason");
    return false;
  }
  void* entry = dlsym(module, "c4d_main");
  if (entry == nullptr) {
    error = "the module " + path + " has no entry point c4d_main";
    // The handle is not stored yet, so the destructor would not close it.
    dlclose(module);
    return false;
  }
  m_module = module;
  m_entry = reinterpret_cast<Int32 (*)(Int32, void*, void*, void*)>(entry);
  return true;
}

// The single way into the module. Both the start and the end sequence come through here, so each
// of their calls appears in the message log with its answer.
Int32 HostScenario::callEntry(Int32 action, void* p1, void* p2) {
  if (m_entry == nullptr) {
    return kEntryUnknown;
  }
  HostMessage message;
  message.kind = HostMessage::Kind::Entry;
  message.action = action;
  // For a plug-in message p1 carries the message id as a number, not an address, and is turned
  // back into it for the log. Other actions are logged with id 0.
  message.id = action == kEntryMessage ? static_cast<Int32>(reinterpret_cast<std::intptr_t>(p1)) : 0;
  // The entry is opened before the call and answered by its index afterwards, so the answer lands
  // on the right entry even when the module causes further logged messages meanwhile.
  const std::size_t index = MessageLog::begin(std::move(message));
  const Int32 answer = m_entry(action, p1, p2, m_interfaceMissing ? nullptr : &m_interface);
  MessageLog::answer(index, answer);
  return answer;
}

// The id travels inside the pointer value: id 1002 becomes a pointer holding 1002, which must not
// be dereferenced. Widening through intptr_t first gives the integer the size of a pointer.
Int32 HostScenario::sendPluginMessage(Int32 id, void* data) {
  return callEntry(kEntryMessage, reinterpret_cast<void*>(static_cast<std::intptr_t>(id)), data);
}

// Only the answers to the initialise and start actions decide the outcome, and each must be
// exactly 1. The answers to the messages between them are logged and otherwise ignored.
bool HostScenario::startModule(std::string& error) {
  if (m_entry == nullptr) {
    error = "no module is loaded";
    return false;
  }
  const Int32 initialised = callEntry(kEntryInitialise);
  if (initialised != 1) {
    error = "the module refused to initialise (answer " + std::to_string(initialised) + ")";
    return false;
  }
  // Set before the start action is tried, so a module that initialised but refused to start still
  // gets its end calls from endModule.
  m_initialised = true;
  Int32 handshake = 0;
  sendPluginMessage(kPluginMessageHandshake, &handshake);
  sendPluginMessage(kPluginMessageResources, nullptr);
  std::vector<char*> arguments;
  for (std::string& argument : m_arguments) {
    // These pointers lead into the strings of m_arguments, which must not change until the
    // command-line message has returned. The text is writable, so a module that edits it edits the
    // scenario's copy.
    arguments.push_back(argument.data());
  }
  CommandLineArguments commandLine;
  commandLine.count = static_cast<Int32>(arguments.size());
  // Two arguments give count 2 and an array of two pointers, with no closing null entry, so count
  // is the only bound. Without arguments the pointer is null and count is 0.
  commandLine.arguments = arguments.empty() ? nullptr : arguments.data();
  sendPluginMessage(kPluginMessageCommandLine, &commandLine);
  if (callEntry(kEntryStart) != 1) {
    error = "the module refused to start";
    return false;
  }
  sendPluginMessage(kPluginMessageBuildMenus, nullptr);
  return true;
}

// Does nothing unless the initialise action had answered 1. The destructor calls it as well, so a
// test may end the module early without the end calls being sent twice.
void HostScenario::endModule() {
  if (!m_initialised || m_ended) {
    return;
  }
  // Set before the calls go out, so an endModule reached from within them returns at once.
  m_ended = true;
  sendPluginMessage(kPluginMessageEndActivity, nullptr);
  callEntry(kEntryEnd);
}

BaseDocument* HostScenario::newDocument(const String& name, bool makeActive) {
  BaseDocument* document = BaseDocument::Alloc();
  if (document == nullptr) {
    return nullptr;
  }
  document->SetDocumentName(Filename(name));
  return adoptDocument(document, makeActive);
}

// Takes ownership: the pointer goes into a unique_ptr and is freed by closeDocument or the
// destructor. It must not be held by the scenario already, since two owners would free it twice.
BaseDocument* HostScenario::adoptDocument(BaseDocument* document, bool makeActive) {
  if (document == nullptr) {
    return nullptr;
  }
  m_documents.emplace_back(document);
  HostState::instance().openDocument(document);
  if (makeActive) {
    SetActiveDocument(document);
  }
  return document;
}

namespace {

// The record lives on the stack for this one send, so a receiver must copy what it needs and not
// keep the pointer.
void sendDocumentInfo(BaseDocument* document, Int32 kind, void* data = nullptr) {
  DocumentInfoData info;
  info.type = kind;
  info.document = document;
  info.data = data;
  document->sendToEveryNode(MSG_DOCUMENTINFO, &info);
}

}  // namespace

// Both messages go to each document read, whether or not it is the active one or makeActive is
// set. Of three documents with active index 1, all three are adopted and messaged, and the second
// is returned.
BaseDocument* HostScenario::loadDocument(const std::string& path, std::string& error, bool makeActive) {
  DocumentFileError fault;
  std::optional<DocumentFile::Documents> read = DocumentFile::loadDocuments(path, fault);
  if (!read) {
    error = fault.text();
    return nullptr;
  }
  BaseDocument* active = nullptr;
  for (std::size_t i = 0; i < read->documents.size(); ++i) {
    // release hands the document from the reader's result to adoptDocument, leaving one owner.
    BaseDocument* loaded = adoptDocument(read->documents[i].release(), makeActive && i == read->active);
    loaded->sendToEveryNode(MSG_MULTI_DOCUMENTIMPORTED, nullptr);
    sendDocumentInfo(loaded, MSG_DOCUMENTINFO_TYPE_SETACTIVE);
    if (i == read->active) {
      active = loaded;
    }
  }
  return active;
}

void HostScenario::setActiveDocument(BaseDocument* document) {
  // Compared before the switch, because afterwards the two would be equal and no message would go
  // out.
  const bool changed = document != GetActiveDocument();
  SetActiveDocument(document);
  if (changed && document != nullptr) {
    sendDocumentInfo(document, MSG_DOCUMENTINFO_TYPE_SETACTIVE);
  }
}

// The search compares addresses without reading through the given pointer, so a document not held
// here is refused, not freed.
bool HostScenario::closeDocument(BaseDocument* document) {
  const auto it = std::find_if(m_documents.begin(), m_documents.end(),
                               [&](const std::unique_ptr<BaseDocument>& held) { return held.get() == document; });
  if (document == nullptr || it == m_documents.end()) {
    LOG(WARNING) << "[Host] closeDocument: the document is not one of the scenario's";
    return false;
  }
  // Asked before the erase, which frees the document and leaves the given pointer dangling.
  const bool wasActive = GetActiveDocument() == document;
  m_documents.erase(it);
  if (wasActive) {
    const auto open = HostState::instance().openDocuments();
    SetActiveDocument(open.empty() ? nullptr : open.front());
  }
  return true;
}

bool HostScenario::saveDocument(BaseDocument* document, const std::string& path, std::string& error) {
  if (document == nullptr) {
    error = "no document";
    return false;
  }
  // Sent before the file is written, so changes that receivers make to the document can still
  // reach the file. It has gone out even when the save then fails.
  sendDocumentInfo(document, MSG_DOCUMENTINFO_TYPE_SAVE_BEFORE);
  return DocumentFile::save(*document, path, error);
}

// The message follows a successful insertion only; a refused material causes none.
Bool HostScenario::insertMaterial(BaseDocument* document, BaseMaterial* material, BaseMaterial* pred) {
  if (document == nullptr || !document->InsertMaterial(material, pred, true)) {
    return false;
  }
  sendDocumentInfo(document, MSG_DOCUMENTINFO_TYPE_MATERIAL_INSERT, material);
  return true;
}

// The originals stay untouched, since clones are inserted. A node that is refused or cannot be
// cloned is skipped, and the paste message and the true answer follow even if nothing was
// inserted.
Bool HostScenario::paste(BaseDocument* document, const std::vector<const BaseList2D*>& nodes) {
  if (document == nullptr) {
    return false;
  }
  for (const BaseList2D* node : nodes) {
    // A null node is given the Document kind, which the next test refuses, so nulls and unsuitable
    // nodes share one path and node is not null beyond it.
    const NodeKind kind = node ? node->typeInfo().kind : NodeKind::Document;
    if (kind != NodeKind::Object && kind != NodeKind::Material) {
      LOG(WARNING) << "[Host] paste: only objects and materials are pasted";
      continue;
    }
    auto* copy = static_cast<BaseList2D*>(node->GetClone(0));
    if (copy == nullptr) {
      continue;
    }
    if (kind == NodeKind::Object) {
      // The last object is looked up again for each node, so the copies keep the order of the
      // list: pasting A then B gives A, B at the end.
      auto* last = static_cast<BaseObject*>(document->objectList().GetLast());
      document->InsertObject(static_cast<BaseObject*>(copy), nullptr, last);
    } else {
      auto* last = static_cast<BaseMaterial*>(document->materialList().GetLast());
      document->InsertMaterial(static_cast<BaseMaterial*>(copy), last, true);
    }
  }
  sendDocumentInfo(document, MSG_DOCUMENTINFO_TYPE_PASTE);
  return true;
}

bool HostScenario::mergeDocument(BaseDocument* document, const std::string& path, std::string& error) {
  if (document == nullptr) {
    error = "no document";
    return false;
  }
  DocumentFileError fault;
  std::unique_ptr<BaseDocument> merged = DocumentFile::load(path, fault);
  if (!merged) {
    error = fault.text();
    return false;
  }
  // Remove takes the object out of the merged document, which both moves the loop on to the next
  // first object and keeps the object from being freed with that document on return. Inserting
  // after the current last one keeps the file's order.
  while (BaseObject* object = merged->GetFirstObject()) {
    object->Remove();
    document->InsertObject(object, nullptr, static_cast<BaseObject*>(document->objectList().GetLast()));
  }
  while (BaseMaterial* material = merged->GetFirstMaterial()) {
    material->Remove();
    document->InsertMaterial(material, static_cast<BaseMaterial*>(document->materialList().GetLast()), true);
  }
  document->sendToEveryNode(MSG_MULTI_DOCUMENTIMPORTED, nullptr);
  return true;
}

Bool HostScenario::evaluate(BaseDocument* document, Int32 flags) {
  return document != nullptr && document->executeSceneHooks(GeGetCurrentThread(), flags);
}

Bool HostScenario::drawView(BaseDocument* document, BaseDraw* view, Int32 flags) {
  return document != nullptr && document->drawSceneHooks(view, flags);
}

// The returned pointer owns nothing; the slot filled in the document keeps the view alive.
BaseDraw* HostScenario::addView(BaseDocument* document, bool asActive, bool asRender) {
  if (document == nullptr) {
    return nullptr;
  }
  std::shared_ptr<BaseDraw> view = BaseDraw::make();
  if (asActive) {
    document->setActiveBaseDraw(view);
  }
  if (asRender) {
    document->setRenderBaseDraw(view);
  }
  return view.get();
}

Int32 HostScenario::drawObject(BaseDraw* view, BaseObject* object, Int32 drawPass) {
  if (view == nullptr || object == nullptr) {
    return kDrawResultSkip;
  }
  // The cast gives null both for an object without node data and for data that is not an
  // ObjectData, so either case is skipped.
  auto* data = dynamic_cast<ObjectData*>(object->GetNodeData());
  if (data == nullptr) {
    return kDrawResultSkip;
  }
  BaseDrawHelp help(view, object->GetDocument(), object->GetMg());
  return data->Draw(object, drawPass, view, &help);
}

void HostScenario::setObjectViewCheck(const BaseObject* object, const BaseDraw* view, Int32 answer) {
  ObjectViewChecks::setAnswer(object, view, answer);
}

namespace {

// Shared by the handle methods. Null stands for a null object as well as for one whose data is of
// another type, so callers need one test.
ObjectData* objectDataOf(BaseObject* object) {
  return object != nullptr ? dynamic_cast<ObjectData*>(object->GetNodeData()) : nullptr;
}

}  // namespace

Int32 HostScenario::hoverHandle(BaseDraw* view, BaseObject* object, Int32 x, Int32 y) {
  ObjectData* data = objectDataOf(object);
  if (data == nullptr || view == nullptr) {
    return -1;
  }
  return data->DetectHandle(object, view, x, y, HostFacts::instance().qualifier());
}

// A true answer means that the plug-in data was asked; whatever it did with the index shows in
// info alone.
Bool HostScenario::getHandle(BaseObject* object, Int32 index, HandleInfo& info) {
  ObjectData* data = objectDataOf(object);
  if (data == nullptr) {
    return false;
  }
  data->GetHandle(object, index, info);
  return true;
}

Bool HostScenario::dragHandle(BaseDraw* view, BaseObject* object, Int32 index, const Vector& mouse) {
  ObjectData* data = objectDataOf(object);
  if (data == nullptr || view == nullptr) {
    return false;
  }
  // The copy is taken anew at each call, so it shows the object just before this move. In a row of
  // calls, the second starts from where the first left the object.
  auto* undoCopy = static_cast<BaseObject*>(object->GetClone(0));
  const Bool moved = data->MoveHandle(object, undoCopy, mouse, index, HostFacts::instance().qualifier(), view);
  BaseObject::Free(undoCopy);
  return moved;
}

Bool HostScenario::runCommand(Int32 id, std::optional<Int32> subId) { return CommandRunner::execute(id, subId); }

Int32 HostScenario::commandState(Int32 id) { return CommandRunner::state(id); }

void HostScenario::useFakeClock(Int64 start) { HostClock::useFakeClock(start); }

void HostScenario::advanceClock(Int64 milliseconds) { HostClock::advance(milliseconds); }

Int32 HostScenario::pollTimers() { return MainThreadTimers::poll(); }

// A real clock is switched to a fake one starting at the present time, so timers see no jump. A
// fake clock already in use keeps its time, and the clock stays fake afterwards.
Int32 HostScenario::runTimers(Int64 milliseconds, Int64 step) {
  if (!HostClock::isFake()) {
    HostClock::useFakeClock(HostClock::milliseconds());
  }
  return MainThreadTimers::run(milliseconds, step);
}

Bool HostScenario::sendCoreMessage(Int32 id, const BaseContainer& message) { return SendCoreMessage(id, message); }

Int32 HostScenario::pumpEvents() { return HostEvents::pump(); }

void HostScenario::setEventMerging(bool merging) { HostEvents::setMerging(merging); }

void HostScenario::requestBreak(BaseThread* thread, bool requested) {
  if (thread != nullptr) {
    requested ? thread->requestBreak() : thread->clearBreak();
  }
}

// Type and name are logged as they are before the call, since handling the message may change the
// name. A null node is answered with false and leaves no log entry.
Bool HostScenario::sendMessage(BaseList2D* node, Int32 id, void* data) {
  if (node == nullptr) {
    return false;
  }
  HostMessage message;
  message.kind = HostMessage::Kind::Node;
  message.id = id;
  message.target = node->GetType();
  message.targetName = node->GetName();
  const std::size_t index = MessageLog::begin(std::move(message));
  const Bool answer = node->Message(id, data);
  MessageLog::answer(index, answer ? 1 : 0);
  return answer;
}

// Answers whether the write was taken, not what the node said to the message. The message points
// at the caller's id, which is valid only during the call.
Bool HostScenario::editParameter(BaseList2D* node, const DescID& id, const GeData& value) {
  if (node == nullptr || !node->SetParameter(id, value)) {
    return false;
  }
  DescriptionPostSetValue data;
  data.id = &id;
  sendMessage(node, MSG_DESCRIPTION_POSTSETPARAMETER, &data);
  return true;
}

Bool HostScenario::editParameterInteractively(BaseList2D* node, const DescID& id, const GeData& value) {
  if (node == nullptr) {
    return false;
  }
  // Goes out before the write, while the node still has its old value to save for undo.
  sendMessage(node, MSG_DESCRIPTION_INITUNDO);
  const Bool written = node->SetParameter(id, value);
  if (written) {
    DescriptionCheckUpdate check;
    check.document = node->GetDocument();
    check.changedId = &id;
    sendMessage(node, MSG_DESCRIPTION_CHECKUPDATE, &check);
    DescriptionPostSetValue set;
    set.id = &id;
    sendMessage(node, MSG_DESCRIPTION_POSTSETPARAMETER, &set);
  }
  sendMessage(node, MSG_DESCRIPTION_USERINTERACTION_END);
  return written;
}

// The update message is checked before anything is sent, so a refused move leaves the object as it
// was. Three steps give five messages, and an empty list still gives the start and the finish.
Bool HostScenario::moveInteractively(BaseObject* object, const std::vector<Matrix>& steps, Int32 updateMessage) {
  if (object == nullptr || (updateMessage != MSG_CHANGE && updateMessage != MSG_DESCRIPTION_GETINLINEOBJECT)) {
    LOG(WARNING) << "[Scenario] moveInteractively: refused (" << (object == nullptr ? "no object" : "update message ")
                 << (object == nullptr ? std::string() : std::to_string(updateMessage)) << ")";
    return false;
  }
  sendMessage(object, MSG_MOVE_START);
  for (const Matrix& step : steps) {
    // The matrix is set before the message, so the object reads its new position while handling
    // it.
    object->SetMl(step);
    sendMessage(object, updateMessage);
  }
  sendMessage(object, MSG_MOVE_FINISHED);
  return true;
}

Bool HostScenario::pressButton(BaseList2D* node, const DescID& id) {
  DescriptionCommand data;
  data.id = id;
  return sendMessage(node, MSG_DESCRIPTION_COMMAND, &data);
}

// The filter is set at each call, even to none, so one left in a reused description does not carry
// over.
Bool HostScenario::describe(BaseList2D* node, Description& description, std::optional<DescID> single, Int32 flags) {
  description.setSingleParameter(std::move(single));
  return node != nullptr && node->GetDescription(&description, flags);
}

// Each call makes a new node, even for the same id. The scenario frees it in its destructor,
// before the registrations and the module go.
BaseList2D* HostScenario::openPreferencePage(Int32 id) {
  BaseList2D* page = NodeFactory::allocate(id, NodeKind::PreferencePage, "openPreferencePage");
  if (page != nullptr) {
    m_pages.emplace_back(page);
  }
  return page;
}

std::vector<GeDialog*> HostScenario::openDialogs() const { return DialogRegistry::openDialogs(); }

GeDialog* HostScenario::findDialog(Int32 pluginId, Int32 subId) const { return DialogRegistry::find(pluginId, subId); }

namespace {

// The element a user can act on: in an open dialog, enabled.
const LayoutElement* actionable(GeDialog* dialog, Int32 id, const char* action) {
  if (dialog == nullptr || !dialog->IsOpen()) {
    LOG(WARNING) << "[Host] " << action << ": the dialog is not open";
    return nullptr;
  }
  const LayoutElement* element = dialog->findElement(id);
  // The element is tested first, so IsEnabled is asked only about an id the dialog has.
  if (element == nullptr || !dialog->IsEnabled(id)) {
    LOG(WARNING) << "[Host] " << action << ": the dialog has no enabled element " << id;
    return nullptr;
  }
  return element;
}

// The element id is given twice, as Command's argument and inside the action container, so a
// handler can read it from either.
Bool sendAction(GeDialog* dialog, Int32 id) {
  BaseContainer action(kDialogAction);
  action.SetInt32(kDialogActionElement, id);
  return dialog->Command(id, action);
}

// A view is returned only when it shows an object, so callers use GetObject without a null test of
// their own.
DescriptionCustomGui* descriptionView(GeDialog* dialog, Int32 elementId, const char* action) {
  if (dialog == nullptr || !dialog->IsOpen()) {
    LOG(WARNING) << "[Host] " << action << ": the dialog is not open";
    return nullptr;
  }
  // The cast relies on the lookup asking for the description kind; changing that kind means
  // changing the cast.
  auto* view = static_cast<DescriptionCustomGui*>(dialog->FindCustomGui(elementId, kCustomGuiDescription));
  if (view == nullptr || view->GetObject() == nullptr) {
    LOG(WARNING) << "[Host] " << action << ": no description view " << elementId << " showing an object";
    return nullptr;
  }
  return view;
}

}  // namespace

Bool HostScenario::pressDialogButton(GeDialog* dialog, Int32 id) {
  return actionable(dialog, id, "pressDialogButton") != nullptr && sendAction(dialog, id);
}

Bool HostScenario::typeDialogText(GeDialog* dialog, Int32 id, const String& text) {
  const LayoutElement* element = actionable(dialog, id, "typeDialogText");
  if (element == nullptr ||
      (element->kind != DialogElementKind::EditText && element->kind != DialogElementKind::MultiLineText)) {
    return false;
  }
  // The text is set before the command is sent, so the dialog's handler already reads the new
  // value.
  dialog->SetString(id, text);
  return sendAction(dialog, id);
}

// The result container that the dialog may fill is dropped; just the numeric answer comes back.
Int32 HostScenario::sendDialogMessage(GeDialog* dialog, const BaseContainer& message) {
  if (dialog == nullptr || !dialog->IsOpen()) {
    return 0;
  }
  BaseContainer result;
  return dialog->Message(message, result);
}

Bool HostScenario::restoreLayout(Int32 commandId, const LayoutRestoreData& restore) {
  CommandData* command = PluginRegistry::findCommand(commandId);
  if (command == nullptr) {
    LOG(WARNING) << "[Host] restoreLayout: no command " << commandId;
    return false;
  }
  // RestoreLayout gets a pointer it can write through, so it works on a copy and the caller's
  // record stays unchanged.
  LayoutRestoreData secret = restore;
  return command->RestoreLayout(&secret);
}

Bool HostScenario::drawUserArea(GeDialog* dialog, Int32 id, Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
  // Equal corners pass: x1 = 10 with x2 = 10 is drawn, x2 = 9 is refused.
  if (dialog == nullptr || !dialog->IsOpen() || x2 < x1 || y2 < y1) {
    return false;
  }
  const LayoutElement* element = dialog->findElement(id);
  if (element == nullptr || element->userArea == nullptr) {
    return false;
  }
  // Clearing first leaves just this drawing's calls in the record.
  element->userArea->clearDrawCalls();
  element->userArea->DrawMsg(x1, y1, x2, y2, BaseContainer());
  return true;
}

Bool HostScenario::editInDescriptionView(GeDialog* dialog, Int32 elementId, const DescID& id, const GeData& value) {
  DescriptionCustomGui* view = descriptionView(dialog, elementId, "editInDescriptionView");
  if (view == nullptr) {
    return false;
  }
  BaseList2D* object = view->GetObject();
  BaseDocument* document = object->GetDocument();
  // Undo needs a document to hold the step, so an object outside any document is edited without
  // one.
  const bool undo = document != nullptr && !view->GetSettings().GetBool(kDescriptionViewNoUndo);
  if (undo) {
    document->StartUndo();
    // The undo entry must come before the write, since it is to keep the object's state from
    // before the change.
    document->AddUndo(kUndoChange, object);
  }
  const Bool written = editParameter(object, id, value);
  if (undo) {
    // Closes the step opened above for a refused write as well, so later edits do not fall into
    // it.
    document->EndUndo();
  }
  return written;
}

Bool HostScenario::pressInDescriptionView(GeDialog* dialog, Int32 elementId, const DescID& id) {
  DescriptionCustomGui* view = descriptionView(dialog, elementId, "pressInDescriptionView");
  return view != nullptr && pressButton(view->GetObject(), id);
}

// Passes bare pointers in the order the scenario took the documents in; they are used for this one
// call and own nothing.
std::string HostScenario::capture(const std::vector<std::string>& hostLog) const {
  std::vector<const BaseDocument*> documents;
  for (const auto& document : m_documents) {
    documents.push_back(document.get());
  }
  return captureText(documents, hostLog);
}

// A null material gives an empty run and the renderer is not called.
HostRenderRun HostScenario::renderWithHostRenderer(BaseMaterial* material, const HostRenderRequest& request) {
  return material != nullptr ? HostRenderer::render(*material, request) : HostRenderRun{};
}

RenderRun HostScenario::renderFinal(const RenderRequest& request) { return RenderDriver::render(request); }

// Only the material is tested here; the document and the bitmap reach the renderer as given.
bool HostScenario::requestEditorTexture(BaseMaterial* material, BaseDocument* document, BaseBitmap* bitmap,
                                        Int32 colorSpace, bool linearWorkflow) {
  return material != nullptr && HostRenderer::editorTexture(*material, document, bitmap, colorSpace, linearWorkflow);
}

MaterialPreviewRun HostScenario::renderMaterialPreview(BaseMaterial* material, Int32 size, BaseList2D* secondNode) {
  return MaterialPreview::render(material, size, secondNode);
}

bool HostScenario::drawMaterialIcon(BaseMaterial* material, BaseBitmap* icon) {
  return MaterialPreview::drawIcon(material, icon);
}

bool HostScenario::registerBrowserItem(const Filename& path, std::vector<unsigned char> bytes, const DateTime& modified) {
  return ContentBrowser::registerItem(path, std::move(bytes), modified);
}

}  // namespace kvhost
