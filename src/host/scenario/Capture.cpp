/*
 * Turns what the host recorded during a run into one JSON text. captureText fetches the records
 * from the static logs and registries and from the documents passed in, and listOf applies one
 * small converter to each record of a list. The converters write a discriminating key such as
 * "kind" or "call" and then, where a record's fields depend on it, only those that belong to it.
 * Layouts and menus are trees, so their converters call themselves. Nothing is changed in the
 * records here, and the result is returned as a string rather than written to a file.
 */
#include "host/scenario/Capture.h"

#include <algorithm>

#include <cpprest/json.h>

#include "host/MessageIds.h"
#include "host/draw/BaseDraw.h"
#include "host/gui/DialogRegistry.h"
#include "host/gui/MenuResources.h"
#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseObject.h"
#include "host/plugins/CommandRunner.h"
#include "host/plugins/MessageLog.h"
#include "host/plugins/Registration.h"
#include "host/scenario/detail/FormReader.h"
#include "host/scenario/detail/JsonText.h"
#include "host/services/BaseFile.h"
#include "host/services/Console.h"
#include "host/services/HostInteractions.h"
#include "host/services/LoggerRegistry.h"
#include "host/threads/HostEvents.h"

namespace kvhost {
namespace {

using web::json::value;
using detail::orderedObject;

// Strings enter the JSON as UTF-8; the name is also passed directly to listOf as a converter.
value text(const String& s) { return value::string(s.utf8()); }

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// new kind; until it is added here, it is written as "plugin".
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

// Gives a null pointer for an id without a name, and the caller then leaves the "name" key out
// while still writing the number.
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

// Starts from an array value, so an empty sequence is written as [] and not as null. Assigning at
// the index one past the end makes the JSON array grow, and the order of the items is kept.
template <typename Items, typename Make>
value listOf(const Items& items, Make make) {
  value list = value::array();
  std::size_t n = 0;
  for (const auto& item : items) {
    list[n++] = make(item);
  }
  return list;
}

// Each field is written whatever its value. Registrations that were not accepted are not filtered
// out here; "accepted" tells them apart.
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

// The same members mean different things by kind: `target` is written as a plug-in for a core
// message and as a node type for a node message. The answer is common to all kinds.
value messageValue(const HostMessage& m) {
  value out = orderedObject();
  switch (m.kind) {
    case HostMessage::Kind::Entry:
      out["kind"] = value::string("entry");
      out["action"] = value::number(m.action);
      // Only this action carries a message id; for other entry actions the id is not written.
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
      // This id is compared first, so its name does not depend on hostMessageName.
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

// `value` holds flags for a change or a redraw but the id for a special event; a user interface
// event has nothing beyond its kind.
value eventValue(const HostEvent& e) {
  value out = orderedObject();
  switch (e.kind) {
    case HostEvent::Kind::Change:
      out["kind"] = value::string("change");
      out["flags"] = value::number(e.value);
      break;
    case HostEvent::Kind::UserInterface: out["kind"] = value::string("userInterface"); break;
    case HostEvent::Kind::DrawViews:
      out["kind"] = value::string("drawViews");
      out["flags"] = value::number(e.value);
      break;
    case HostEvent::Kind::Special:
      out["kind"] = value::string("special");
      out["id"] = value::number(e.value);
      // The cast makes the parameters unsigned, so a negative one would appear as its 64-bit two's
      // complement: -1 becomes 18446744073709551615.
      out["p1"] = value::number(static_cast<uint64_t>(e.p1));
      out["p2"] = value::number(static_cast<uint64_t>(e.p2));
      break;
  }
  return out;
}

value undoValue(const UndoRecord& r) {
  // Indexed by the enumerator's number, so the names must stay in the order of UndoRecord::Call,
  // with one for each enumerator. The other name tables in these converters depend on their
  // enumerations in the same way.
  static const char* calls[] = {"start", "add", "end", "undo"};
  value out = orderedObject();
  out["call"] = value::string(calls[static_cast<int>(r.call)]);
  // Only an added step refers to a node; start, end and undo are written as the bare call.
  if (r.call == UndoRecord::Call::Add) {
    out["type"] = value::number(r.type);
    out["nodeType"] = value::number(r.nodeType);
    out["node"] = text(r.nodeName);
  }
  return out;
}

value valuesValue(const ElementValues& values) {
  value out = orderedObject();
  out["text"] = text(values.text);
  out["enabled"] = value::boolean(values.enabled);
  // The key is left out when no colours are held, so its absence stands for an empty set.
  if (!values.colors.empty()) {
    out["colors"] = listOf(values.colors, [](const auto& entry) {
      value color = orderedObject();
      color["id"] = value::number(entry.first);
      color["color"] = detail::writeVector(entry.second);
      return color;
    });
  }
  return out;
}

// Converts an element and, for a group, everything below it. `values` is the flat map of the whole
// dialog, handed down unchanged, and each element finds its own entry by id.
value elementValue(const LayoutElement& e, const std::map<Int32, ElementValues>& values) {
  static const char* kinds[] = {"group", "text", "button", "editText", "multiLineText", "userArea", "custom"};
  value out = orderedObject();
  out["kind"] = value::string(kinds[static_cast<int>(e.kind)]);
  out["id"] = value::number(e.id);
  out["flags"] = value::number(e.flags);
  out["width"] = value::number(e.width);
  out["height"] = value::number(e.height);
  // An element without text gets no "text" key instead of an empty one.
  if (e.text.IsPopulated()) {
    out["text"] = text(e.text);
  }
  switch (e.kind) {
    case DialogElementKind::Group:
      out["columns"] = value::number(e.columns);
      out["rows"] = value::number(e.rows);
      out["groupFlags"] = value::number(e.groupFlags);
      out["borderSpace"] = listOf(e.borderSpace, [](Int32 space) { return value::number(space); });
      out["children"] = listOf(e.children, [&](const LayoutElement& child) { return elementValue(child, values); });
      break;
    case DialogElementKind::MultiLineText: out["style"] = value::number(e.style); break;
    case DialogElementKind::UserArea:
      out["userAreaFlags"] = value::number(e.userAreaFlags);
      out["initialised"] = value::boolean(e.userAreaInitialised);
      if (e.hasMinimumSize) {
        // Written as a pair, width first; the key is missing when the area gave no minimum size.
        out["minimumSize"] = listOf(std::vector<Int32>{e.minimumWidth, e.minimumHeight},
                                    [](Int32 size) { return value::number(size); });
      }
      break;
    case DialogElementKind::CustomGui:
      out["customType"] = value::number(e.customType);
      // The callback turns a link inside the settings into null, so its target does not appear in
      // the capture.
      out["settings"] = detail::writeContainer(e.settings, [](const BaseLink&) { return value::null(); });
      break;
    // The remaining kinds have only the common fields written above.
    default: break;
  }
  // Groups are left out even if the map holds their id. Because the lookup is by id alone, two
  // elements sharing an id show the same value, and one without an entry gets no "value" key.
  if (e.kind != DialogElementKind::Group) {
    if (const auto found = values.find(e.id); found != values.end()) {
      out["value"] = valuesValue(found->second);
    }
  }
  return out;
}

value dialogCallValue(const DialogCall& call) {
  static const char* kinds[] = {"open", "reopen", "restore", "close"};
  value out = orderedObject();
  out["call"] = value::string(kinds[static_cast<int>(call.kind)]);
  out["type"] = value::number(call.placement.type);
  out["pluginId"] = value::number(call.placement.pluginId);
  out["subId"] = value::number(call.placement.subId);
  out["x"] = value::number(call.placement.x);
  out["y"] = value::number(call.placement.y);
  out["width"] = value::number(call.placement.width);
  out["height"] = value::number(call.placement.height);
  out["answer"] = value::boolean(call.answer);
  // The layout and values are written for these two calls only; a reopen or close entry has just
  // the placement and the answer.
  if (call.kind == DialogCall::Kind::Open || call.kind == DialogCall::Kind::Restore) {
    out["title"] = text(call.layout.title);
    out["layout"] = elementValue(call.layout.root, call.values);
  }
  return out;
}

value interactionValue(const HostInteraction& i) {
  static const char* kinds[] = {"messageDialog", "webBrowser",  "clipboard", "fileSelection",
                                "messageBox",    "statusText", "statusBar", "statusClear"};
  value out = orderedObject();
  out["kind"] = value::string(kinds[static_cast<int>(i.kind)]);
  out["text"] = text(i.text);
  // Kinds not named in this chain are fully described by "kind" and "text".
  if (i.kind == HostInteraction::Kind::FileSelection) {
    out["type"] = value::number(i.type);
    out["mode"] = value::number(i.mode);
    out["forcedSuffix"] = text(i.forcedSuffix);
    // Null stands for a selection that ended without a file, which differs from an empty path.
    out["chosen"] = i.chosen ? text(i.chosen->GetString()) : value::null();
  } else if (i.kind == HostInteraction::Kind::MessageBox) {
    out["title"] = text(i.title);
    out["style"] = value::number(i.style);
  } else if (i.kind == HostInteraction::Kind::StatusBar) {
    out["percent"] = value::number(i.percent);
  }
  return out;
}

// Covers openings that failed too, with "opened" false. Of the data written only the byte count is
// given, not the contents.
value fileValue(const FileOpening& f) {
  value out = orderedObject();
  out["path"] = text(f.path.GetString());
  out["mode"] = value::number(f.mode);
  out["errorDialog"] = value::number(f.errorDialog);
  out["byteOrder"] = value::number(f.byteOrder);
  out["type"] = value::number(f.type);
  out["creator"] = value::number(f.creator);
  out["opened"] = value::boolean(f.opened);
  out["bytesWritten"] = value::number(f.bytesWritten);
  return out;
}

// Walks the container by index rather than by id, so entries that repeat an id are all kept, in
// menu order. The entry's id becomes "kind".
value menuEntries(const BaseContainer& menu) {
  value list = value::array();
  for (Int i = 0; i < menu.GetEntryCount(); ++i) {
    value entry = orderedObject();
    entry["kind"] = value::number(menu.GetIndexId(i));
    if (const GeData* data = menu.GetIndexData(i)) {
      // A sub-container is a submenu and is converted by the same function. Data that is neither a
      // container nor a string leaves the entry with its "kind" alone.
      if (const BaseContainer* sub = data->GetContainer()) {
        entry["entries"] = menuEntries(*sub);
      } else if (data->GetType() == kDataString) {
        entry["text"] = text(data->GetString());
      }
    }
    list[static_cast<std::size_t>(i)] = entry;
  }
  return list;
}

// `value` is reused between the kinds: it is the drawing state, the flags of a line, the style of
// a handle or the alpha mode of a texture, and is written under the matching key.
value drawCallValue(const ViewDrawCall& call) {
  static const char* kinds[] = {"matrix", "screenSpace", "drawingState", "pen", "line", "handle", "hudText", "texture"};
  value out = orderedObject();
  out["call"] = value::string(kinds[static_cast<int>(call.kind)]);
  // A lambda, so the points are converted only for the kinds that write them as a list.
  const auto points = [&] { return listOf(call.points, detail::writeVector); };
  switch (call.kind) {
    case ViewDrawCall::Kind::Matrix:
      // Null when the matrix was set without an object.
      out["object"] = call.object ? text(call.object->GetName()) : value::null();
      out["matrix"] = detail::writeMatrix(call.matrix);
      break;
    case ViewDrawCall::Kind::ScreenSpace: break;
    case ViewDrawCall::Kind::DrawingState: out["value"] = value::number(call.value); break;
    case ViewDrawCall::Kind::Pen: out["color"] = detail::writeVector(call.color); break;
    case ViewDrawCall::Kind::Line:
      out["points"] = points();
      out["flags"] = value::number(call.value);
      break;
    case ViewDrawCall::Kind::Handle:
      // A handle's position is its first point, so its record must hold at least one; further
      // points would not be written.
      out["position"] = detail::writeVector(call.points.at(0));
      out["style"] = value::number(call.value);
      out["viewColor"] = value::number(call.viewColor);
      out["flags"] = value::number(call.flags);
      break;
    case ViewDrawCall::Kind::HudText:
      out["x"] = value::number(call.x);
      out["y"] = value::number(call.y);
      out["text"] = text(call.text);
      break;
    case ViewDrawCall::Kind::Texture:
      out["points"] = points();
      out["uvw"] = listOf(call.uvw, detail::writeVector);
      out["hasColors"] = value::boolean(call.hasColors);
      out["hasNormals"] = value::boolean(call.hasNormals);
      out["alphaMode"] = value::number(call.value);
      out["flags"] = value::number(call.flags);
      out["bitmapSize"] = listOf(std::vector<Int32>{call.bitmapWidth, call.bitmapHeight},
                                 [](Int32 size) { return value::number(size); });
      break;
  }
  return out;
}

// The document's views, each once (one view may fill both slots), with what was drawn into them.
value viewsValue(const BaseDocument& document) {
  // The active view comes first and a null slot is skipped. The search is linear, which is enough
  // for two candidates.
  std::vector<const BaseDraw*> views;
  for (const BaseDraw* view : {document.GetActiveBaseDraw(), document.GetRenderBaseDraw()}) {
    if (view && std::find(views.begin(), views.end(), view) == views.end()) {
      views.push_back(view);
    }
  }
  return listOf(views, [&](const BaseDraw* view) {
    value out = orderedObject();
    // Both slots are compared again here, so a view that fills the two has "active" and "render"
    // both true.
    out["active"] = value::boolean(view == document.GetActiveBaseDraw());
    out["render"] = value::boolean(view == document.GetRenderBaseDraw());
    out["draws"] = listOf(view->drawCalls(), drawCallValue);
    return out;
  });
}

}  // namespace

// Builds the whole capture. The pointers in `documents` are dereferenced without a check, so none
// may be null, and the documents must live until the call returns.
std::string captureText(const std::vector<const BaseDocument*>& documents, const std::vector<std::string>& hostLog) {
  value root = orderedObject();
  root["format"] = value::string("kvhost-capture");
  root["version"] = value::number(1);
  root["console"] = listOf(Console::lines(), text);
  // Each entry pairs a logger's id with the logger; its types are listed inside it, while what was
  // written to it goes to "loggerWrites" under the logger's id.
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
    // Tests whether a sub-id was given, not its value, so a sub-id of 0 is still written.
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
    out["views"] = viewsValue(*document);
    return out;
  });
  root["dialogs"] = listOf(DialogRegistry::calls(), dialogCallValue);
  root["interactions"] = listOf(HostInteractions::records(), interactionValue);
  root["files"] = listOf(BaseFile::openings(), fileValue);
  // Only the names come from the record; each menu is read anew at this point, so the entries show
  // what reading gives at the time of the capture.
  root["menus"] = listOf(MenuResources::handedOut(), [](const String& name) {
    value out = orderedObject();
    out["name"] = text(name);
    const auto menu = MenuResources::read(name);
    // A menu that cannot be read keeps its name and gets an empty list.
    out["entries"] = menu ? menuEntries(*menu) : value::array();
    return out;
  });
  // Unlike the lists above, which appear even when empty, this key exists only when there are log
  // lines.
  if (!hostLog.empty()) {
    root["log"] = listOf(hostLog, [](const std::string& line) { return value::string(line); });
  }
  return detail::jsonText(root);
}

}  // namespace kvhost
