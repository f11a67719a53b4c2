/*
 * Tests the translation of numeric host message ids into readable names, which depends on the host
 * release. messageNameTable gives the rows of a release, sorted by id and without duplicates, and
 * messageIdToName turns one id into a text. Two messages add a detail read from the data pointer,
 * and an id without a row is answered with its number.
 */
#include "plugin/core/MessageNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "host/MessageIds.h"

namespace pryden {
namespace {

using kvhost::Int32;

// Release 21 and no data are the defaults, so a short call gets the plain name.
std::string nameOf(Int32 id, const void* data = nullptr, Int32 release = 21) {
  return messageIdToName(id, data, release).utf8();
}

bool hasName(Int32 release, const char* name) {
  const auto table = messageNameTable(release);
  // Compares the characters with strcmp, since == on two C strings would compare addresses.
  return std::any_of(table.begin(), table.end(), [&](const MessageNameRow& r) { return std::strcmp(r.name, name) == 0; });
}

TEST(MessageNamesTest, NamesOfPlainRows) {
  EXPECT_EQ(nameOf(1), "MSG_POINTS_CHANGED");
  EXPECT_EQ(nameOf(-1001), "EVMSG_TIMELINESELECTION");
  EXPECT_EQ(nameOf(-826267), "EVMSG_TOOLCHANGED");
  EXPECT_EQ(nameOf(99999), "MATPREVIEW_POPUP_NAME");
  EXPECT_EQ(nameOf(0x40000004), "MSG_MULTI_MARKMATERIALS");
  EXPECT_EQ(nameOf(1952671847), "EVMSG_TIMECHANGED");
  // Two messages share this number, so the single row carries both names.
  EXPECT_EQ(nameOf(440000146), "MSG_DISABLE_DELAY_EFFECTOR or MSG_DISABLE_SYMMETRY_OBJECTS");
  EXPECT_EQ(nameOf(440000147), "MSG_ENABLE_DELAY_EFFECTOR or MSG_ENABLE_SYMMETRY_OBJECTS");
  EXPECT_EQ(nameOf(3), "Unknown message: 3");
  EXPECT_EQ(nameOf(-5), "Unknown message: -5");
}

TEST(MessageNamesTest, TheTwoDetailedMessagesShowTheirData) {
  kvhost::DescriptionCheckUpdate update;
  struct Flags {
    Int32 flags;
    Int32 release;
    const char* text;
  };
  // A value without a name of its own, such as 6, gives unknown. Whether 64 has one depends on the
  // release: it is named in 17 and 21 and unknown in 16.
  const Flags flags[] = {
      {16, 21, "MSG_DESCRIPTION_CHECKUPDATE(drawflags=MSG_DESCRIPTION_CHECKUPDATE_SYNC)"},
      {6, 21, "MSG_DESCRIPTION_CHECKUPDATE(drawflags=unknown)"},
      {0x800000, 21, "MSG_DESCRIPTION_CHECKUPDATE(drawflags=MSG_DESCRIPTION_CHECKUPDATE_NOSCENEUPDATE)"},
      {64, 21, "MSG_DESCRIPTION_CHECKUPDATE(drawflags=MSG_DESCRIPTION_CHECKUPDATE_AUTOTAKE)"},
      {64, 17, "MSG_DESCRIPTION_CHECKUPDATE(drawflags=MSG_DESCRIPTION_CHECKUPDATE_AUTOTAKE)"},
      {64, 16, "MSG_DESCRIPTION_CHECKUPDATE(drawflags=unknown)"},
      {128, 16, "MSG_DESCRIPTION_CHECKUPDATE(drawflags=unknown)"},
  };
  for (const auto& f : flags) {
    SCOPED_TRACE(f.text);
    update.flags = f.flags;
    EXPECT_EQ(nameOf(17, &update, f.release), f.text);
  }
  // Without data there is no flag to read, so the bare name comes back.
  EXPECT_EQ(nameOf(17), "MSG_DESCRIPTION_CHECKUPDATE");

  kvhost::DocumentInfoData info;
  info.type = 1013;
  EXPECT_EQ(nameOf(1001078, &info), "MSG_DOCUMENTINFO(type=MSG_DOCUMENTINFO_TYPE_UNDO)");
  info.type = 1000;
  EXPECT_EQ(nameOf(1001078, &info), "MSG_DOCUMENTINFO(type=MSG_DOCUMENTINFO_TYPE_SETACTIVE)");
  info.type = 1021;
  EXPECT_EQ(nameOf(1001078, &info), "MSG_DOCUMENTINFO(type=MSG_DOCUMENTINFO_TYPE_SWAP_XREF)");
  // 999 and 1022 lie just outside the named types 1000 and 1021 tested above, so they check both
  // ends of the range.
  info.type = 999;
  EXPECT_EQ(nameOf(1001078, &info), "MSG_DOCUMENTINFO(type=unknown)");
  info.type = 1022;
  EXPECT_EQ(nameOf(1001078, &info), "MSG_DOCUMENTINFO(type=unknown)");
  EXPECT_EQ(nameOf(1001078), "MSG_DOCUMENTINFO");
}

TEST(MessageNamesTest, EachReleaseHasItsSdksRows) {
  struct Release {
    Int32 release;
    std::size_t rows;
  };
  for (const auto& r : {Release{23, 174}, Release{21, 174}, Release{20, 174}, Release{19, 177}, Release{18, 177},
                        Release{17, 171}, Release{16, 167}}) {
    SCOPED_TRACE(r.release);
    const auto table = messageNameTable(r.release);
    EXPECT_EQ(table.size(), r.rows);
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
                               [](const MessageNameRow& a, const MessageNameRow& b) { return a.id < b.id; }));
    // Comparing neighbours is enough to find duplicates because the rows are sorted; end means
    // none was found.
    EXPECT_EQ(std::adjacent_find(table.begin(), table.end(),
                                 [](const MessageNameRow& a, const MessageNameRow& b) { return a.id == b.id; }),
              table.end());
    EXPECT_EQ(hasName(r.release, "MSG_SHADERREAD"), r.release <= 19);
    EXPECT_EQ(hasName(r.release, "MSG_SYMMETRY_FLIP"), r.release >= 18);
    EXPECT_EQ(hasName(r.release, "MSG_TOOL_SWITCHACTION"), r.release >= 17);
  }
  // Every row of the build's table names the id the host defines for it.
  for (const auto& row : messageNameTable()) {
    // Rows the host has no name for are skipped.
    if (const char* host = kvhost::hostMessageName(row.id)) {
      EXPECT_STREQ(row.name, host);
    }
  }
  // The same id is unknown one release before its row appears.
  EXPECT_EQ(nameOf(kvhost::MSG_SYMMETRY_FLIP, nullptr, 17), "Unknown message: " + std::to_string(kvhost::MSG_SYMMETRY_FLIP));
  EXPECT_EQ(nameOf(kvhost::MSG_SYMMETRY_FLIP, nullptr, 18), "MSG_SYMMETRY_FLIP");
}

TEST(MessageNamesTest, FourCharacterCodes) {
  EXPECT_EQ(fourCharCodeText(1633908343).utf8(), "acvw");
  EXPECT_EQ(fourCharCodeText(1952671847).utf8(), "tchg");
  // The bytes are read from the highest down, and a leading zero byte adds no character: 0x61,
  // 0x62 and 0x63 give abc, and 0 gives an empty text.
  EXPECT_EQ(fourCharCodeText(0x00616263).utf8(), "abc");
  EXPECT_EQ(fourCharCodeText(0).utf8(), "");
}

}  // namespace
}  // namespace pryden
