/*
 * Exercises scene hook plugins over the life of a document: creation, execution, drawing, cloning
 * and document messages. Each TestHook keeps the arguments it was handed in its own vectors and
 * also writes short lines to the list behind `g_calls`, which is how the order across several
 * hooks is compared. A test asks the host or the document to act, then finds the plugin with
 * hookOf() and checks its records. The fixture registers the late hook before each test, and tests
 * that need a second hook register the early one themselves.
 */
#include "host/nodes/SceneHookData.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "detail/HostTest.h"
#include "host/MessageIds.h"
#include "host/draw/BaseDraw.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/AliasTrans.h"
#include "host/nodes/BaseMaterial.h"
#include "host/nodes/BaseObject.h"
#include "host/nodes/BaseSceneHook.h"
#include "host/nodes/BaseShader.h"
#include "host/nodes/BaseTag.h"
#include "host/nodes/PriorityList.h"
#include "host/plugins/Registration.h"
#include "host/threads/HostThread.h"
#include "support/ScratchFolder.h"

namespace kvhost {
namespace {

using fixtures::DocumentBuilder;

// This hook is registered first but executes last, which lets the tests tell registration order
// from priority order.
constexpr Int32 kLateHook = 1000101;   // executes at 6000
constexpr Int32 kEarlyHook = 1000102;  // executes at 1000

// What every test hook saw, in order: "<hook> <call> ..." lines.
std::vector<std::string>* g_calls = nullptr;
// Raised by the constructor and lowered by the destructor. It is not reset between tests, so they
// compare it with a value taken earlier in the same test rather than with zero.
int g_liveHooks = 0;

// The arguments of one Execute call. The pointers are not owned and serve only for comparing
// addresses.
struct Executed {
  BaseDocument* document;
  BaseThread* thread;
  Int32 priority;
  Int32 flags;
};

// A hook that records instead of working. The priority given at construction decides when it
// executes and also labels its lines in `g_calls`.
class TestHook : public SceneHookData {
public:
  explicit TestHook(Int32 priority) : m_priority(priority) { ++g_liveHooks; }
  ~TestHook() override { --g_liveHooks; }
  // Registration takes a function without arguments, so each priority needs its own factory.
  static NodeData* late() { return new TestHook(6000); }
  static NodeData* early() { return new TestHook(1000); }

  Bool InitSceneHook(BaseSceneHook* /*node*/, BaseDocument* /*document*/, BaseThread* /*thread*/) override {
    // Logged before the answer, so a hook that refuses still leaves its "init" line.
    log("init");
    return !refuseInit;
  }
  void FreeSceneHook(BaseSceneHook* /*node*/, BaseDocument* /*document*/) override { log("free"); }
  // Nothing is executed here; the hook only queues its node, and the priority comes back later as
  // an argument of Execute.
  Bool AddToExecution(BaseSceneHook* node, PriorityList* list) override { return list->Add(node, m_priority); }
  Int32 Execute(BaseSceneHook* /*node*/, BaseDocument* document, BaseThread* thread, Int32 priority,
                Int32 flags) override {
    log("execute");
    executed.push_back({document, thread, priority, flags});
    return EXECUTIONRESULT_OK;
  }
  // Called on the source's hook, with the clone's hook as `destination`. The translation is
  // consulted during the call and its answer stored, so the test can compare it after cloning has
  // finished. Without a translation or a watched node the stored answer is null.
  Bool CopyTo(NodeData* destination, GeListNode* source, GeListNode* destinationNode, Int32 flags,
              AliasTrans* translation) override {
    copies.push_back({destination, source, destinationNode, flags,
                      translation && watched ? translation->Translate(watched) : nullptr});
    return true;
  }
  Bool Message(GeListNode* /*node*/, Int32 type, void* data) override {
    if (type == MSG_DOCUMENTINFO && data != nullptr) {
      // The structure is copied, so the record does not depend on `data` staying valid after the
      // call. The pointers inside it still refer to the host's own objects.
      infos.push_back(*static_cast<const DocumentInfoData*>(data));
      // Runs after the record is made but while the host is still delivering the message, which
      // lets a test change the document in the middle of a round.
      if (onInfo) {
        onInfo();
      }
    }
    return true;
  }
  Bool Draw(BaseSceneHook* /*node*/, BaseDocument* document, BaseDraw* view, Int32 flags) override {
    drawn.push_back({document, view, flags});
    return true;
  }

