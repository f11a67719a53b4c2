#pragma once

// Deployment configuration of the analytics client. The service ids are never built into the
// program: they come from the application's settings, and the development override from the
// environment. Until the settings registry is available the application fills this struct from
// its settings files itself (suggested keys in the comments).

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analytics/IAnalyticsTransport.h"

namespace kalvo::analytics {

// Switches analytics off with "0"; an allow-listed development title id replaces the production
// one; any other value is logged and ignored.
inline constexpr const char* developmentTitleIdVariable = "KALVO_RENDERER_ANALYTICS_DEV_TITLE_ID";

// What a transport is made for, once the user has agreed and the folders exist.
struct TransportSetup {
  std::string titleId;
  std::filesystem::path applicationFolder;  // empty when there is no private data folder
};

using TransportFactory = std::function<std::unique_ptr<IAnalyticsTransport>(const TransportSetup& setup)>;

struct AnalyticsOptions {
  std::string productionTitleId;                 // "AnalyticsTitleId"
  std::vector<std::string> developmentTitleIds;  // "AnalyticsDevelopmentTitleIds"; empty in releases
  // "AnalyticsEndpoint": the service's https address. Empty: events are kept in a user-only file
  // in the application folder (FileTransport).
  std::string serviceEndpoint;
  // Empty: the user's local application-data folder.
  std::filesystem::path localAppDataFolder;
  // Replaces the choice above (tests).
  TransportFactory transportFactory;
};

}  // namespace kalvo::analytics
