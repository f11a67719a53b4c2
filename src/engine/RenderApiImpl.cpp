/*
 * Answers status, progress, version, live-id and graphics-system queries from state held in
 * memory. Driver values follow one path: capture() reads them, setSystemInformation() stores them
 * whole, and getSystemInformation() turns the stored snapshot into JSON. The snapshot and the live
 * id have separate mutexes and no method here takes both, so the two locks cannot deadlock each
 * other. Version and render mode are not stored here but asked of the registry on each call.
 */
#include "engine/RenderApiImpl.h"

#include <utility>

#include "settings/SettingsRegistry.h"
#include "gl/Info.h"

namespace pryden {

using web::json::value;

namespace {

// The array is created at its final size and filled by index, so the JSON keeps the order of the
// input.
value textArray(const std::vector<std::string>& texts) {
  if (texts.empty()) {
    return value::null();
  }
  value array = value::array(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    array[i] = value::string(texts[i]);
  }
  return array;
}

}  // namespace

SystemInformation SystemInformation::capture() {
  using quillo::gl::Info;
  SystemInformation information;
  information.glVendor = Info::getVendorName();
  information.glRenderer = Info::getRenderer();
  information.glVersion = Info::getVersion();
  information.glShaderVersion = Info::getShadingLanguageVersion();
  const std::int64_t videoMemoryKb = Info::getVideoMemoryKb();
  // A negative reading becomes the all-ones marker before the cast to unsigned. Without the test,
  // -5 would turn into 18446744073709551611 and pass for a real amount, while 8388608 goes through
  // unchanged.
  information.vramKb = videoMemoryKb < 0 ? unknownVideoMemory : static_cast<std::uint64_t>(videoMemoryKb);
  information.maxTesselationLevel = Info::getMaxTessellationLevel();
  // The seven limits share one type, so swapping two arguments would still compile and put a limit
  // under the wrong name.
  Info::getTextureImageUnits(information.maxVertexTextureUnits, information.maxGeometryTextureUnits,
                             information.maxTessCtrlTextureUnits, information.maxTessEvalTextureUnits,
                             information.maxFragmentTextureUnits, information.maxComputeTextureUnits,
                             information.maxTotalTextureUnits);
  information.maxTextureSize = Info::getMaxTextureSize();
  information.supportedShaderVersions = Info::getSupportedShadingLanguageVersions();
  information.extensions = Info::getExtensions();
  return information;
}

RenderApiImpl::RenderApiImpl(SettingsRegistry& registry) : m_registry(registry) {}

void RenderApiImpl::setRenderStatus(std::uint8_t code) {
  // Until the first call progress reads 0 of 0, so a caller that divides by the total must expect
  // zero.
  m_renderStatus.store(code);
  m_processedItems.store(1);
  m_totalItems.store(1);
}

void RenderApiImpl::setSystemInformation(SystemInformation information) {
  // The argument is already this method's own object, so the lock covers only a move, and a reader
  // gets either the old snapshot or the new one, never a mix.
  std::lock_guard lock(m_informationMutex);
  m_information = std::move(information);
}

value RenderApiImpl::getSystemInformation() const {
  // Fetched before the lock is taken, so the registry is not called while the snapshot mutex is
  // held.
  const shared::VersionInformation version = getVersionInformation();
  value json = value::object();
  json["RenderVersion"] = value::string(version.application + ": " + version.toString());
  std::lock_guard lock(m_informationMutex);
  // A reference, not a copy: it may be used only while the lock is held, which lasts until the
  // JSON is complete.
  const SystemInformation& info = m_information;
  json["glVendor"] = value::string(info.glVendor);
  json["glRenderer"] = value::string(info.glRenderer);
  // Unknown memory is written as the number 18446744073709551615, not as null, so a client has to
  // compare against it.
  json["vram"] = value::number(info.vramKb);
  json["maxTesselationLevel"] = value::number(info.maxTesselationLevel);
  json["maxVertexTextureUnits"] = value::number(info.maxVertexTextureUnits);
  json["maxGeometryTextureUnits"] = value::number(info.maxGeometryTextureUnits);
  json["maxTessCtrlTextureUnits"] = value::number(info.maxTessCtrlTextureUnits);
  json["maxTessEvalTextureUnits"] = value::number(info.maxTessEvalTextureUnits);
  json["maxFragmentTextureUnits"] = value::number(info.maxFragmentTextureUnits);
  json["maxComputeTextureUnits"] = value::number(info.maxComputeTextureUnits);
  json["maxTotalTextureUnits"] = value::number(info.maxTotalTextureUnits);
  json["maxTextureSize"] = value::number(info.maxTextureSize);
  json["glVersion"] = value::string(info.glVersion);
  json["glShaderVersion"] = value::string(info.glShaderVersion);
  json["glSupportedShaderVersions"] = textArray(info.supportedShaderVersions);
  json["glExtensions"] = textArray(info.extensions);
  return json;
}

shared::VersionInformation RenderApiImpl::getVersionInformation() const {
  // The new record is the fallback handed to the registry. The result is returned by value, so a
  // caller can change its copy without touching the registry's record.
  const auto version = m_registry.get<shared::VersionInformation>(std::make_shared<shared::VersionInformation>());
  return *version;
}

void RenderApiImpl::getProcessingProgress(std::int32_t& current, std::int32_t& total) const {
  // Two separate loads: during the very first setRenderStatus a reader can see 0 of 1 or 1 of 0.
  current = m_processedItems.load();
  total = m_totalItems.load();
}

void RenderApiImpl::resetLiveId() {
  // The nil id stands for "none": hasLiveId tests for it, so passing nil to setLiveId has the same
  // effect as this reset.
  std::lock_guard lock(m_liveIdMutex);
  m_liveId = quillo::data::nilUuid();
}

quillo::data::Uuid RenderApiImpl::getLiveId() const {
  std::lock_guard lock(m_liveIdMutex);
  return m_liveId;
}

// The lock is released on return, so the id may change before a following getLiveId. A caller that
// needs both answers should take one copy and test that for nil.
bool RenderApiImpl::hasLiveId() const {
  std::lock_guard lock(m_liveIdMutex);
  return !m_liveId.is_nil();
}

void RenderApiImpl::setLiveId(const quillo::data::Uuid& id) {
  std::lock_guard lock(m_liveIdMutex);
  m_liveId = id;
}

std::int32_t RenderApiImpl::getRenderMode() const { return m_registry.getRenderMode()->load(); }

}  // namespace pryden