  std::vector<Executed> executed;
  std::vector<DocumentInfoData> infos;
  struct Copy {
    NodeData* destination;
    GeListNode* source;
    GeListNode* destinationNode;
    Int32 flags;
    BaseList2D* watchedCopy;  // what the translation gave for `watched`
  };
  std::vector<Copy> copies;
  // A node of the source document whose counterpart CopyTo looks up; it has to be set before
  // cloning.
  const BaseList2D* watched = nullptr;
  std::function<void()> onInfo;
  struct Drawn {
    BaseDocument* document;
    BaseDraw* view;
    Int32 flags;
  };
  std::vector<Drawn> drawn;
  bool refuseInit = false;

private:
  // Writes lines such as "6000 init". Outside the span from SetUp to TearDown there is no list,
  // and the call is dropped.
  void log(const std::string& call) {
    if (g_calls) {
      g_calls->push_back(std::to_string(m_priority) + " " + call);
    }
  }
  Int32 m_priority;
};

// Answers null for a null document, for a hook the document does not have and for a node whose
// plugin is not a TestHook, so callers can assert on the result directly.
TestHook* hookOf(const BaseDocument* document, Int32 id) {
  BaseSceneHook* node = document ? document->FindSceneHook(id) : nullptr;
  return node ? dynamic_cast<TestHook*>(node->GetNodeData()) : nullptr;
}

class SceneHookDataTest : public test::ScenarioTest {
protected:
  void SetUp() override {
    g_calls = &calls;
    // Registered before a test creates its documents, so each new one gets the hook from the
    // start.
    ASSERT_TRUE(RegisterSceneHook(kLateHook, "Late hook", 0, TestHook::late, 3000, 0));
  }
  // `calls` is destroyed before the base class part of the fixture. Clearing the pointer keeps any
  // hook call made during that later teardown from writing to a dead vector.
  void TearDown() override { g_calls = nullptr; }

