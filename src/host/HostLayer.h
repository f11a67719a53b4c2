#pragma once

// kvhost: our own stand-in for the part of the host application's SDK that the plug-in calls,
// written from what the plug-in expects of its host. The conventions every header of src/host keeps:
//
// - Everything lives in namespace kvhost. The plug-in's host-facing classes include these headers and
//   name the types kvhost::BaseObject and so on.
// - Operations the plug-in calls keep the host's naming: UpperCamel methods (GetType, GetCache,
//   AddUniqueID). Operations that only fixtures, the test host and its scenario call are ours and
//   lowerCamel (setGuid, setCache, receivedMessages); plug-in code never calls them.
// - Host numbers (type ids, data type codes, parameter ids, masks) are the host's and fixed; the
//   numbers this layer had to choose itself are marked "ours" where they are declared.
// - Bad input never crashes and never throws: a null node, an index out of range or a value of the
//   wrong type answers the neutral value (false, none, 0, an empty text, the identity matrix). An
//   operation that is refused (an unknown type to allocate, an insertion that would make a cycle)
//   also logs its reason with the source tag "[Host]".
// - Ownership follows the host: Alloc gives the caller a node; inserting it into a document, an
//   object or another list hands it over; Remove hands it back; Free (or delete) releases a node the
//   caller owns. Deleting a node that is still inserted removes it first.
// - Threads: the host's data is changed on its main thread. Reading a document that nobody changes
//   is safe from any thread (a parse of a cloned document runs on a thread of its own). The
//   process-wide switches (HostState) and the type registry take their own locks.
//
// The kvhost library is shared, so a test host program and the plug-in module it loads see one
// HostState, one type registry and one active document.

#include "host/values/HostTypes.h"
