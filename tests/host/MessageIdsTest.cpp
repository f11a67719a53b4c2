/*
 * Pins the message numbers and data layouts that plug-ins share with the host. One test walks the
 * name table for its size and order and looks up a sample of ids, and the other reads struct
 * fields back from raw bytes at fixed offsets.
 */
#include "host/MessageIds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace kvhost {
namespace {

TEST(MessageIdsTest, TheTableIsAscendingDistinctAndKeepsTheHostsNumbers) {
  // Adding or dropping a table row means changing this count as well.
  EXPECT_EQ(std::size(kHostMessageNames), 174u);
  for (std::size_t i = 1; i < std::size(kHostMessageNames); ++i) {
    SCOPED_TRACE(kHostMessageNames[i].name);
    // Strictly less, so a duplicate fails just as a misplaced row does. Messages that share a
    // number therefore share one row, as 440000146 does with its "or" name.
    EXPECT_LT(kHostMessageNames[i - 1].id, kHostMessageNames[i].id);
  }
  struct Fixed {
    Int32 id;
    const char* name;
  };
  const Fixed fixed[] = {
      {-826267, "EVMSG_TOOLCHANGED"},
      {-1010, "EVMSG_FCURVECHANGE"},
      {-1001, "EVMSG_TIMELINESELECTION"},
      {1, "MSG_POINTS_CHANGED"},
      {5, "MSG_UPDATE"},
      {13, "MSG_MULTI_DOCUMENTIMPORTED"},
      {14, "MSG_FILTER"},
      {17, "MSG_DESCRIPTION_CHECKUPDATE"},
      {18, "MSG_DESCRIPTION_COMMAND"},
      {19, "MSG_DESCRIPTION_POSTSETPARAMETER"},
      {20, "MSG_DESCRIPTION_VALIDATE"},
      {22, "MSG_MENUPREPARE"},
      {99999, "MATPREVIEW_POPUP_NAME"},
      {112008, "MSG_TIMER"},
      {1001078, "MSG_DOCUMENTINFO"},
      {1001090, "MSG_GETCUSTOMICON"},
      {1011142, "MATPREVIEW_PREPARE_SCENE"},
      {1011143, "MATPREVIEW_GET_PREVIEW_ID"},
      {1011147, "MATPREVIEW_GET_OBJECT_INFO"},
      {1011148, "MATPREVIEW_GENERATE_IMAGE"},
      {1011149, "MATPREVIEW_MODIFY_CACHE_SCENE"},
      {200000169, "MSG_DESCRIPTION_GETINLINEOBJECT"},
      {300001046, "MSG_DESCRIPTION_POPUP"},
      {440000146, "MSG_DISABLE_DELAY_EFFECTOR or MSG_DISABLE_SYMMETRY_OBJECTS"},
      {440000147, "MSG_ENABLE_DELAY_EFFECTOR or MSG_ENABLE_SYMMETRY_OBJECTS"},
      {0x40000004, "MSG_MULTI_MARKMATERIALS"},
      {1633908343, "EVMSG_ACTIVEVIEWCHANGED"},
      {1952671847, "EVMSG_TIMECHANGED"},
  };
  for (const Fixed& f : fixed) {
    SCOPED_TRACE(f.name);
    ASSERT_NE(hostMessageName(f.id), nullptr);
    EXPECT_STREQ(hostMessageName(f.id), f.name);
  }
  // Both numbers lie between ids of the table, so the lookup must match exactly and not settle for
  // a neighbour.
  EXPECT_EQ(hostMessageName(3), nullptr);
  EXPECT_EQ(hostMessageName(-5), nullptr);
  EXPECT_EQ(MSG_DISABLE_DELAY_EFFECTOR, MSG_DISABLE_SYMMETRY_OBJECTS);
}

TEST(MessageIdsTest, MessageDataLayouts) {
  // The check-update flags follow the first 8 bytes; the document-info kind comes first.
  alignas(DescriptionCheckUpdate) unsigned char bytes[sizeof(DescriptionCheckUpdate)] = {};
  // Constructed inside the byte buffer, which has the struct's size and alignment, so that a field
  // can be read by its offset. The memcpy into an Int32 avoids reading the bytes through a pointer
  // of another type.
  auto* update = new (bytes) DescriptionCheckUpdate();
  update->flags = MSG_DESCRIPTION_CHECKUPDATE_SYNC;
  Int32 flags = 0;
  std::memcpy(&flags, bytes + 8, sizeof(flags));
  EXPECT_EQ(flags, 16);
  DocumentInfoData info;
  info.type = MSG_DOCUMENTINFO_TYPE_UNDO;
  Int32 type = 0;
  // Copies from the very start of the struct, so a member placed ahead of the type would make this
  // fail.
  std::memcpy(&type, &info, sizeof(type));
  EXPECT_EQ(type, 1013);
}

}  // namespace
}  // namespace kvhost
