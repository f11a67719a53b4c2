#pragma once

#include <memory>
#include <string>

#include <cpprest/json.h>

#include "base/data/Uuid.h"
#include "host/values/BaseContainer.h"
#include "plugin/parsing/ParseOptions.h"
#include "plugin/parsing/SceneParseIO.h"
#include "plugin/senders/TrackingSceneDescription.h"
#include "scenemodel/SceneDescription.h"
#include "scenemodel/SceneManifest.h"
#include "support/plugin/FakeParseServices.h"
#include "support/plugin/FakeSceneHook.h"

namespace kvhost {
class BaseDocument;
class HostScenario;
}  // namespace kvhost

namespace pryden::test {

// A document file parsed as the live-prepare thread's first transfer parses it: loaded through the
// host's reader, a scene hook attached, the scene settings filled by initializeC4d for the render
// output, render settings of 160 x 90, then the whole parse into a description tracked over a
// fresh manifest. The services of the rooms above parsing are installed for the object's life.
class DocumentParse {
public:
  DocumentParse(kvhost::HostScenario& host, const std::string& path, const quillo::data::Uuid& sceneId);

  // Empty when the file was refused (then `error` says why).
  kvhost::BaseDocument* document() const { return m_document; }
  std::string error;

  bool parse();

  // The description's records in their JSON forms, in id order, with each mesh's arrays as counts
  // and part hashes.
  web::json::value forms() const;

  // The renderer video post's settings the queries answer (a background colour and opacity).
  kvhost::BaseContainer videoPost;
  InstalledFinalRenderQueries queries;
  InstalledSceneHookLookup hookLookup;
  InstalledParseServices services;
  shared::SceneDescription description;
  shared::SceneManifest manifest;
  shared::TrackingSceneDescription tracking{&description, &manifest};
  ParseOptions options = ParseOptions::livePrepare();

private:
  kvhost::BaseDocument* m_document = nullptr;
  std::unique_ptr<SceneParseIO> m_io;
};

// The committed data folder of the parsing tests.
std::string parsingTestData(const std::string& name);

}  // namespace pryden::test