  std::vector<std::string> calls;
};

TEST_F(SceneHookDataTest, EveryDocumentHasOneInstanceOfEachHookFreedWithIt) {
  const int before = g_liveHooks;
  BaseDocument* first = host.newDocument("First");
  BaseDocument* second = host.newDocument("Second");
  ASSERT_NE(hookOf(first, kLateHook), nullptr);
  ASSERT_NE(hookOf(second, kLateHook), nullptr);
  EXPECT_NE(hookOf(first, kLateHook), hookOf(second, kLateHook));
  EXPECT_EQ(first->FindSceneHook(kLateHook)->GetDocument(), first);

  // A hook registered later reaches the open documents, and new ones.
  ASSERT_TRUE(RegisterSceneHook(kEarlyHook, "Early hook", 0, TestHook::early, 1000, 0));
  EXPECT_NE(hookOf(first, kEarlyHook), nullptr);
  EXPECT_NE(hookOf(second, kEarlyHook), nullptr);
  BaseDocument* third = host.newDocument("Third");
  ASSERT_NE(hookOf(third, kEarlyHook), nullptr);
  EXPECT_EQ(third->GetFirstSceneHook()->GetType(), kLateHook) << "hooks in registration order";
  // Three documents with two hooks each make 6. Closing the second one below takes away its two
  // and leaves 4.
  EXPECT_EQ(g_liveHooks, before + 6);

  // Closing a document frees its hooks and only those.
  ASSERT_TRUE(host.closeDocument(second));
  EXPECT_EQ(g_liveHooks, before + 4);
  EXPECT_NE(hookOf(first, kLateHook), nullptr);
  EXPECT_FALSE(host.closeDocument(second));
}

TEST_F(SceneHookDataTest, ExecuteGetsEachFlagCombinationOnTheCallingThreadInPriorityOrder) {
  ASSERT_TRUE(RegisterSceneHook(kEarlyHook, "Early hook", 0, TestHook::early, 1000, 0));
  BaseDocument* document = host.newDocument("Shot");
  TestHook* late = hookOf(document, kLateHook);
  TestHook* early = hookOf(document, kEarlyHook);

  // Every combination of the seven flags 0x2 to 0x80.
  for (Int32 combination = 0; combination < 128; ++combination) {
    // Shifting by one leaves bit 0 clear: combination 0 gives 0, 1 gives 0x2 and 127 gives 0xFE,
    // the seven flags together.
    const Int32 flags = combination << 1;
    SCOPED_TRACE(flags);
    calls.clear();
    ASSERT_TRUE(host.evaluate(document, flags));
    // Initialising and freeing follow registration order, late hook first, and only execution is
    // sorted by priority. All hooks are initialised before the first one executes, and none is
    // freed until the last has executed.
    EXPECT_EQ(calls, (std::vector<std::string>{"6000 init", "1000 init", "1000 execute", "6000 execute", "6000 free",
                                               "1000 free"}));
    ASSERT_FALSE(late->executed.empty());
    EXPECT_EQ(late->executed.back().flags, flags);
    EXPECT_EQ(late->executed.back().priority, 6000);
    EXPECT_EQ(late->executed.back().document, document);
    EXPECT_EQ(late->executed.back().thread, &BaseThread::mainThread());
    EXPECT_EQ(early->executed.back().flags, flags);
  }
  // The list records the priorities as the hooks added them.
  const PriorityList* list = document->lastExecutionList();
  ASSERT_NE(list, nullptr);
  // The entries keep the order in which they were added, so 6000 comes before 1000 here although
  // execution ran the other way round.
  ASSERT_EQ(list->entries().size(), 2u);
  EXPECT_EQ(list->entries()[0].priority, 6000);
  EXPECT_EQ(list->entries()[1].priority, 1000);

  // On another host thread the hooks run there and are handed that thread.
  BaseThread* evaluator = nullptr;
  // The lambda works on locals by reference and `evaluator` is read straight afterwards, so this
  // depends on run() returning only when the lambda has finished. The pointer is then used for its
  // address alone.
  HostThread::run("Evaluator", [&](BaseThread& self) {
    evaluator = &self;
    host.evaluate(document, EXECUTIONFLAGS_RENDER);
  });
  EXPECT_EQ(late->executed.back().thread, evaluator);

  // A hook whose initialisation refuses sits this evaluation out, Free included.
  late->refuseInit = true;
  calls.clear();
  host.evaluate(document, 0);
  // The late hook appears with its "init" line only, and its refusal does not keep the early hook
  // from running.
  EXPECT_EQ(calls, (std::vector<std::string>{"6000 init", "1000 init", "1000 execute", "1000 free"}));
}

TEST_F(SceneHookDataTest, ExecutePassesBuildsCachesAndHandsTheSwitchesOnAsFlags) {
  DocumentBuilder doc("Passes");
  BaseObject* generator = doc.addObject(5118, "Generator");
  int builds = 0;
  // The builder refers to the local counter, so it must not be invoked after the test has
  // returned.
  generator->setCacheBuilder([&](BaseObject&) { ++builds; });
  // release() hands the document over to the host. `generator` remains usable because it belongs
  // to that same document.
  BaseDocument* document = host.adoptDocument(doc.release());
  TestHook* hook = hookOf(document, kLateHook);

  // With all three switches on, each one turns into its own flag. The later call switches on
  // expressions only, so it passes that single flag and leaves the build count at 1.
  ASSERT_TRUE(document->ExecutePasses(nullptr, true, true, true, 2));
  EXPECT_EQ(builds, 1);
  ASSERT_EQ(hook->executed.size(), 1u);
  EXPECT_EQ(hook->executed[0].flags, EXECUTIONFLAGS_ANIMATION | EXECUTIONFLAGS_EXPRESSIONS | EXECUTIONFLAGS_CACHEBUILDING);
  // The null thread is passed on as it is, whereas host.evaluate() hands the hooks the main
  // thread.
  EXPECT_EQ(hook->executed[0].thread, nullptr);
  ASSERT_TRUE(document->ExecutePasses(nullptr, false, true, false, 0));
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(hook->executed[1].flags, EXECUTIONFLAGS_EXPRESSIONS);
  ASSERT_EQ(document->passesCalls().size(), 2u);
  EXPECT_EQ(document->passesCalls()[0].buildFlags, 2);
  EXPECT_TRUE(document->passesCalls()[0].caches);
  EXPECT_FALSE(document->passesCalls()[1].animation);
}

TEST_F(SceneHookDataTest, ACloneMakesItsOwnHooksAndTheSourceHooksCopyToThem) {
  DocumentBuilder doc("Live");
  BaseMaterial* wood = doc.addMaterial(kMaterialStandard, "Wood");
  BaseDocument* source = host.adoptDocument(doc.release());
  TestHook* sourceHook = hookOf(source, kLateHook);
  // Set on the source's hook, since that is the one whose CopyTo is called.
  sourceHook->watched = wood;
  // Taken when the source already has its hook, so the clone must add exactly one.
  const int before = g_liveHooks;

  // The test owns the clone; it is never given to the host. The flag value matters here only in
  // that it must reach CopyTo unchanged.
  std::unique_ptr<BaseDocument> clone(static_cast<BaseDocument*>(source->GetClone(32801)));
  ASSERT_NE(clone, nullptr);
  TestHook* cloneHook = hookOf(clone.get(), kLateHook);
  ASSERT_NE(cloneHook, nullptr);
  EXPECT_NE(cloneHook, sourceHook);
  EXPECT_EQ(g_liveHooks, before + 1);
  ASSERT_EQ(sourceHook->copies.size(), 1u);
  const TestHook::Copy& copy = sourceHook->copies[0];
  EXPECT_EQ(copy.destination, cloneHook);
  EXPECT_EQ(copy.source, source->FindSceneHook(kLateHook));
  EXPECT_EQ(copy.destinationNode, clone->FindSceneHook(kLateHook));
  EXPECT_EQ(copy.flags, 32801);
  EXPECT_EQ(copy.watchedCopy, clone->GetFirstMaterial()) << "the translation names the clone's material";
  EXPECT_TRUE(cloneHook->copies.empty());

  // The clone evaluates with its own hook, and frees it with itself.
  ASSERT_TRUE(clone->ExecutePasses(nullptr, true, true, true, 2));
  EXPECT_EQ(cloneHook->executed.size(), 1u);
  EXPECT_TRUE(sourceHook->executed.empty());
  // Destroys the clone early so that the count can be checked. `cloneHook` dangles from here on.
  clone.reset();
  EXPECT_EQ(g_liveHooks, before);
}

// One draw must reach the hook exactly once, with the view and the flag value unchanged, and a
// draw without a document is refused.
TEST_F(SceneHookDataTest, DrawingAViewCallsDrawWithThatView) {
  BaseDocument* document = host.newDocument("Shot");
  BaseDraw* view = host.addView(document);
  ASSERT_TRUE(host.drawView(document, view, 3));
  const auto& drawn = hookOf(document, kLateHook)->drawn;
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].document, document);
  EXPECT_EQ(drawn[0].view, view);
  EXPECT_EQ(drawn[0].flags, 3);
  EXPECT_FALSE(host.drawView(nullptr, view));
}

