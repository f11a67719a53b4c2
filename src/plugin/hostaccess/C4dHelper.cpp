#include "plugin/hostaccess/C4dHelper.h"

#include <array>
#include <cmath>
#include <ctime>
#include <numbers>

#include "host/MessageIds.h"
#include "host/nodes/AtomArray.h"
#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseMaterial.h"
#include "host/nodes/BaseObject.h"
#include "host/nodes/Description.h"
#include "host/nodes/RenderData.h"
#include "host/nodes/TextureTag.h"
#include "host/plugins/CoreMessages.h"
#include "host/render/VolumeData.h"
#include "host/services/Console.h"
#include "host/services/HostFacts.h"
#include "host/services/WorldPreferences.h"
#include "host/threads/HostEvents.h"
#include "logging/Log.h"
#include "plugin/constants/PluginIds.h"
#include "plugin/core/StringHelper.h"
#include "plugin/hostaccess/C4dObjectPaths.h"
#include "plugin/hostaccess/C4dValueDumps.h"

namespace pryden::C4dHelper {
namespace {

using kvhost::Int32;

constexpr Int32 kSendHostCommandId = 12002;
constexpr Int32 kUpdateEventFlag = 1;

// The value of a parameter as the getters read it: the host's read, logged when it fails.
kvhost::GeData readParameter(const kvhost::C4DAtom* atom, const kvhost::DescID& id) {
  kvhost::GeData data;
  if (atom == nullptr || !atom->GetParameter(id, data, 0)) {
    LOG(DEBUG) << "C4DAtom::getParameter() failed";
  }
  return data;
}

void logMismatch(const char* getter, const kvhost::DescID& id, Int32 type) {
  LOG(WARNING) << "C4dHelper::" << getter << "() type mismatch at id: " << id.GetFirstLevelId()
               << " got type: " << type;
}

// The first level as the description helpers look parameters up: the id alone, or with the integer
// data type of a drop-down.
kvhost::DescID oneLevel(Int32 id, Int32 dataType = 0) { return kvhost::DescID(kvhost::DescLevel(id, dataType, 0)); }

kvhost::BaseContainer* parameterContainer(kvhost::BaseList2D* node, kvhost::Description* description, Int32 id) {
  if (description == nullptr) {
    return nullptr;
  }
  kvhost::AtomArray nodes;
  nodes.Append(node);
  return description->GetParameterI(oneLevel(id), &nodes);
}

}  // namespace

bool getBool(const kvhost::C4DAtom* atom, const kvhost::DescID& id) {
  const kvhost::GeData data = readParameter(atom, id);
  if (data.GetType() != kvhost::kDataInt32) {
    logMismatch("getBool", id, data.GetType());
    return false;
  }
  return data.GetInt32() != 0;
}

std::int32_t getInt(const kvhost::C4DAtom* atom, const kvhost::DescID& id) {
  const kvhost::GeData data = readParameter(atom, id);
  if (data.GetType() == kvhost::kDataInt32) {
    return data.GetInt32();
  }
  if (data.GetType() != kvhost::kDataNone) {
    logMismatch("getInt", id, data.GetType());
  }
  return 0;
}

std::int64_t getInt64(const kvhost::C4DAtom* atom, const kvhost::DescID& id) {
  const kvhost::GeData data = readParameter(atom, id);
  if (data.GetType() == kvhost::kDataInt64) {
    return data.GetInt64();
  }
  if (data.GetType() != kvhost::kDataNone) {
    logMismatch("getInt64", id, data.GetType());
  }
  return 0;
}

float getFloat(const kvhost::C4DAtom* atom, const kvhost::DescID& id) {
  const kvhost::GeData data = readParameter(atom, id);
  if (data.GetType() != kvhost::kDataFloat) {
    logMismatch("getFloat", id, data.GetType());
    return 0.0f;
  }
  return static_cast<float>(data.GetFloat());
}

std::string getString(const kvhost::C4DAtom* atom, const kvhost::DescID& id) {
  const kvhost::GeData data = readParameter(atom, id);
  if (data.GetType() != kvhost::kDataString) {
    logMismatch("getString", id, data.GetType());
    return {};
  }
  return StringHelper::toStdString(data.GetString());
}

glm::vec3 getVec3(const kvhost::C4DAtom* atom, const kvhost::DescID& id, const glm::vec3& fallback) {
  const kvhost::GeData data = readParameter(atom, id);
  if (data.GetType() == kvhost::kDataVector) {
    return toVec3(data.GetVector());
  }
  if (data.GetType() == kvhost::kDataNone) {
    return fallback;
  }
  logMismatch("getVec3", id, data.GetType());
  return glm::vec3(0.0f);
}

std::optional<double> readNumber(const kvhost::C4DAtom* atom, const kvhost::DescID& id) {
  kvhost::GeData value;
  if (atom == nullptr || !atom->GetParameter(id, value)) {
    return std::nullopt;
  }
  switch (value.GetType()) {
    case kvhost::kDataFloat: return value.GetFloat();
    case kvhost::kDataInt32: return static_cast<double>(value.GetInt32());
    case kvhost::kDataInt64: return static_cast<double>(value.GetInt64());
    default: return std::nullopt;
  }
}

std::optional<kvhost::Vector> readVector(const kvhost::C4DAtom* atom, const kvhost::DescID& id) {
  kvhost::GeData value;
  if (atom == nullptr || !atom->GetParameter(id, value) || value.GetType() != kvhost::kDataVector) {
    return std::nullopt;
  }
  return value.GetVector();
}

glm::mat4 toRendererMatrix(const kvhost::Matrix& m) {
  // Adding 0 turns a negative zero (from mirroring a zero) into a positive one.
  const auto f = [](double value) { return static_cast<float>(value) + 0.0f; };
  return glm::mat4(f(m.v1.x), f(m.v1.y), f(-m.v1.z), 0.0f,  //
                   f(m.v2.x), f(m.v2.y), f(-m.v2.z), 0.0f,  //
                   f(-m.v3.x), f(-m.v3.y), f(m.v3.z), 0.0f,  //
                   f(m.off.x), f(m.off.y), f(-m.off.z), 1.0f);
}

glm::vec3 toVec3(const kvhost::Vector& v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

glm::vec3 toLinearColor(const glm::vec3& color, int mode) {
  if (mode < 2) {
    return color;
  }
  constexpr float exponent = 2.2f;
  return {std::pow(color.r, exponent), std::pow(color.g, exponent), std::pow(color.b, exponent)};
}

kvhost::Matrix rotationPart(const kvhost::Matrix& m, bool normalise) {
  const auto axis = [normalise](const kvhost::Vector& v) {
    if (!normalise) {
      return v;
    }
    const double length = v.GetLength();
    return length > 0.0 ? v * (1.0 / length) : kvhost::Vector();
  };
  return kvhost::Matrix(kvhost::Vector(), axis(m.v1), axis(m.v2), axis(m.v3));
}

double axisScale(const kvhost::Matrix& m, int axis) {
  switch (axis) {
    case 0: return m.v1.GetLength();
    case 1: return m.v2.GetLength();
    case 2: return m.v3.GetLength();
    default: return 0.0;
  }
}

kvhost::Vector axisScales(const kvhost::Matrix& m) { return {axisScale(m, 0), axisScale(m, 1), axisScale(m, 2)}; }

const kvhost::Matrix& axisRotation(int code) {
  // Cosine and sine in double precision: the zeros of exact arithmetic stay tiny values (6.1e-17).
  static const std::array<kvhost::Matrix, 6> frames = [] {
    const auto aboutZ = [](double a) {
      return kvhost::Matrix(kvhost::Vector(), {std::cos(a), -std::sin(a), 0.0}, {std::sin(a), std::cos(a), 0.0},
                            {0.0, 0.0, 1.0});
    };
    const auto aboutX = [](double a) {
      return kvhost::Matrix(kvhost::Vector(), {1.0, 0.0, 0.0}, {0.0, std::cos(a), -std::sin(a)},
                            {0.0, std::sin(a), std::cos(a)});
    };
    constexpr double half = std::numbers::pi / 2.0;
    return std::array<kvhost::Matrix, 6>{aboutZ(half), aboutZ(-half), kvhost::Matrix(), aboutZ(std::numbers::pi),
                                         aboutX(-half), aboutX(half)};
  }();
  static const kvhost::Matrix identity;
  return code >= 0 && code < static_cast<int>(frames.size()) ? frames[static_cast<std::size_t>(code)] : identity;
}

glm::vec4 getObjectColor(const kvhost::BaseObject* object) {
  kvhost::GeData data;
  if (object == nullptr || !object->GetParameter(kvhost::DescID(kvhost::kObjectColor), data, 0)) {
    return glm::vec4(1.0f);
  }
  return glm::vec4(toVec3(data.GetVector()), 1.0f);
}

std::int64_t toTimestamp(const kvhost::DateTime& dateTime) {
  std::tm local{};
  local.tm_year = dateTime.year - 1900;
  local.tm_mon = dateTime.month - 1;
  local.tm_mday = dateTime.day;
  local.tm_hour = dateTime.hour;
  local.tm_min = dateTime.minute;
  local.tm_sec = dateTime.second;
  local.tm_isdst = -1;  // the C library decides whether daylight-saving time applies
  return static_cast<std::int64_t>(std::mktime(&local)) * 10000000;
}

int mapModeOption(Int32 option) {
  switch (option) {
    case 13010: return 1;
    case 13020: return 3;
    case 13030: return 2;
    default: return 0;
  }
}

int documentColorMode(const kvhost::BaseDocument* document) {
  if (document == nullptr) {
    return 0;
  }
  const kvhost::BaseContainer* data = document->GetDataInstance();
  int workflow = 0;
  if (data->GetType(kvhost::kDocumentLinearWorkflow) == kvhost::kDataInt32) {
    const Int32 value = data->GetInt32(kvhost::kDocumentLinearWorkflow);
    workflow = value == 0 ? 2 : value == 1 ? 1 : 0;
  }
  bool profile = true;
  if (data->GetType(kvhost::kDocumentColorProfileSwitch) == kvhost::kDataInt32) {
    profile = data->GetInt32(kvhost::kDocumentColorProfileSwitch) != 0;
  }
  if (workflow == 1 && !profile) {
    return 1;
  }
  return workflow == 2 && profile ? 2 : 0;
}

bool isPrydenRenderEngine(const kvhost::BaseDocument* document) {
  const kvhost::RenderData* renderData = document != nullptr ? document->GetActiveRenderData() : nullptr;
  if (renderData == nullptr) {
    return false;
  }
  kvhost::GeData engine;
  renderData->GetParameter(kvhost::DescID(kvhost::kRenderDataRenderEngine), engine, 0);
  return engine.GetInt32() == kRendererVideoPostId;
}

bool activatePrydenRenderEngine(kvhost::BaseDocument* document) {
  if (document == nullptr) {
    document = kvhost::GetActiveDocument();
  }
  kvhost::RenderData* renderData = document != nullptr ? document->GetActiveRenderData() : nullptr;
  if (renderData == nullptr) {
    return false;
  }
  kvhost::GeData engine;
  if (renderData->GetParameter(kvhost::DescID(kvhost::kRenderDataRenderEngine), engine, 0) &&
      engine.GetInt32() == kRendererVideoPostId) {
    return true;
  }
  bool hasVideoPost = false;
  for (kvhost::BaseVideoPost* post = renderData->GetFirstVideoPost(); post != nullptr; post = post->GetNext()) {
    hasVideoPost = hasVideoPost || post->GetType() == kRendererVideoPostId;
  }
  if (!hasVideoPost) {
    kvhost::BaseVideoPost* post = kvhost::BaseVideoPost::Alloc(kRendererVideoPostId);
    if (post == nullptr || !renderData->InsertVideoPost(post, nullptr)) {
      LOG(WARNING) << "[Render engine] the renderer's video post " << kRendererVideoPostId
                   << " could not be made; the render engine stays as it was";
      kvhost::BaseVideoPost::Free(post);
      return false;
    }
    // The video post answers the menu-prepare message by setting its default environment image.
    post->Message(kvhost::MSG_MENUPREPARE);
  }
  renderData->SetParameter(kvhost::DescID(kvhost::kRenderDataRenderEngine), kvhost::GeData(kRendererVideoPostId), 0);
  kvhost::EventAdd(kUpdateEventFlag);
  return true;
}

std::uint8_t getRunningStateMask() {
  std::uint8_t mask = 0;
  for (Int32 kind = 0; kind < 8; ++kind) {
    if (kvhost::CheckIsRunning(kind)) {
      mask = static_cast<std::uint8_t>(mask | (1u << kind));
    }
  }
  return mask;
}

bool isCommandLineHost() { return kvhost::GeGetVersionType() == kvhost::kVersionTypeCommandLine; }

bool viewportRenderingEnabled(Int32 release) {
  if (release > 20) {
    return true;
  }
  const kvhost::BaseContainer* preferences = kvhost::GetWorldPreferences();
  return preferences == nullptr || preferences->GetBool(kvhost::kWorldPrefViewportRendering, true);
}

kvhost::BaseTag* getLastTag(const kvhost::BaseObject* object) {
  return object != nullptr ? object->GetLastTag() : nullptr;
}

bool findTextureTag(const kvhost::FrameObject* renderObject, Int32 materialType,
                    const kvhost::VolumeData* /*volumeData*/, kvhost::BaseMaterial*& material,
                    kvhost::TextureTag*& tag) {
  if (renderObject == nullptr) {
    return false;
  }
  for (Int32 i = 0; i < renderObject->GetTextureCount(); ++i) {
    auto* texture = dynamic_cast<kvhost::TextureTag*>(renderObject->GetTextureTag(i));
    kvhost::BaseMaterial* linked = texture != nullptr ? texture->GetMaterial() : nullptr;
    if (linked != nullptr && linked->GetType() == materialType) {
      material = linked;
      tag = texture;
      return true;
    }
  }
  return false;
}

bool sendHostCommand() { return kvhost::CallCommand(kSendHostCommandId); }

void disableRenderPerfectSpheres(kvhost::BaseDocument* document) {
  if (document == nullptr) {
    return;
  }
  std::vector<std::string> names;
  walkObjects(document, document->GetFirstObject(),
              [&names](kvhost::BaseObject* object) { return turnOffSpherePerfect(names, object); });
  if (names.empty()) {
    return;
  }
  std::string message = std::to_string(names.size()) + " parametric sphere(s) found:\n";
  for (std::size_t i = 0; i < names.size() && i < 3; ++i) {
    message += "'" + names[i] + "'";
    if (i + 1 < names.size()) {
      message += ", ";
    }
  }
  if (names.size() >= 5) {
    message += " ... ";
  }
  if (names.size() >= 4) {
    message += "'" + names.back() + "'";
  }
  message += "\nTuring off 'Render Perfect' for Pryden Renderer!";
  kvhost::GePrint(kvhost::String(message));
}

void forEachContainerEntry(const kvhost::BaseContainer& container, const ContainerEntryCallback& callback) {
  for (kvhost::Int index = 0; index < container.GetEntryCount(); ++index) {
    callback(container.GetIndexId(index), container.GetIndexData(index));
  }
}

std::map<Int32, kvhost::String> describeContainer(const kvhost::BaseContainer& container) {
  std::map<Int32, kvhost::String> entries;
  forEachContainerEntry(container,
                        [&entries](Int32 id, const kvhost::GeData* value) { storeContainerEntry(entries, id, value); });
  return entries;
}

void printContainer(const kvhost::BaseContainer& container) {
  forEachContainerEntry(container, [](Int32 id, const kvhost::GeData* value) { printContainerEntry(id, value); });
}

bool setParameterVisible(kvhost::BaseList2D* node, kvhost::Description* description, Int32 id, bool visible) {
  kvhost::BaseContainer* parameter = parameterContainer(node, description, id);
  if (parameter == nullptr) {
    return false;
  }
  parameter->SetBool(kvhost::kDescHide, !visible);
  return true;
}

bool setParametersVisible(kvhost::BaseList2D* node, kvhost::Description* description, const std::vector<Int32>& ids,
                          bool visible) {
  bool everyOne = true;
  for (const Int32 id : ids) {
    everyOne = setParameterVisible(node, description, id, visible) && everyOne;
  }
  return everyOne;
}

bool editCycleEntries(kvhost::Description* description, Int32 id,
                      const std::function<bool(kvhost::BaseContainer&)>& edit) {
  if (description == nullptr) {
    return false;
  }
  const kvhost::DescID descId = oneLevel(id, kvhost::kDataInt32);
  const kvhost::DescID* single = description->GetSingleParameter();
  if (single != nullptr && !descId.IsPartOf(*single)) {
    return false;
  }
  kvhost::BaseContainer* parameter = description->GetParameterI(descId, nullptr);
  kvhost::BaseContainer* entries = parameter != nullptr ? parameter->GetContainerInstance(kvhost::kDescChoices) : nullptr;
  return entries != nullptr && edit(*entries);
}

bool isSingleDescId(const kvhost::Description* description, Int32 id) {
  const kvhost::DescID* single = description != nullptr ? description->GetSingleParameter() : nullptr;
  return single != nullptr && oneLevel(id, kvhost::kDataInt32).IsPartOf(*single);
}

bool withParameterContainer(kvhost::BaseList2D* node, kvhost::Description* description, Int32 id,
                            const std::function<void(kvhost::BaseContainer&)>& use) {
  kvhost::BaseContainer* parameter = parameterContainer(node, description, id);
  if (parameter == nullptr) {
    return false;
  }
  use(*parameter);
  return true;
}

}  // namespace pryden::C4dHelper
