#pragma once

#include <string>
#include <vector>

namespace kvhost {

class BaseDocument;

// What the host captured, as the test host writes it (JSON):
//   {"format": "kvhost-capture", "version": 1,
//    "console": [<line>...],
//    "loggers": [{"id", "name", "types": [{"type", "audience"}...]}...]   registered host loggers,
//    "loggerWrites": [{"logger", "audience", "text", "flags"}...],
//    "events": [{"kind": "change", "flags"} | {"kind": "userInterface"} |
//               {"kind": "special", "id", "p1", "p2"}...]                   in the order they came,
//    "registrations": [{"kind", "id", "name", "help", "flags", "icon", "description", "diskLevel",
//                       "priority", "sortId", "parentId", "accepted"}...],
//    "commands": [{"id", "subId" (when given), "outcome": "executed" | "hostCommand" | "unknown",
//                  "answer"}...],
//    "messages": [{"kind": "entry", "action", "message" and "name" (action 6), "answer"} |
//                 {"kind": "core", "id", "name" (when the host's table names it; 'CMci' is
//                  "callCommand"), "plugin", "answer"} |
//                 {"kind": "node", "id", "name", "nodeType", "node", "answer"}...],
//    "documents": [{"name", "undo": [{"call": "start" | "add" | "end" | "undo", "type", "nodeType",
//                                      "node"}...]}...],
//    "log": [<line>...]  what the host logged, when the caller kept it}
// Texts are UTF-8; "kind" names of registrations: "command", "messagePlugin", "sceneHook", "tag",
// "material", "videoPost", "object", "preferencePage". The plug-in messages are named
// "handshake", "resources", "commandLine", "endActivity" and "buildMenus".
std::string captureText(const std::vector<const BaseDocument*>& documents, const std::vector<std::string>& hostLog = {});

}  // namespace kvhost