// Counts from the node's own message log, so delivery can be checked on objects, tags and
// materials that have no recording plugin behind them. Comparing with 1 catches duplicates as well
// as omissions.
int messagesOf(const C4DAtom& node, Int32 id) {
  int count = 0;
  for (const MessageRecord& m : node.receivedMessages()) {
    count += m.id == id ? 1 : 0;
  }
  return count;
}

TEST_F(SceneHookDataTest, DocumentInfoKindsReachTheHooksAndEveryNode) {
  kalvo::test::ScratchFolder scratch;
  // Declared outside the block because the file outlives the builder: the document below comes
  // from disk, and the same file is merged later.
  std::string path;
  {
    DocumentBuilder doc("Saved");
    BaseObject* cube = doc.addObject(5100, "Cube");
    doc.addTag(*cube, kTagPhong);
    doc.addObject(5100, "Child", cube);
    doc.addMaterial(kMaterialStandard, "Wood");
    path = scratch.file("saved.json").string();
    std::string error;
    // The document still belongs to the builder and was never adopted by the host, yet its hook
    // and nodes are told before the save.
    ASSERT_TRUE(host.saveDocument(doc.document(), path, error)) << error;
    const auto& infos = hookOf(doc.document(), kLateHook)->infos;
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].type, MSG_DOCUMENTINFO_TYPE_SAVE_BEFORE);
    EXPECT_EQ(infos[0].document, doc.document());
    EXPECT_EQ(messagesOf(*cube->GetFirstTag(), MSG_DOCUMENTINFO), 1);
    EXPECT_EQ(messagesOf(*cube->GetDown(), MSG_DOCUMENTINFO), 1);
  }

  // Load: every node is told it was imported, then made active (kind 1000).
  std::string error;
  BaseDocument* loaded = host.loadDocument(path, error);
  ASSERT_NE(loaded, nullptr) << error;
  BaseObject* cube = loaded->GetFirstObject();
  // One node of each sort, including a tag and a nested child, so a gap in walking any of these
  // branches would show.
  const std::vector<const C4DAtom*> nodes = {loaded->FindSceneHook(kLateHook), cube, cube->GetFirstTag(),
                                             cube->GetDown(), loaded->GetFirstMaterial()};
  for (const C4DAtom* node : nodes) {
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(messagesOf(*node, MSG_MULTI_DOCUMENTIMPORTED), 1);
    EXPECT_EQ(messagesOf(*node, MSG_DOCUMENTINFO), 1);
  }
  TestHook* hook = hookOf(loaded, kLateHook);
  ASSERT_EQ(hook->infos.size(), 1u);
  EXPECT_EQ(hook->infos[0].type, MSG_DOCUMENTINFO_TYPE_SETACTIVE);
  EXPECT_EQ(hook->infos[0].document, loaded);
  const auto& hookMessages = loaded->FindSceneHook(kLateHook)->receivedMessages();
  // Exactly two messages in a fixed order: the import comes first, then the document info about
  // becoming active.
  ASSERT_EQ(hookMessages.size(), 2u);
  EXPECT_EQ(hookMessages[0].id, MSG_MULTI_DOCUMENTIMPORTED);

  // A material inserted as a user does: kind 1012 with the material.
  BaseMaterial* metal = BaseMaterial::Alloc(kMaterialStandard);
  // The loaded file already holds a material named "Wood", so inserting this one has to resolve
  // the clash, giving "Wood.1".
  metal->SetName("Wood");
  ASSERT_TRUE(host.insertMaterial(loaded, metal));
  EXPECT_EQ(metal->GetName().utf8(), "Wood.1");
  ASSERT_EQ(hook->infos.size(), 2u);
  EXPECT_EQ(hook->infos[1].type, MSG_DOCUMENTINFO_TYPE_MATERIAL_INSERT);
  EXPECT_EQ(hook->infos[1].document, loaded);
  EXPECT_EQ(hook->infos[1].data, metal);
  EXPECT_EQ(messagesOf(*metal, MSG_DOCUMENTINFO), 1);

  // Paste: copies at the end, then kind 1015.
  DocumentBuilder clipboard("Clipboard");
  clipboard.addObject(5100, "Pasted");
  // Paste inserts a copy and leaves the clipboard's object where it is, which is why the same
  // object can be pasted again further down.
  ASSERT_TRUE(host.paste(loaded, {clipboard.document()->GetFirstObject()}));
  EXPECT_EQ(cube->GetNext()->GetName().utf8(), "Pasted");
  ASSERT_EQ(hook->infos.size(), 3u);
  EXPECT_EQ(hook->infos[2].type, MSG_DOCUMENTINFO_TYPE_PASTE);
  EXPECT_EQ(hook->infos[2].document, loaded);
  EXPECT_EQ(messagesOf(*cube->GetNext(), MSG_DOCUMENTINFO), 1);

  // A node the hook frees while the message goes round gets nothing, and nothing breaks.
  BaseObject* firstPaste = cube->GetNext();
  // Called from inside the second paste, when the new copy is the last object in the list. It is
  // unlinked before being freed, and the message round must then pass over it, leaving the first
  // pasted object last again.
  hook->onInfo = [&] {
    auto* pasted = static_cast<BaseObject*>(loaded->objectList().GetLast());
    pasted->Remove();
    BaseObject::Free(pasted);
  };
  ASSERT_TRUE(host.paste(loaded, {clipboard.document()->GetFirstObject()}));
  EXPECT_EQ(loaded->objectList().GetLast(), firstPaste);
  // Has to be cleared before the merge, because another document info message would make it free
  // whichever object is last by then.
  hook->onInfo = nullptr;

  // Merge: the file's nodes join the document and every node hears of the import.
  ASSERT_TRUE(host.mergeDocument(loaded, path, error)) << error;
  BaseObject* mergedCube = static_cast<BaseObject*>(loaded->objectList().GetLast());
  EXPECT_EQ(mergedCube->GetName().utf8(), "Cube");
  EXPECT_EQ(mergedCube->GetDocument(), loaded);
  EXPECT_EQ(messagesOf(*mergedCube, MSG_MULTI_DOCUMENTIMPORTED), 1);
  // The cube heard of one import when the file was loaded and hears of a second from the merge,
  // whereas the merged cube has only the one.
  EXPECT_EQ(messagesOf(*cube, MSG_MULTI_DOCUMENTIMPORTED), 2);
  EXPECT_FALSE(host.mergeDocument(loaded, scratch.file("missing.json").string(), error));
}

}  // namespace
}  // namespace kvhost
