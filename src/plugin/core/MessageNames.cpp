/*
 * Turns host message ids into names for log lines. The host's name list is filtered and extended
 * per release into four tables sorted by id, which are built together on the first lookup and kept
 * for the life of the process. A name lookup picks the table for the release, searches it by
 * halving, and for two messages reads the message's data to append a detail. The conversion of an
 * id into characters uses none of the tables.
 */
#include "plugin/core/MessageNames.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/MessageIds.h"

namespace pryden {

using kvhost::Int32;

namespace {

// The classic SDKs' shader-conversion messages, which later SDKs no longer define. This host stands
// for release 21 and defines none of them, so their ids are ours (free in every table).
constexpr MessageNameRow kClassicRows[] = {
    {36, "MSG_SHADERREAD"},
    {37, "MSG_SHADERV5TOV6"},
    {38, "MSG_SHADERV6TOV7"},
};

// Names the SDK of release 17 lacks; release 16 lacks these and kMissingIn16.
constexpr const char* kMissingIn17[] = {
    "MSG_DESCRIPTION_INEX_ADDED", "MSG_DESCRIPTION_INEX_DELETED", "MSG_DESCRIPTION_INEX_SELCHANGED",
    "MSG_GETREALTAGDATA",         "MSG_GET_MODATAWEIGHTS",        "MSG_SYMMETRY_FLIP",
};
// Checked only for release 16 and in addition to kMissingIn17, so a name missing in both releases
// belongs in kMissingIn17 alone.
constexpr const char* kMissingIn16[] = {
    "MSG_DESCRIPTION_ALLOWOVERRIDE",
    "MSG_DESCRIPTION_TAKECHANGED",
    "MSG_MATERIAL_OVERRIDE",
    "MSG_TOOL_SWITCHACTION",
};

// Compares the characters, not the pointers, because equal names in two tables need not share one
// address. The array reference lets the compiler take the length N from the list itself.
template <std::size_t N>
bool listed(const char* name, const char* const (&names)[N]) {
  return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return std::strcmp(n, name) == 0; });
}

std::vector<MessageNameRow> buildTable(Int32 release) {
  std::vector<MessageNameRow> rows;
  for (const auto& row : kvhost::kHostMessageNames) {
    // The tests build on each other: 16 satisfies both and loses the names of both lists, 17 loses
    // only those of kMissingIn17, and from 18 on nothing is skipped.
    if ((release <= 17 && listed(row.name, kMissingIn17)) || (release <= 16 && listed(row.name, kMissingIn16))) {
      continue;
    }
    rows.push_back({row.id, row.name});
  }
  if (release <= 19) {
    rows.insert(rows.end(), std::begin(kClassicRows), std::end(kClassicRows));
  }
  // The binary search in messageIdToName needs ascending ids, and the classic rows 36 to 38 were
  // just appended behind the host's rows.
  std::sort(rows.begin(), rows.end(), [](const MessageNameRow& a, const MessageNameRow& b) { return a.id < b.id; });
  return rows;
}

// Compares the whole value, not single bits, so a combination of several flags gives "unknown".
const char* checkUpdateFlagName(Int32 flags, Int32 release) {
  switch (flags) {
    case kvhost::MSG_DESCRIPTION_CHECKUPDATE_DOCUMENT: return "MSG_DESCRIPTION_CHECKUPDATE_DOCUMENT";
    case kvhost::MSG_DESCRIPTION_CHECKUPDATE_AUTOKEY: return "MSG_DESCRIPTION_CHECKUPDATE_AUTOKEY";
    case kvhost::MSG_DESCRIPTION_CHECKUPDATE_SYNC: return "MSG_DESCRIPTION_CHECKUPDATE_SYNC";
    case kvhost::MSG_DESCRIPTION_CHECKUPDATE_ANIMATE: return "MSG_DESCRIPTION_CHECKUPDATE_ANIMATE";
    // This flag and the next one have a name only from release 17 on; for 16 they are reported
    // like a value without a name.
    case kvhost::MSG_DESCRIPTION_CHECKUPDATE_AUTOTAKE:
      return release > 16 ? "MSG_DESCRIPTION_CHECKUPDATE_AUTOTAKE" : "unknown";
    case kvhost::MSG_DESCRIPTION_CHECKUPDATE_BASELISTEDIT:
      return release > 16 ? "MSG_DESCRIPTION_CHECKUPDATE_BASELISTEDIT" : "unknown";
    case kvhost::MSG_DESCRIPTION_CHECKUPDATE_NOSCENEUPDATE: return "MSG_DESCRIPTION_CHECKUPDATE_NOSCENEUPDATE";
    default: return "unknown";
  }
}

