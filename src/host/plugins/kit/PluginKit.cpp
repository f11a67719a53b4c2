/*
 * Turns the host's entry actions into calls of the module's start, message and end handlers. An
 * accepted initialise raises a count and an end lowers it; start and message do nothing while it
 * is 0. Exceptions from the handlers are printed and turned into a plain answer, so they don't
 * cross into the host.
 */
#include "host/plugins/kit/PluginKit.h"

#include <cstdint>
#include <exception>

#include "host/MessageIds.h"
#include "host/plugins/kit/PluginResourceAccess.h"
#include "host/services/Console.h"

namespace kvhost::kit {
namespace {

void reportThrow(const char* handler, const char* what) {
  GePrint(String("[Kit] ") + String(handler) + String(" threw: ") + String(what));
}

}  // namespace

Int32 PluginKit::dispatch(Int32 action, void* p1, void* p2, void* p3) {
  switch (action) {
    case kEntryInitialise: {
      // Only the first initialise checks and keeps the host record; later ones just raise the
      // count and ignore p3.
      if (m_count == 0) {
        const auto* host = static_cast<const HostInterface*>(p3);
        if (host == nullptr || host->version < m_sdkVersion) {
          return kEntryRefused;
        }
        m_host = host;
      }
      ++m_count;
      return 1;
    }
    case kEntryStart: {
      if (m_count == 0 || m_handlers.start == nullptr) {
        return 0;
      }
      try {
        return m_handlers.start() ? 1 : 0;
      } catch (const std::exception& e) {
        reportThrow("PluginStart", e.what());
      } catch (...) {
        reportThrow("PluginStart", "an exception");
      }
      return 0;
    }
    case kEntryEnd: {
      if (m_count == 0) {
        return 1;
      }
      // After two initialises the first end goes from 2 to 1 and does nothing more; the second
      // reaches 0 and runs the handler.
      if (--m_count == 0) {
        try {
          if (m_handlers.end != nullptr) {
            m_handlers.end();
          }
        } catch (const std::exception& e) {
          reportThrow("PluginEnd", e.what());
        } catch (...) {
          reportThrow("PluginEnd", "an exception");
        }
        // Follows the handler, which may still use the resources and the host record, and runs
        // even if it threw.
        ReleasePluginResources();
        m_host = nullptr;
      }
      return 1;
    }
    case kEntryQuery:
      return kEntryQueryAnswer;
    case kEntryMessage: {
      if (m_count == 0 || m_handlers.message == nullptr) {
        return kEntryUnknown;
      }
      // The id is the pointer's value itself, not something it points to.
      const auto id = static_cast<Int32>(reinterpret_cast<std::intptr_t>(p1));
      try {
        return m_handlers.message(id, p2) ? 1 : kEntryUnknown;
      } catch (const std::exception& e) {
        reportThrow("PluginMessage", e.what());
      } catch (...) {
        reportThrow("PluginMessage", "an exception");
      }
      return kEntryUnknown;
    }
    default:
      return kEntryUnknown;
  }
}

}  // namespace kvhost::kit
