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
//                                      "node"}...],
//                  "views": [{"active", "render" (the slots it fills: one view may fill both),
//                             "draws": [{"call": "matrix", "object" (null: none), "matrix"} |
//                                       {"call": "screenSpace"} | {"call": "drawingState", "value"} |
//                                       {"call": "pen", "color"} | {"call": "line", "points", "flags"} |
//                                       {"call": "handle", "position", "style", "viewColor", "flags"} |
//                                       {"call": "hudText", "x", "y", "text"} |
//                                       {"call": "texture", "points", "uvw", "hasColors", "hasNormals",
//                                        "alphaMode", "flags", "bitmapSize" [w, h]}...]}...]}...],
//    "dialogs": [{"call": "open" | "reopen" | "restore" | "close", "type", "pluginId", "subId", "x", "y",
//                 "width", "height", "answer", and for an open or restore "title" and "layout": the
//                 dialog's own group as an element}...]; an element is {"kind": "group" | "text" |
//                 "button" | "editText" | "multiLineText" | "userArea" | "custom", "id", "flags",
//                 "width", "height", "text" (when it has one), groups "columns", "rows", "groupFlags",
//                 "borderSpace" [l, t, r, b], "children"; multi-line texts "style"; user areas
//                 "userAreaFlags", "initialised", "minimumSize" [w, h] (when it gave one); custom
//                 elements "customType", "settings" (the document file's container form); every
//                 element but a group "value": {"text", "enabled", "colors": [{"id", "color"}]}},
//    "interactions": [{"kind": "messageDialog" | "webBrowser" | "clipboard" | "fileSelection" |
//                      "messageBox" | "statusText" | "statusBar" | "statusClear", "text",
//                      and for a file selection "type", "mode", "forcedSuffix", "chosen" (null: a
//                      cancel); a message box "title", "style"; a status bar "percent"}...],
//    "files": [{"path", "mode", "errorDialog", "byteOrder", "type", "creator", "opened",
//               "bytesWritten"}...]   every Open of the host's file object,
//    "menus": [{"name", "entries": [{"kind", "text" | "entries"}...]}...]   the menus handed out, as
//                                                                           they are now,
//    "log": [<line>...]  what the host logged, when the caller kept it}
// Texts are UTF-8; "kind" names of registrations: "command", "messagePlugin", "sceneHook", "tag",
// "material", "videoPost", "object", "preferencePage". The plug-in messages are named
// "handshake", "resources", "commandLine", "endActivity" and "buildMenus".
std::string captureText(const std::vector<const BaseDocument*>& documents, const std::vector<std::string>& hostLog = {});

}  // namespace kvhost
