/*
 * Loads a document file, surrounds it with the hook, queries and settings a parse expects, and
 * turns the parsed description into JSON that can be compared. The constructor does all the
 * preparation, parse() runs a parser over it, and forms() reads the records the parse left in the
 * description. If the file cannot be loaded the constructor stops early without an IO, and parse()
 * then answers false.
 */
#include "detail/DocumentParse.h"

#include <algorithm>
#include <vector>

#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseMaterial.h"
#include "host/scenario/HostScenario.h"
#include "host/values/Vector.h"
#include "plugin/parsing/C4dSceneParser.h"
#include "plugin/parsing/C4dSceneSettings.h"
#include "plugin/parsing/ISceneHookAccess.h"
#include "scenemodel/CameraSettingsJson.h"
#include "scenemodel/InstanceSettingsJson.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneSettingsJson.h"
#include "scenemodel/SubmeshJson.h"

namespace pryden::test {

namespace {

// Sorting by id makes the output independent of the order in which the map hands out its records,
// so two runs can be compared directly.
template <typename Record>
std::vector<std::shared_ptr<const Record>> inIdOrder(const shared::SceneDescription::RecordMap<Record>& records) {
  std::vector<std::shared_ptr<const Record>> sorted;
  for (const auto& [id, record] : records) {
    sorted.push_back(record);
  }
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a->id < b->id; });
  return sorted;
}

// Passing the value as an unsigned 64-bit number keeps large hashes exact; as a double they would
// lose digits above 2^53.
web::json::value number(std::uint64_t value) { return web::json::value::number(value); }

}  // namespace

std::string parsingTestData(const std::string& name) { return std::string(KALVO_PARSING_TEST_DATA) + "/" + name; }

// The order counts: the hook has to be attached before the IO is asked for it, and the IO needs
// its document before initializeC4d reads from it. The scene id is given to the description, the
// queries and the scene settings alike, so all three speak of the same scene.
DocumentParse::DocumentParse(kvhost::HostScenario& host, const std::string& path, const quillo::data::Uuid& sceneId)
    : description(sceneId) {
  m_document = host.loadDocument(path, error);
  if (m_document == nullptr) {
    return;
  }
  FakeSceneHook::attachTo(*m_document);
  queries->sceneUuid = sceneId;
  videoPost.SetVector(1006, kvhost::Vector(0.5, 0.25, 0.125));
  videoPost.SetFloat(1040, 1.0);
  // The queries keep a pointer to this member and not a copy. It is declared before them in the
  // class, so it is destroyed after them.
  queries->settings = &videoPost;
  queries->renderResolution = {160, 90};
  for (kvhost::BaseMaterial* material = m_document->GetFirstMaterial(); material != nullptr;
       material = material->GetNext()) {
    // The background's material hands out a texture the renderer holds as an image of the scene.
    if (material->GetName().utf8() == "Sky") {
      services.reader->textures[material] = {"shader://scene/" + quillo::data::uuidToString(sceneId) + "/sky", ""};
    }
  }
  m_io = std::make_unique<SceneParseIO>();
  m_io->setDocuments(m_document);
  m_io->setTrackingDescription(&tracking);
  ISceneHookAccess* hook = m_io->sceneHook();
  m_io->setSceneImageCache(hook != nullptr ? hook->getSceneImageCache() : nullptr);

  shared::SceneSettings settings(sceneId);
  initializeC4d(*m_io, settings, 4);
  description.setSceneSettings(settings);
  auto renderSettings = std::make_shared<shared::RenderSettings>(quillo::data::Identifier(1));
  renderSettings->viewport.width = 160;
  renderSettings->viewport.height = 90;
  renderSettings->viewport.finalWidth = 160;
  renderSettings->viewport.finalHeight = 90;
  // Computed last, so that the hash includes the viewport sizes set above.
  renderSettings->hash = renderSettings->computeHash();
  description.setRenderSettings(renderSettings);
}

// Each call builds a new parser on the same IO and reads the options at that moment, so a test can
// change them between construction and parsing.
bool DocumentParse::parse() {
  if (m_io == nullptr) {
    return false;
  }
  C4dSceneParser parser(m_io.get(), &options, ParseFlags::kFull);
  parser.resetInstanceCache();
  return parser.parse();
}

web::json::value DocumentParse::forms() const {
  web::json::value forms = web::json::value::object();
  forms["Scene"] = shared::writeSceneSettings(description.getSceneSettings()).at("Scene");
  // A document without a camera gives no "Camera" key at all, while "Scene", "Meshes" and
  // "Instances" are present even when empty.
  if (description.getCamera()) {
    forms["Camera"] = shared::writeCameraSettings(*description.getCamera()).at("Camera");
  }
  std::vector<web::json::value> meshes;
  for (const auto& mesh : inIdOrder(description.getMeshes())) {
    web::json::value form = shared::writeMeshSettings(*mesh);
    // The arrays appear only as counts and hashes: the forms stay small, yet a change in the
    // contents still shows through the hash when the count is the same.
    web::json::value arrays = web::json::value::object();
    arrays["Vertices"] = number(mesh->geometry.getVertexCount());
    arrays["Normals"] = number(mesh->geometry.getNormalCount());
    arrays["Texcoords"] = number(mesh->geometry.getTexcoordCount());
    arrays["Indices"] = number(mesh->geometry.getIndexCount());
    arrays["VertexHash"] = number(mesh->VertexHash);
    arrays["NormalHash"] = number(mesh->NormalHash);
    arrays["TexcoordHash"] = number(mesh->TexcoordHash);
    arrays["IndexHash"] = number(mesh->IndexHash);
    form["Arrays"] = arrays;
    meshes.push_back(form);
  }
  forms["Meshes"] = web::json::value::array(meshes);
  std::vector<web::json::value> instances;
  for (const auto& instance : inIdOrder(description.getInstances())) {
    instances.push_back(shared::writeInstanceSettings(*instance));
  }
  forms["Instances"] = web::json::value::array(instances);
  return forms;
}

}  // namespace pryden::test
