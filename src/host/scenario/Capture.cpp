#include "host/scenario/Capture.h"

#include <cpprest/json.h>

#include "host/MessageIds.h"
#include "host/nodes/BaseDocument.h"
#include "host/plugins/CommandRunner.h"
#include "host/plugins/MessageLog.h"
#include "host/plugins/Registration.h"
#include "host/scenario/detail/JsonText.h"
#include "host/services/Console.h"
#include "host/services/LoggerRegistry.h"
#include "host/threads/HostEvents.h"

namespace kvhost {
namespace {

using web::json::value;
using detail::orderedObject;

value text(const String& s) { return value::string(s.utf8()); }

const char* registrationKind(PluginKind kind) {
  switch (kind) {
    case PluginKind::Command: return "command";
    case PluginKind::MessagePlugin: return "messagePlugin";
    case PluginKind::SceneHook: return "sceneHook";
    case PluginKind::Tag: return "tag";
    case PluginKind::Material: return "material";
    case PluginKind::VideoPost: return "videoPost";
    case PluginKind::Object: return "object";
    case PluginKind::PreferencePage: return "preferencePage";
  }
  return "plugin";
}

const char* pluginMessageName(Int32 id) {
  switch (id) {
    case kPluginMessageHandshake: return "handshake";
    case kPluginMessageResources: return "resources";
    case kPluginMessageCommandLine: return "commandLine";
    case kPluginMessageEndActivity: return "endActivity";
    case kPluginMessageBuildMenus: return "buildMenus";
  }
  return nullptr;
}

template <typename Items, typename Make>
value listOf(const Items& items, Make make) {
  value list = value::array();
  std::size_t n = 0;
  for (const auto& item : items) {
    list[n++] = make(item);
  }
  return list;
}

value registrationValue(const PluginRegistration& r) {
  value out = orderedObject();
  out["kind"] = value::string(registrationKind(r.kind));
  out["id"] = value::number(r.id);
  out["name"] = text(r.name);
  out["help"] = text(r.help);
  out["flags"] = value::number(r.flags);
  out["icon"] = text(r.icon);
  out["description"] = text(r.description);
  out["diskLevel"] = value::number(r.diskLevel);
  out["priority"] = value::number(r.priority);
  out["sortId"] = value::number(r.sortId);
  out["parentId"] = value::number(r.parentId);
  out["accepted"] = value::boolean(r.accepted);
  return out;
}

value messageValue(const HostMessage& m) {
  value out = orderedObject();
  switch (m.kind) {
    case HostMessage::Kind::Entry:
      out["kind"] = value::string("entry");
      out["action"] = value::number(m.action);
      if (m.action == kEntryMessage) {
        out["message"] = value::number(m.id);
        if (const char* name = pluginMessageName(m.id)) {
          out["name"] = value::string(name);
        }
      }
      break;
    case HostMessage::Kind::Core:
      out["kind"] = value::string("core");
      out["id"] = value::number(m.id);
      if (m.id == kCoreMessageCallCommand) {
        out["name"] = value::string("callCommand");
      } else if (const char* name = hostMessageName(m.id)) {
        out["name"] = value::string(name);
      }
      out["plugin"] = value::number(m.target);
      break;
    case HostMessage::Kind::Node:
      out["kind"] = value::string("node");
      out["id"] = value::number(m.id);
      if (const char* name = hostMessageName(m.id)) {
        out["name"] = value::string(name);
      }
      out["nodeType"] = value::number(m.target);
      out["node"] = text(m.targetName);
      break;
  }
  out["answer"] = value::number(m.answer);
  return out;
}

value eventValue(const HostEvent& e) {
  value out = orderedObject();
  switch (e.kind) {
    case HostEvent::Kind::Change:
      out["kind"] = value::string("change");
      out["flags"] = value::number(e.value);
      break;
    case HostEvent::Kind::UserInterface: out["kind"] = value::string("userInterface"); break;
    case HostEvent::Kind::Special:
      out["kind"] = value::string("special");
      out["id"] = value::number(e.value);
      out["p1"] = value::number(static_cast<uint64_t>(e.p1));
      out["p2"] = value::number(static_cast<uint64_t>(e.p2));
      break;
  }
  return out;
}

value undoValue(const UndoRecord& r) {
  static const char* calls[] = {"start", "add", "end", "undo"};
  value out = orderedObject();
  out["call"] = value::string(calls[static_cast<int>(r.call)]);
  if (r.call == UndoRecord::Call::Add) {
    out["type"] = value::number(r.type);
    out["nodeType"] = value::number(r.nodeType);
    out["node"] = text(r.nodeName);
  }
  return out;
}

}  // namespace

std::string captureText(const std::vector<const BaseDocument*>& documents, const std::vector<std::string>& hostLog) {
  value root = orderedObject();
  root["format"] = value::string("kvhost-capture");
  root["version"] = value::number(1);
  root["console"] = listOf(Console::lines(), text);
  root["loggers"] = listOf(LoggerRegistry::registered(), [](const auto& entry) {
    value out = orderedObject();
    out["id"] = text(entry.first);
    out["name"] = text(entry.second->GetName());
    out["types"] = listOf(entry.second->types(), [](const HostLogger::TypeEntry& type) {
      value t = orderedObject();
      t["type"] = text(type.type);
      t["audience"] = value::number(type.audience);
      return t;
    });
    return out;
  });
  root["loggerWrites"] = listOf(LoggerRegistry::writes(), [](const LoggerWrite& w) {
    value out = orderedObject();
    out["logger"] = text(w.logger);
    out["audience"] = value::number(w.audience);
    out["text"] = text(w.text);
    out["flags"] = value::number(w.flags);
    return out;
  });
  root["events"] = listOf(HostEvents::events(), eventValue);
  root["registrations"] = listOf(PluginRegistry::registrations(), registrationValue);
  root["commands"] = listOf(CommandRunner::runs(), [](const CommandRun& run) {
    static const char* outcomes[] = {"executed", "hostCommand", "unknown"};
    value out = orderedObject();
    out["id"] = value::number(run.id);
    if (run.subId) {
      out["subId"] = value::number(*run.subId);
    }
    out["outcome"] = value::string(outcomes[static_cast<int>(run.outcome)]);
    out["answer"] = value::boolean(run.answer);
    return out;
  });
  root["messages"] = listOf(MessageLog::messages(), messageValue);
  root["documents"] = listOf(documents, [](const BaseDocument* document) {
    value out = orderedObject();
    out["name"] = text(document->GetDocumentName().GetString());
    out["undo"] = listOf(document->undoLog().records(), undoValue);
    return out;
  });
  if (!hostLog.empty()) {
    root["log"] = listOf(hostLog, [](const std::string& line) { return value::string(line); });
  }
  return detail::jsonText(root);
}

}  // namespace kvhost
