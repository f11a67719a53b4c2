// A small plug-in module for the host layer's tests: it answers the entry actions through the kit,
// registers a command, a timer and a tag type, and tells on the host console what reached it, so
// that a test (in process through HostScenario, or through the kvhost program) can see the host's
// calls and what the host facts handed it.

#include <string>
#include <vector>

#include <GL/gl.h>

#include "host/MessageIds.h"
#include "host/draw/BaseBitmap.h"
#include "host/draw/BaseDraw.h"
#include "host/gui/GeDialog.h"
#include "host/gui/MenuResources.h"
#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseMaterial.h"
#include "host/plugins/CommandData.h"
#include "host/plugins/CoreMessages.h"
#include "host/plugins/MessageData.h"
#include "host/plugins/Registration.h"
#include "host/plugins/TagData.h"
#include "host/nodes/SceneHookData.h"
#include "host/draw/DrawPass.h"
#include "host/plugins/VideoPostData.h"
#include "host/render/RenderObject.h"
#include "host/render/VideoPostStruct.h"
#include "host/render/VolumeData.h"
#include "host/plugins/kit/PluginKit.h"
#include "host/plugins/kit/PluginResourceAccess.h"
#include "host/services/Console.h"
#include "host/services/HostFacts.h"
#include "host/services/HostInteractions.h"
#include "host/services/LoggerRegistry.h"
#include "host/services/WorldPreferences.h"
#include "host/threads/HostEvents.h"
#include "module/TestModuleIds.h"

