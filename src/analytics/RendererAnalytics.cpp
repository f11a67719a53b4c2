/*
 * Sends usage events through a transport that is created on first use, and only while the user's
 * permission holds. init stores the permission and version, logs in and then reports the hardware.
 * Other events pass through submitEvent, which stamps them with version data and writes them
 * directly or after a login. Transport answers arrive on its worker thread and call back into this
 * object, so the destructor has to stop the transport first. The folders, user id and transport
 * are set up once, under the storage mutex.
 */
#include "analytics/RendererAnalytics.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <system_error>

#include "analytics/AnalyticsJson.h"
#include "analytics/ConnectorPayload.h"
#include "analytics/FileTransport.h"
#include "analytics/HardwarePayload.h"
#include "analytics/HttpsTransport.h"
#include "analytics/RenderRequestPayload.h"
#include "analytics/detail/AnalyticsFiles.h"
#include "base/data/Folders.h"
#include "base/data/Hash.h"
#include "base/data/Uuid.h"
#include "logging/Log.h"

namespace kalvo::analytics::renderer {

namespace {

constexpr const char* eventNamespacePrefix = "custom.kalvo.analytics.";
// This file lies in the data folder above the title folders, so all titles and applications share
// one id; the hardware report lies in the application folder and is kept separately for each.
constexpr const char* pseudoUserIdFileName = "usr_pseudo_id.dat";
constexpr const char* hardwareReportFileName = "renderer_hw.dat";

// Title ids and application names become folder names: anything that could leave the folder is
// replaced.
std::string folderName(const std::string& text) {
  // The whole name is replaced, not just the offending characters: "a/b" becomes "unknown", so all
  // rejected names share one folder.
  if (text.empty() || text == "." || text == ".." || text.find_first_of("/\\") != std::string::npos ||
      text.find('\0') != std::string::npos) {
    return "unknown";
  }
  return text;
}

// A factory given in the options wins over a service endpoint, and with neither one the events go
// to a file transport.
TransportFactory defaultTransportFactory(const AnalyticsOptions& options) {
  if (options.transportFactory) {
    return options.transportFactory;
  }
  if (!options.serviceEndpoint.empty()) {
    // The endpoint is captured by value, so the factory does not depend on the options object
    // staying alive.
    return [endpoint = options.serviceEndpoint](const TransportSetup& setup) -> std::unique_ptr<IAnalyticsTransport> {
      HttpsTransportOptions https;
      https.endpoint = endpoint;
      https.titleId = setup.titleId;
      return std::make_unique<HttpsTransport>(std::move(https));
    };
  }
  return [](const TransportSetup& setup) -> std::unique_ptr<IAnalyticsTransport> {
    return std::make_unique<FileTransport>(
        setup.applicationFolder.empty() ? std::filesystem::path() : setup.applicationFolder / FileTransport::defaultFileName);
  };
}

// Used only to compare two texts within one run. The hash itself is not stored, so its algorithm
// may change without invalidating existing files.
std::uint64_t textHash(const std::string& text) {
  std::uint64_t hash = 0;
  quillo::data::hashCombine(hash, std::string_view(text));
  return hash;
}

}  // namespace

// Shared as an immutable object, so the login and write callbacks can hold the same event without
// copying its payload.
struct RendererAnalytics::PendingEvent {
  EventContents contents;
  Callback onSuccess;
  Callback onError;
};

Json::Value buildVersionPayload(const pryden::shared::VersionInformation& version) {
  Json::Value payload(Json::objectValue);
  payload["Id"] = version.application;
  payload["Major"] = version.major;
  payload["Minor"] = version.minor;
  payload["Patch"] = version.patch;
  payload["Build"] = version.build;
  payload["Suffix"] = version.suffix;
  payload["Channel"] = std::string(pryden::shared::releaseChannelLabel(version.releaseChannel));
  return payload;
}

bool isValidPseudoUserId(const std::string& text) {
  try {
    // The round trip accepts only the exact spelling that uuidToString produces; text that makes
    // the parser throw counts as invalid.
    return quillo::data::uuidToString(quillo::data::uuidFromString(text)) == text;
  } catch (const std::exception&) {
    return false;
  }
}

// The title is settled here because prepareStorage later uses it for both the folder name and the
// transport. An unset or empty variable keeps the production title, "0" turns analytics off, and a
// listed development title replaces the production one.
RendererAnalytics::RendererAnalytics(AnalyticsOptions options)
    : m_options(std::move(options)), m_titleId(m_options.productionTitleId) {
  const char* value = std::getenv(developmentTitleIdVariable);
  if (value == nullptr || *value == '\0') {
    return;
  }
  const std::string text(value);
  if (text == "0") {
    LOG(INFO) << "Disabled renderer analytics by env-var";
    m_enabled = false;
    return;
  }
  const auto& allowed = m_options.developmentTitleIds;
  if (std::find(allowed.begin(), allowed.end(), text) != allowed.end()) {
    m_titleId = text;
    return;
  }
  LOG(WARNING) << "KALVO_RENDERER_ANALYTICS_DEV_TITLE_ID was set to a non-whitelisted title-id (" << text << ")";
}

RendererAnalytics::~RendererAnalytics() {
  // Until storage is ready there is no transport to stop. Callbacks capture this object's raw
  // pointer, so shutdown has to finish before the members are destroyed.
  if (m_storageReady) {
    m_transport->shutdown();
  }
}

void RendererAnalytics::init(const AnalyticsHardwareInfo& hardware, const pryden::shared::VersionInformation& version,
                             AnalyticsPermission permission) {
  if (m_initialized) {
    return;
  }
  // Set before the permission test, so a second init is ignored even when the first found no
  // permission.
  m_initialized = true;
  // The version must be stored before the login below, since prepareStorage names the application
  // folder after it.
  m_versionInfo = version;
  m_permission = std::move(permission);
  m_hardwareInfo = hardware;
  if (isDisabled()) {
    return;
  }
  login([this] { sendHardwareEvent(); }, {});
}

bool RendererAnalytics::isDisabled() const {
  // The order matters: an empty permission function is never called. Before init it is still
  // empty, so events sent that early are dropped.
  return !m_enabled || !m_permission || !m_permission();
}

// The folder getters return copies under the lock, because the paths may be read on the worker
// thread. A path is empty when the folders are not set up.
std::filesystem::path RendererAnalytics::dataFolder() const {
  std::lock_guard lock(m_storageMutex);
  return m_dataFolder;
}

std::filesystem::path RendererAnalytics::titleFolder() const {
  std::lock_guard lock(m_storageMutex);
  return m_titleFolder;
}

std::filesystem::path RendererAnalytics::applicationFolder() const {
  std::lock_guard lock(m_storageMutex);
  return m_applicationFolder;
}

IAnalyticsTransport& RendererAnalytics::prepareStorage() {
  if (m_storageReady) {
    return *m_transport;
  }
  std::lock_guard lock(m_storageMutex);
  // Checked again under the lock, as another thread may have finished the setup while this one
  // waited.
  if (m_storageReady) {
    return *m_transport;
  }
  auto base = m_options.localAppDataFolder.empty() ? quillo::data::getSystemFolder(8) : m_options.localAppDataFolder;
  if (!base.empty()) {
    const auto title = std::filesystem::path("pf_data") / folderName(m_titleId);
    const auto below = title / folderName(m_versionInfo.application);
    // The paths are stored only when the folders could be ensured, so an empty path tells later
    // code that nothing can be kept on disk.
    if (detail::ensurePrivateFolders(base / "KALVO", below)) {
      m_dataFolder = base / "KALVO" / "pf_data";
      m_titleFolder = base / "KALVO" / title;
      m_applicationFolder = base / "KALVO" / below;
    }
  }
  // The nil UUID stands when there is no folder to keep a random id in.
  m_pseudoUserId = quillo::data::uuidToString(quillo::data::nilUuid());
  if (!m_dataFolder.empty()) {
    m_pseudoUserId = detail::readOrCreateFile(
        m_dataFolder / pseudoUserIdFileName,
        [] { return quillo::data::uuidToString(quillo::data::randomUuid()); }, isValidPseudoUserId);
  }
  // The transport comes after the folders because its setup carries the application folder. The
  // ready flag must follow last, since the unlocked check at the top hands out the transport as
  // soon as it is true.
  m_transport = defaultTransportFactory(m_options)(TransportSetup{m_titleId, m_applicationFolder});
  m_storageReady = true;
  return *m_transport;
}

// Either callback may be empty. They run on the transport's worker thread, and without permission
// neither of them runs.
void RendererAnalytics::login(Callback continuation, Callback onFailure) {
  if (isDisabled()) {
    return;
  }
  auto& transport = prepareStorage();
  transport.loginWithCustomId(m_pseudoUserId, [this, continuation = std::move(continuation),
                                               onFailure = std::move(onFailure)](const std::optional<TransportError>& error) {
    if (!error) {
      if (continuation) {
        continuation();
      }
      m_loggedIn = true;
      return;
    }
    if (onFailure) {
      onFailure();
    }
    logError("Login", *error);
  });
}

void RendererAnalytics::submitEvent(std::uint32_t eventVersion, EventContents contents, Callback onSuccess,
                                    Callback onError) {
  if (isDisabled()) {
    return;
  }
  // The stamps must go in before the event is wrapped as const below.
  contents.payload["EventVersion"] = Json::UInt(eventVersion);
  contents.payload["RendererVersion"] = buildVersionPayload(m_versionInfo);
  auto pending = std::make_shared<const PendingEvent>(
      PendingEvent{std::move(contents), std::move(onSuccess), std::move(onError)});
  if (m_loggedIn) {
    writeEvent(pending);
    return;
  }
  // If this login fails, the error is logged and the event is dropped; its onError is not run.
  login([this, pending] { writeEvent(pending); }, {});
}

void RendererAnalytics::writeEvent(const std::shared_ptr<const PendingEvent>& event) {
  // Capturing the event keeps its contents and callbacks alive until the answer arrives.
  prepareStorage().writeTelemetryEvent(event->contents, [this, event](const std::optional<TransportError>& error) {
    if (!error) {
      if (event->onSuccess) {
        event->onSuccess();
      }
      return;
    }
    logError("SendEvents", *error);
    if (event->onError) {
      event->onError();
    }
  });
}

void RendererAnalytics::logError(std::string_view context, const TransportError& error) const {
  LOG(WARNING) << "RendererAnalytics " << context << " Error: " << error.reportText();
  LOG(WARNING) << toCompactJson(error.toJson());
}

EventContents RendererAnalytics::makeEvent(std::string name, std::string_view namespaceWord, Json::Value payload) {
  EventContents event;
  event.name = std::move(name);
  event.eventNamespace = std::string(eventNamespacePrefix) + std::string(namespaceWord);
  // Taken when the event is created, in whole seconds since the epoch, so waiting for a login does
  // not shift it.
  event.originalTimestamp =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  event.payload = std::move(payload);
  return event;
}

// Sends the hardware only when it differs from the report stored after the last successful send.
// Without a folder there is nothing to compare with, so it is sent after each init that logs in.
void RendererAnalytics::sendHardwareEvent() {
  if (isDisabled()) {
    return;
  }
  const auto report = toCompactJson(buildHardwarePayload(m_hardwareInfo));
  const auto folder = applicationFolder();
  const auto file = folder.empty() ? std::filesystem::path() : folder / hardwareReportFileName;
  if (!file.empty()) {
    if (const auto stored = detail::readTextFile(file); stored && textHash(*stored) == textHash(report)) {
      return;
    }
  }
  // With no stored report the next start finds no match and sends again, which is why a failed
  // send or a failed store ends here.
  auto removeReport = [file] {
    std::error_code ignored;
    if (!file.empty()) {
      std::filesystem::remove(file, ignored);
    }
  };
  submitEvent(
      1, makeEvent("kalvo_renderer_hardware", "hardware", buildHardwarePayload(m_hardwareInfo)),
      [file, report, removeReport] {
        // Stored only once the service has accepted the event; storing it earlier would suppress
        // the retry after a failed send.
        if (!file.empty() && !detail::writeTextFile(file, report)) {
          removeReport();
        }
      },
      removeReport);
}

void RendererAnalytics::sendRenderRequestEvent(const RenderRequestInfo& request,
                                               const pryden::shared::RenderSettings& settings, const CameraInfo& camera,
                                               const SceneStatistics& scene,
                                               const std::vector<MaterialChannelCount>& materials) {
  // submitEvent checks the permission too; asking here first avoids building the large payload for
  // nothing.
  if (isDisabled()) {
    return;
  }
  submitEvent(1,
              makeEvent("kalvo_render_request", "renderer",
                        buildRenderRequestPayload(request, settings, camera, scene, materials)),
              {}, {});
}

// Relies on submitEvent for the permission check, so the payload is built even when the event is
// then dropped.
void RendererAnalytics::sendConnectorEvent(const SourceToolInfo& sourceTool, const ConnectorEvent& event) {
  submitEvent(1, makeEvent("kvcon_c4d_" + event.name, "c4d", buildConnectorPayload(sourceTool, event.attributes)), {},
              {});
}

}  // namespace kalvo::analytics::renderer
