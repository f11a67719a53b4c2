#pragma once

#include <deque>
#include <memory>
#include <string>

#include "base/data/ProfilerEntry.h"
#include "base/data/TimelineLogger.h"
#include "host/draw/BaseDraw.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/NodeTypes.h"
#include "host/render/VolumeData.h"
#include "plugin/parsing/C4dSceneParser.h"
#include "plugin/parsing/ParseOptions.h"
#include "plugin/parsing/SceneParseIO.h"
#include "plugin/senders/TrackingSceneDescription.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneDescription.h"
#include "scenemodel/SceneManifest.h"
#include "support/plugin/FakeParseServices.h"
#include "support/plugin/FakeSceneHook.h"
#include "support/plugin/PluginTest.h"

namespace pryden::test {

// A document with a scene hook and a render camera, every service a parse takes installed, and a
// parse bound to a real tracking description over a real manifest, as the transfer binds them.
// Each parse gets an IO of its own (parseAgain), as each transfer does; the description, the
// manifest and the hook's records last from one parse to the next.
class ParseTest : public PluginTest {
protected:
  ParseTest() {
    hook = FakeSceneHook::attachTo(*doc.document());
    view = kvhost::BaseDraw::make();
    doc.document()->setRenderBaseDraw(view);
    camera = doc.addObject(kvhost::kObjectCamera, "Cam");
    view->setSceneCamera(camera);
    shared::SceneSettings sceneSettings{quillo::data::nilUuid()};
    sceneSettings.renderTarget = 4;
    description.setSceneSettings(sceneSettings);
    description.setRenderSettings(std::make_shared<shared::RenderSettings>(quillo::data::Identifier(1)));
    bindIo(io);
  }

  void bindIo(SceneParseIO& parseIo) {
    parseIo.setDocuments(doc.document());
    parseIo.setTrackingDescription(&tracking);
    parseIo.setSceneImageCache(hook->getSceneImageCache());
    parseIo.setTimelineLogger(&timeline);
  }

  // How many entries of that name the parses put into their timeline so far ("parse geometry" once
  // per extraction of an object's geometry).
  std::size_t timelineCount(const std::string& name) const {
    std::size_t count = 0;
    for (const auto& entry : timeline.getEntries()) {
      count += entry->name == name ? 1 : 0;
    }
    return count;
  }

  // A new IO and parser with the fixture's options and these flags; they live as long as the test.
  C4dSceneParser& newParser(std::uint32_t flags = ParseFlags::kFull) {
    auto& parseIo = *m_ios.emplace_back(std::make_unique<SceneParseIO>());
    bindIo(parseIo);
    return *m_parsers.emplace_back(std::make_unique<C4dSceneParser>(&parseIo, &options, flags));
  }
  // The next transfer's description: empty but for the render settings, so what reaches it is
  // what the tracker forwards.
  void freshDescription() {
    description = shared::SceneDescription(quillo::data::nilUuid());
    description.setRenderSettings(std::make_shared<shared::RenderSettings>(quillo::data::Identifier(1)));
  }
  // Motion blur on in the description's render settings, and the frame's motion of `object` (made
  // by `instance`, or by none) recorded in the IO, as a final render's frame records it.
  void recordMotion(SceneParseIO& parseIo, kvhost::BaseObject* object, kvhost::BaseObject* instance,
                    const kvhost::Matrix& motion) {
    auto settings = std::make_shared<shared::RenderSettings>(quillo::data::Identifier(1));
    settings->motionBlurEnabled = true;
    description.setRenderSettings(settings);
    kvhost::VolumeData frame;
    frame.addObject(kvhost::FrameObject(object, instance, motion));
    parseIo.initVolumeMetaData(&frame, *settings);
  }
  // A whole parse as a transfer runs it: the manifest marked before it, the instance cache reset
  // when the options ask; answers the parse's result.
  bool parseAgain(std::uint32_t flags = ParseFlags::kFull) {
    manifest.prepareForParse(flags);
    C4dSceneParser& next = newParser(flags);
    next.resetInstanceCache();
    return next.parse();
  }

  quillo::data::TimelineLogger timeline;
  kvhost::fixtures::DocumentBuilder doc;
  FakeSceneHook* hook = nullptr;
  std::shared_ptr<kvhost::BaseDraw> view;
  kvhost::BaseObject* camera = nullptr;
  InstalledFinalRenderQueries queries;
  InstalledSceneHookLookup hookLookup;
  InstalledParseServices services;
  shared::SceneDescription description{quillo::data::nilUuid()};
  shared::SceneManifest manifest;
  shared::TrackingSceneDescription tracking{&description, &manifest};
  SceneParseIO io;
  ParseOptions options = ParseOptions::liveUpdate(UpdateKind::kFullUpdate);
  C4dSceneParser parser{&io, &options, ParseFlags::kFull};

private:
  std::deque<std::unique_ptr<SceneParseIO>> m_ios;
  std::deque<std::unique_ptr<C4dSceneParser>> m_parsers;
};

}  // namespace pryden::test