namespace {

using namespace kvhost;

// The common prefix lets a test tell the module's lines from the rest of the console output.
void say(const std::string& text) { GePrint(String("test module: ") + String(text)); }

// What the command shows: the document's name and the size of its render view.
class ReportDialog : public GeDialog {
public:
  // Must be set before the dialog opens: InitValues copies it into text element 1, which
  // CreateLayout has made with a placeholder.
  String report;
  Bool CreateLayout() override {
    SetTitle("Test report");
    return AddStaticText(1, kScaleFitH, 200, 12, "Document");
  }
  Bool InitValues() override { return SetString(1, report); }
};

// At file scope because the dialog is opened asynchronously and outlives the Execute call that
// opens it; a local one would be destroyed while still on screen.
ReportDialog g_report;

class TestCommand : public CommandData {
public:
  Bool Execute(BaseDocument* document) override {
    if (document == nullptr) {
      return false;
    }
    // The preference the host's world container holds for this module.
    String preference = "(none)";
    // The printed text tells two cases apart: "(none)" when there is no world container or it has
    // no entry for this module, "(empty)" when the entry has no string under id 1.
    if (BaseContainer* world = GetWorldPreferences()) {
      if (const BaseContainer* mine = world->GetContainerInstance(test::kModuleCommand)) {
        preference = mine->GetString(1, "(empty)");
      }
    }
    say("executed in " + document->GetDocumentName().GetString().utf8() + ", preference " + preference.utf8());
    // The new material and its undo record lie between StartUndo and EndUndo, so that they form
    // one undo step.
    document->StartUndo();
    BaseMaterial* material = BaseMaterial::Alloc(kMaterialStandard);
    material->SetName("Test material");
    document->InsertMaterial(material);
    document->AddUndo(44, material);
    document->EndUndo();
    EventAdd(1);
    // The values 1 and 2 come back in TestTimer::CoreMessage, which prints them as "event 1 2".
    SpecialEventAdd(test::kModuleEvent, 1, 2);
    // Without a render view the edges stay 0 and the report ends in "0x0"; edges 10 and 650 would
    // give a width of 640.
    Int32 left = 0, top = 0, right = 0, bottom = 0;
    BaseDraw* view = document->GetRenderBaseDraw();
    if (view) {
      view->GetFrame(left, top, right, bottom);
    }
    g_report.report = document->GetDocumentName().GetString() + String(" at ") + String::IntToString(right - left) +
                      String("x") + String::IntToString(bottom - top);
    if (view) {
      view->DrawHUDText(4, 6, g_report.report);
    }
    g_report.Open(kDialogAsync, test::kModuleCommand, -1, -1, 300, 80);
    MessageDialog("test module: done");
    return true;
  }
  // The timer's CallCommand with 7 ends here and prints "sub-id 7", apart from the work Execute
  // does.
  Bool ExecuteSubID(BaseDocument* /*document*/, Int32 subId) override {
    say("sub-id " + std::to_string(subId));
    return true;
  }
};

// Asks for a timer message every 100 ms until it got one, then runs the command with sub-id 7.
class TestTimer : public MessageData {
public:
  // After the first timer message the interval is 0, which asks for no more of them.
  Int32 GetTimer() override { return m_fired ? 0 : 100; }
  Bool CoreMessage(Int32 id, const BaseContainer& message) override {
    if (id == test::kModuleEvent) {
      // The event's parameters travel as pointers, so they are turned back into integers for
      // printing.
      say("event " + std::to_string(reinterpret_cast<UInt>(message.GetVoid(BFM_CORE_PAR1))) + " " +
          std::to_string(reinterpret_cast<UInt>(message.GetVoid(BFM_CORE_PAR2))));
    }
    if (id == MSG_TIMER && !m_fired) {
      // Set before the command is called, so a timer message that arrives while it runs cannot
      // start it again.
      m_fired = true;
      say("timer");
      CallCommand(test::kModuleCommand, 7);
    }
    return true;
  }

private:
  bool m_fired = false;
};

class TestTag : public TagData {
public:
  static NodeData* alloc() { return new TestTag(); }
};

// The gradient of TestModuleIds.h, written at the INNER close.
class GradientPost : public VideoPostData {
public:
  static NodeData* alloc() { return new GradientPost(); }
  Int32 AllocateBuffers(BaseVideoPost*, RenderObject* render, BaseDocument*) override {
    // The depths given here, 8 bits for colour and 32 for depth, must match those passed to
    // SetLine in Execute.
    render->AllocateBuffer(kVPBufferRgba, 0, 8, true);
    render->AllocateBuffer(kVPBufferDepth, 0, 32, true);
    return 0;
  }
  Int32 Execute(BaseVideoPost*, VideoPostStruct* vps) override {
    if (vps->step != kVideoPostInner || vps->open || vps->render == nullptr) {
      return 0;
    }
    VPBuffer* rgba = vps->render->GetBuffer(kVPBufferRgba, 0);
    VPBuffer* depth = vps->render->GetBuffer(kVPBufferDepth, 0);
    if (rgba == nullptr || depth == nullptr) {
      // A result other than 0 reports failure, here when one of the buffers asked for above is
      // absent.
      return 1;
    }
    const Int32 w = rgba->GetBw();
    const Int32 h = rgba->GetBh();
    std::vector<UChar> line(static_cast<size_t>(w) * 4);
    std::vector<Float32> depths(static_cast<size_t>(w));
    for (Int32 y = 0; y < h; ++y) {
      for (Int32 x = 0; x < w; ++x) {
        // Red grows down the picture and green across it: with h = 5 the rows get 0, 63, 127, 191
        // and 255, rounded down. A single row or column gets 0, which also avoids dividing by
        // zero.
        line[x * 4 + 0] = static_cast<UChar>(h > 1 ? 255 * y / (h - 1) : 0);
        line[x * 4 + 1] = static_cast<UChar>(w > 1 ? 255 * x / (w - 1) : 0);
        line[x * 4 + 2] = 0;
        line[x * 4 + 3] = 255;
        // The depth is the row number, so a test can tell from a value which row it came from.
        depths[x] = static_cast<Float32>(y);
      }
      rgba->SetLine(0, y, w, line.data(), 8, false);
      depth->SetLine(0, y, w, depths.data(), 32, false);
    }
    return 0;
  }
};

class FailingPost : public VideoPostData {
public:
  static NodeData* alloc() { return new FailingPost(); }
  Int32 Execute(BaseVideoPost*, VideoPostStruct* vps) override {
    // Fails at the opening of the render step alone; every other call returns 0.
    return vps->step == kVideoPostRender && vps->open ? kRenderResultAssetMissing : 0;
  }
};

class ClearHook : public SceneHookData {
public:
  static NodeData* alloc() { return new ClearHook(); }
  Bool Draw(BaseSceneHook*, BaseDocument*, BaseDraw* view, Int32 flags) override {
    // GL calls need a context, so a view without one is left as it is, and passes other than the
    // present one draw nothing.
    if (flags == kDrawFlagPresent && view != nullptr && view->glContext() != nullptr) {
      // The colour is stored as 0 to 255 and GL takes 0 to 1, so 51 becomes 0.2.
      glClearColor(test::kModuleClearColor[0] / 255.0f, test::kModuleClearColor[1] / 255.0f,
                   test::kModuleClearColor[2] / 255.0f, test::kModuleClearColor[3] / 255.0f);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    return true;
  }
};

HostLoggerRef g_logger;

}  // namespace

Bool PluginStart() {
  const Int32 version = GeGetVersion();
  say("start in host " + std::to_string(version));
  // Hosts 21000 to 21999 are accepted, both ends included. The check comes before any
  // registration, so a refusal leaves nothing to undo.
  if (version < 21000 || version > 21999) {
    say("refusing host " + std::to_string(version));
    return false;
  }
  BaseBitmap* icon = LoadResourceBitmap("icon.png");
  RegisterCommand(test::kModuleCommand, LoadResourceString(10001), 0x10000000, icon, LoadResourceString(10002),
                  new TestCommand());
  // The bitmap still belongs to the module after the registration, so it is freed here.
  BaseBitmap::Free(icon);
  RegisterMessagePlugin(test::kModuleTimer, "Test timer", 0, new TestTimer());
  RegisterTag(test::kModuleTag, LoadResourceString(10003), 1, &TestTag::alloc, "Ttesttag", nullptr, 0);
  RegisterVideoPost(test::kModuleGradientPost, "Test gradient", 0, &GradientPost::alloc, "", 0, 0);
  RegisterVideoPost(test::kModuleFailingPost, "Test failure", 0, &FailingPost::alloc, "", 0, 0);
  RegisterSceneHook(test::kModuleClearHook, "Test clear", 0, &ClearHook::alloc, 1000, 0);
  // A logger already registered under this name is used again as it is. Otherwise a new one, or
  // the default logger if none can be created, is set up and registered, and just then is the
  // change announced.
  g_logger = LoggerRegistry::Find("test.logger");
  if (!g_logger) {
    g_logger = LoggerRegistry::Create();
    if (!g_logger) {
      g_logger = LoggerRegistry::GetDefaultLogger();
    }
    g_logger->AddLoggerType(14, kLoggerTypeApplicationConsole);
    g_logger->SetName("Test");
    LoggerRegistry::Register("test.logger", g_logger);
    SpecialEventAdd(kCoreEventLoggersChanged);
  }
  g_logger->Write(14, "test module: logging", 1);
  return true;
}

Bool PluginMessage(Int32 id, void* data) {
  switch (id) {
    case kPluginMessageHandshake:
      *static_cast<Int32*>(data) = 1;
      return true;
    case kPluginMessageResources:
      return InitialisePluginResources();
    case kPluginMessageCommandLine: {
      const auto* line = static_cast<const CommandLineArguments*>(data);
      // The condition copes with a null line or argument array, and a null argument is replaced
      // because joining a null pointer to a string is undefined.
      for (Int32 i = 0; line != nullptr && line->arguments != nullptr && i < line->count; ++i) {
        say(std::string("host argument ") + (line->arguments[i] ? line->arguments[i] : "(null)"));
      }
      return false;
    }
    case kPluginMessageBuildMenus:
      say("menus");
      // The entry is text made of the prefix and the command's id, so id 1234 would give
      // "PLUGIN_CMD_1234". If the menu is not found, nothing is added and the message still counts
      // as handled.
      if (BaseContainer* menu = GetMenuResource("M_VIEW_WINDOW")) {
        menu->InsertData(kMenuCommand, GeData(String("PLUGIN_CMD_") + String::IntToString(test::kModuleCommand)));
      }
      return true;
    case kPluginMessageEndActivity:
      say("end activity");
      return false;
    default:
      return false;
  }
}

void PluginEnd() {
  // Drops the module's reference here and not at static destruction, which may come after the
  // host's services are gone.
  g_logger.reset();
  say("end");
}