// The position is the key: each entry stands at its type's distance from
// MSG_DOCUMENTINFO_TYPE_SETACTIVE. Inserting or reordering an entry would shift the names of those
// after it.
constexpr const char* kDocumentInfoTypes[] = {
    "MSG_DOCUMENTINFO_TYPE_SETACTIVE",       "MSG_DOCUMENTINFO_TYPE_LOAD",
    "MSG_DOCUMENTINFO_TYPE_MERGE",           "MSG_DOCUMENTINFO_TYPE_BEFOREMERGE",
    "MSG_DOCUMENTINFO_TYPE_SAVE_BEFORE",     "MSG_DOCUMENTINFO_TYPE_SAVE_AFTER",
    "MSG_DOCUMENTINFO_TYPE_SAVEPROJECT_BEFORE", "MSG_DOCUMENTINFO_TYPE_SAVEPROJECT_AFTER",
    "MSG_DOCUMENTINFO_TYPE_REMOVE",          "MSG_DOCUMENTINFO_TYPE_TOOL_CHANGED",
    "MSG_DOCUMENTINFO_TYPE_OBJECT_INSERT",   "MSG_DOCUMENTINFO_TYPE_TAG_INSERT",
    "MSG_DOCUMENTINFO_TYPE_MATERIAL_INSERT", "MSG_DOCUMENTINFO_TYPE_UNDO",
    "MSG_DOCUMENTINFO_TYPE_REDO",            "MSG_DOCUMENTINFO_TYPE_PASTE",
    "MSG_DOCUMENTINFO_TYPE_COPY",            "MSG_DOCUMENTINFO_TYPE_LOAD_XREFS",
    "MSG_DOCUMENTINFO_TYPE_MERGE_XREFS",     "MSG_DOCUMENTINFO_TYPE_XREFS_IMPORTED",
    "MSG_DOCUMENTINFO_TYPE_MAKEPROJECT",     "MSG_DOCUMENTINFO_TYPE_SWAP_XREF",
};

const char* documentInfoTypeName(Int32 type) {
  // A type two above SETACTIVE gives index 2, "MSG_DOCUMENTINFO_TYPE_MERGE". A type below
  // SETACTIVE gives a negative index, which the range check turns into "unknown", as it does an
  // index past the end.
  const Int32 index = type - kvhost::MSG_DOCUMENTINFO_TYPE_SETACTIVE;
  return index >= 0 && index < static_cast<Int32>(std::size(kDocumentInfoTypes)) ? kDocumentInfoTypes[index]
                                                                                  : "unknown";
}

}  // namespace

std::span<const MessageNameRow> messageNameTable(Int32 release) {
  // Function-local statics are initialised once even when several threads arrive together. The
  // vectors are not changed afterwards, so the spans handed out stay valid. The first call builds
  // all four tables, whichever release it asks for.
  static const std::vector<MessageNameRow> maxon = buildTable(20);
  static const std::vector<MessageNameRow> classic = buildTable(19);
  static const std::vector<MessageNameRow> release17 = buildTable(17);
  static const std::vector<MessageNameRow> release16 = buildTable(16);
  if (release >= 20) {
    return maxon;
  }
  // Releases 18 and 19 share the table built for 19: the filters end at 17 and the classic rows
  // are added up to 19, so both would get the same rows.
  if (release >= 18) {
    return classic;
  }
  // A release below 16 also gets the table of 16.
  return release == 17 ? release17 : release16;
}

kvhost::String messageIdToName(Int32 id, const void* data, Int32 release) {
  const auto table = messageNameTable(release);
  // Finds the first row whose id is not less than the wanted one. That may be the next higher id
  // or the end, hence the check for both before the row is used.
  const auto row = std::lower_bound(table.begin(), table.end(), id,
                                    [](const MessageNameRow& r, Int32 value) { return r.id < value; });
  if (row == table.end() || row->id != id) {
    return kvhost::String("Unknown message: " + std::to_string(id));
  }
  std::string name = row->name;
  // The id alone decides which structure `data` is read as, so the caller must pass the data that
  // belongs to this very message.
  if (data != nullptr && id == kvhost::MSG_DESCRIPTION_CHECKUPDATE) {
    const auto* update = static_cast<const kvhost::DescriptionCheckUpdate*>(data);
    name += std::string("(drawflags=") + checkUpdateFlagName(update->flags, release) + ")";
  } else if (data != nullptr && id == kvhost::MSG_DOCUMENTINFO) {
    const auto* info = static_cast<const kvhost::DocumentInfoData*>(data);
    name += std::string("(type=") + documentInfoTypeName(info->type) + ")";
  }
  return kvhost::String(name);
}

// Collects the bytes from the lowest up, then reverses them: 1633908343 is 0x61637677, collected
// as "wvca" and returned as "acvw". A zero byte ends the collection even when higher bytes follow,
// so 0x00410042 gives "B", and id 0 gives empty text.
kvhost::String fourCharCodeText(Int32 id) {
  const auto bits = static_cast<std::uint32_t>(id);
  std::string lowestFirst;
  for (int shift = 0; shift < 32; shift += 8) {
    const char c = static_cast<char>((bits >> shift) & 0xFF);
    if (c == '\0') {
      break;
    }
    lowestFirst += c;
  }
  return kvhost::String(std::string(lowestFirst.rbegin(), lowestFirst.rend()));
}

}  // namespace pryden
