#include "scenemodel/InstanceSettings.h"

#include "base/data/Hash.h"
#include "scenemodel/JsonSettingParser.h"

namespace pryden::shared {

using quillo::data::animated_prev_curr;
using quillo::data::static_single_value;
using web::json::json_exception;
using web::json::value;

namespace {

const glm::mat4& identity() {
  static const glm::mat4 matrix(1.0f);
  return matrix;
}

}  // namespace

InstanceSettings::InstanceSettings(quillo::data::Identifier instanceId)
    : transform(std::make_unique<static_single_value<glm::mat4>>(identity())) {
  id = instanceId;
}

InstanceSettings::InstanceSettings(const InstanceSettings& other)
    : Object(other),
      modelId(other.modelId),
      transform(other.transform ? other.transform->clone()
                                : std::make_unique<static_single_value<glm::mat4>>(identity())),
      color(other.color),
      hash(other.hash) {}

InstanceSettings& InstanceSettings::operator=(const InstanceSettings& other) {
  if (this != &other) {
    InstanceSettings copy(other);
    id = copy.id;
    modelId = copy.modelId;
    transform = std::move(copy.transform);
    color = copy.color;
    hash = copy.hash;
  }
  return *this;
}

InstanceSettings::~InstanceSettings() = default;

const glm::mat4& InstanceSettings::currentTransform() const {
  return transform ? transform->current() : identity();
}

bool InstanceSettings::hasPreviousTransform() const {
  return transform && transform->hasPrevious();
}

const glm::mat4& InstanceSettings::previousTransform() const {
  return hasPreviousTransform() ? transform->previous() : currentTransform();
}

void InstanceSettings::setCurrentTransform(const glm::mat4& matrix) {
  if (!transform) {
    transform = std::make_unique<static_single_value<glm::mat4>>(matrix);
    return;
  }
  transform->setCurrent(matrix);
}

void InstanceSettings::setPreviousTransform(const glm::mat4& matrix) {
  if (!hasPreviousTransform()) {
    auto stream = std::make_unique<animated_prev_curr>();
    stream->setCurrent(currentTransform());
    transform = std::move(stream);
  }
  transform->setPrevious(matrix);
}

std::uint64_t InstanceSettings::computeHash() const {
  using quillo::data::hashCombine;
  std::uint64_t h = 0;
  hashCombine(h, modelId);
  hashCombine(h, currentTransform());
  hashCombine(h, color);
  if (hasPreviousTransform()) {
    hashCombine(h, transform->previous());
  }
  return h;
}

bool InstanceSettings::operator==(const InstanceSettings& other) const {
  return id == other.id && modelId == other.modelId && color == other.color && hash == other.hash &&
         currentTransform() == other.currentTransform() && hasPreviousTransform() == other.hasPreviousTransform() &&
         (!hasPreviousTransform() || previousTransform() == other.previousTransform());
}

std::shared_ptr<InstanceSettings> parseInstanceSettings(const value& document) {
  if (!hasContent(document)) {
    return {};
  }
  if (!document.is_object()) {
    throw json_exception("not an object");
  }
  const value& object = fieldOrNull(document, JsonKeys::Instance);
  if (object.is_null()) {
    return {};
  }
  auto instance = std::make_shared<InstanceSettings>(quillo::data::nullIdentifier);
  readIdentifier(instance->id, object, "Id");
  readUInt64(instance->hash, object, "Hash");
  readIdentifier(instance->modelId, object, "ModelId");
  if (object.has_field("Transform")) {
    instance->setCurrentTransform(parseAffineMatrix(object.at("Transform")));
  }
  if (object.has_field("PrevTransform")) {
    instance->setPreviousTransform(parseAffineMatrix(object.at("PrevTransform")));
  }
  if (object.has_field("Color")) {
    instance->color = parseVec4(object.at("Color"));
  }
  return instance;
}

value writeInstanceSettings(const InstanceSettings& instance) {
  value out = makeObject();
  out["Id"] = writeIdentifier(instance.id);
  out["Hash"] = writeUInt64(instance.hash);
  out["ModelId"] = writeIdentifier(instance.modelId);
  out["Transform"] = writeAffineMatrix(instance.currentTransform());
  if (instance.hasPreviousTransform()) {
    out["PrevTransform"] = writeAffineMatrix(instance.previousTransform());
  }
  out["Color"] = writeVec4(instance.color);
  return makeEnvelope(JsonKeys::Instance, std::move(out));
}

}  // namespace pryden::shared
