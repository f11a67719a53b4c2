#pragma once

// The engine's render API. Status, progress and the close flag are atomics; the live id is copied
// under a lock. The graphics-system description is a snapshot that the engine takes on its own
// thread (where the context is current) and hands over whole, so that REST threads, which have no
// OpenGL context, never call GL.

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "engine/IRenderApi.h"

namespace pryden {

class SettingsRegistry;

// What the driver reports, as the system-information JSON shows it.
struct SystemInformation {
  static constexpr std::uint64_t unknownVideoMemory = std::numeric_limits<std::uint64_t>::max();

  std::string glVendor;
  std::string glRenderer;
  std::string glVersion;
  std::string glShaderVersion;
  std::uint64_t vramKb = unknownVideoMemory;
  std::int32_t maxTesselationLevel = -1;
  std::int32_t maxVertexTextureUnits = -1;
  std::int32_t maxGeometryTextureUnits = -1;
  std::int32_t maxTessCtrlTextureUnits = -1;
  std::int32_t maxTessEvalTextureUnits = -1;
  std::int32_t maxFragmentTextureUnits = -1;
  std::int32_t maxComputeTextureUnits = -1;
  std::int32_t maxTotalTextureUnits = -1;
  std::int32_t maxTextureSize = -1;
  std::vector<std::string> supportedShaderVersions;
  std::vector<std::string> extensions;

  // Queries the current context; only on the thread that owns it.
  static SystemInformation capture();
};

class RenderApiImpl final : public shared::IRenderApi {
public:
  // The registry must outlive this object.
  explicit RenderApiImpl(SettingsRegistry& registry);
  RenderApiImpl(const RenderApiImpl&) = delete;
  RenderApiImpl& operator=(const RenderApiImpl&) = delete;

  // Engine thread. Sets the status and the progress to 1 of 1.
  void setRenderStatus(std::uint8_t code);
  // Engine thread, with the context current: takes a new snapshot.
  void captureSystemInformation() { setSystemInformation(SystemInformation::capture()); }
  void setSystemInformation(SystemInformation information);

  // The "RenderVersion" and the last snapshot (before the first one: empty texts, limits -1,
  // video memory all ones, lists null). Lists without entries are JSON null.
  web::json::value getSystemInformation() const override;
  // The registry's version; a default record when it has none.
  shared::VersionInformation getVersionInformation() const override;
  std::uint8_t getRenderStatus() const override { return m_renderStatus.load(); }
  void getProcessingProgress(std::int32_t& current, std::int32_t& total) const override;
  void resetLiveId() override;
  quillo::data::Uuid getLiveId() const override;
  bool hasLiveId() const override;
  void setLiveId(const quillo::data::Uuid& id) override;
  void closeRenderer() override { m_closeRequested.store(true); }
  void clearCloseRequest() override { m_closeRequested.store(false); }
  bool isCloseRequested() const override { return m_closeRequested.load(); }
  // Throws SettingsRegistryError when RenderMode is not registered (a programming error).
  std::int32_t getRenderMode() const override;

private:
  SettingsRegistry& m_registry;
  std::atomic<bool> m_closeRequested{false};
  mutable std::mutex m_liveIdMutex;
  quillo::data::Uuid m_liveId = quillo::data::nilUuid();
  std::atomic<std::uint8_t> m_renderStatus{1};
  // Status and progress change together; a reader may see one before the other, which only
  // matters for the instant of the change.
  std::atomic<std::int32_t> m_processedItems{0};
  std::atomic<std::int32_t> m_totalItems{0};
  mutable std::mutex m_informationMutex;
  SystemInformation m_information;
};

}  // namespace pryden
