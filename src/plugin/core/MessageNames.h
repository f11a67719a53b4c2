#pragma once

#include <span>
#include <vector>

#include "host/plugins/kit/PluginKit.h"
#include "host/values/String.h"

// Names of host messages for log lines: the identifier under which the host SDK of the build
// defines a message id. Pure functions over constant tables; any thread.
namespace pryden {

struct MessageNameRow {
  kvhost::Int32 id;
  const char* name;
};

// The message-name table of the build for host release `release`, ascending by id: the 174 rows of
// releases 20 to 23, the classic releases' three shader-conversion rows for 16 to 19, and without
// the rows the SDKs of 17 and 16 do not define. Every row's id is its name's value in that SDK.
std::span<const MessageNameRow> messageNameTable(kvhost::Int32 release = kvhost::kit::kRelease);

// The row's name of the id; "MSG_DESCRIPTION_CHECKUPDATE" with data adds "(drawflags=<flag>)",
// "MSG_DOCUMENTINFO" with data "(type=<type>)" ("unknown" for a value without a name); an id
// without a row gives "Unknown message: <id>". `data` is the message's data or null.
kvhost::String messageIdToName(kvhost::Int32 id, const void* data, kvhost::Int32 release = kvhost::kit::kRelease);

// The id's bytes as characters, highest first, of the bytes from the lowest up to the first zero
// byte (1633908343 gives "acvw").
kvhost::String fourCharCodeText(kvhost::Int32 id);

}  // namespace pryden
