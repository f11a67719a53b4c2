/*
 * Checks how ids are stored on scene nodes and read back. Objects carry a 24-byte record attached
 * as application data, while 5703 materials hold the number in their data container, so the two
 * follow different paths on writing and on refusal by the host. Two results must be told apart
 * throughout: the invalid identifier, and 0, which means not assigned.
 */
#include "plugin/parsing/PrydenIdUtils.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "host/HostState.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/NodeTypes.h"
#include "host/scenario/HostScenario.h"
#include "plugin/constants/PluginIds.h"
#include "support/LogCapture.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using namespace kvhost;
using fixtures::DocumentBuilder;
using quillo::data::Identifier;
using quillo::logging::Level;

class PrydenIdUtilsTest : public test::PluginTest {
protected:
  DocumentBuilder doc;
};

// Lays out a record by hand: the low half at byte 0, the high half at 8, the kind at 16, and zeros
// after it. The buffer starts at 32 bytes so that all fields fit before it is cut to size; at 16
// bytes the kind is lost, at 32 there are eight extra zeros.
std::vector<char> record(std::int32_t kind, std::uint64_t low, std::uint64_t high, std::size_t size = 24) {
  std::vector<char> bytes(32, 0);
  std::memcpy(bytes.data(), &low, 8);
  std::memcpy(bytes.data() + 8, &high, 8);
  std::memcpy(bytes.data() + 16, &kind, 4);
  bytes.resize(size);
  return bytes;
}

TEST_F(PrydenIdUtilsTest, StoredRecordsReadAsTheirIds) {
  struct Case {
    const char* what;
    std::vector<char> bytes;
    Identifier expected;
  };
  // Kind 2 looks at both halves to decide whether there is an id but returns the low one. So (0,
  // 0) is invalid, while (0, 3) counts as present and reads as 0.
  const Case cases[] = {
      {"kind 0 holds no id", record(0, 5, 0), quillo::data::invalidIdentifier},
      {"kind 1", record(1, 42, 0), Identifier(42)},
      {"kind 1 of the invalid value", record(1, ~0ull, 0), quillo::data::invalidIdentifier},
      {"kind 1 of 0 reads as not assigned", record(1, 0, 0), Identifier(0)},
      {"kind 2 takes its low eight bytes", record(2, 7, 99), Identifier(7)},
      {"kind 2 of zeros holds none", record(2, 0, 0), quillo::data::invalidIdentifier},
      {"kind 2 with only high bytes gives 0", record(2, 0, 3), Identifier(0)},
      {"another kind", record(3, 11, 0), quillo::data::invalidIdentifier},
      {"a record of 16 bytes", record(1, 42, 0, 16), quillo::data::invalidIdentifier},
      {"a record of 32 bytes", record(1, 42, 0, 32), quillo::data::invalidIdentifier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new object per case keeps the record of one case from reaching the next.
    BaseObject* object = doc.addObject(kObjectPolygon, "Cube");
    // Writes the bytes directly rather than through setId, which produces kind 1 records and could
    // not set up the other kinds or sizes.
    ASSERT_TRUE(object->AddUniqueID(kRendererVideoPostId, c.bytes.data(), static_cast<Int>(c.bytes.size())));
    EXPECT_EQ(PrydenIdUtils::getId(object), c.expected);
  }
  EXPECT_EQ(PrydenIdUtils::getId(doc.addObject(kObjectPolygon, "Bare")), quillo::data::invalidIdentifier);
}

TEST_F(PrydenIdUtilsTest, IdsAreWrittenAsKindOneRecordsAndClearedToZero) {
  BaseObject* object = doc.addObject(kObjectLight, "Lamp");
  // Eight different bytes, so a value that is cut short or has its halves mixed up cannot pass.
  ASSERT_TRUE(PrydenIdUtils::setId(object, Identifier(0x0102030405060708ull)));
  const char* bytes = nullptr;
  Int size = 0;
  ASSERT_TRUE(object->FindUniqueID(kRendererVideoPostId, bytes, size));
  ASSERT_EQ(size, 24);
  // Compares all 24 bytes, so the high half and the bytes after the kind have to be zero as well.
  EXPECT_EQ(std::vector<char>(bytes, bytes + size), record(1, 0x0102030405060708ull, 0));
  EXPECT_EQ(PrydenIdUtils::getId(object), Identifier(0x0102030405060708ull));

  ASSERT_TRUE(PrydenIdUtils::clearId(object));
  // A cleared object reads 0, unlike an object that never had a record, which reads as the invalid
  // identifier.
  EXPECT_EQ(PrydenIdUtils::getId(object), Identifier(0));
  EXPECT_FALSE(PrydenIdUtils::getId(object).isAssigned());
}

TEST_F(PrydenIdUtilsTest, StandardMaterialsKeepTheirIdInTheirContainer) {
  BaseMaterial* material = doc.addMaterial(5703, "Mat");
  EXPECT_EQ(PrydenIdUtils::getId(material), Identifier(0)) << "a new material's container reads 0";
  ASSERT_TRUE(PrydenIdUtils::setId(material, Identifier(17)));
  EXPECT_EQ(material->GetDataInstance()->GetInt64(kRendererVideoPostId), 17);
  // No record is attached to the material: the same plug-in id serves as the key in its container
  // instead.
  EXPECT_EQ(material->GetUniqueIDCount(), 0);
  EXPECT_EQ(PrydenIdUtils::getId(material), Identifier(17));

  // Even a refusing host keeps a standard material's id, which is no application data.
  HostState::instance().setApplicationDataRefused(kRendererVideoPostId, true);
  EXPECT_TRUE(PrydenIdUtils::setId(material, Identifier(18)));
  EXPECT_EQ(PrydenIdUtils::getId(material), Identifier(18));
}

TEST_F(PrydenIdUtilsTest, MissingNodesAndRefusedRecordsAreLogged) {
  kalvo::test::LogCapture log;
  // A null node reads as 0, not as the invalid identifier that an object without a record gives.
  EXPECT_EQ(PrydenIdUtils::getId(nullptr), Identifier(0));
  EXPECT_TRUE(log.contains(Level::Warning, "Object is nullptr."));
  EXPECT_FALSE(PrydenIdUtils::setId(nullptr, Identifier(3)));
  EXPECT_FALSE(PrydenIdUtils::addPrydenData(nullptr, PrydenData::ofIdentifier(3)));

  BaseObject* object = doc.addObject(kObjectPolygon, "Cube");
  HostState::instance().setApplicationDataRefused(kRendererVideoPostId, true);
  // Drops the messages of the null calls, so what is matched below comes from the refused write.
  log.clear();
  EXPECT_FALSE(PrydenIdUtils::setId(object, Identifier(3)));
  std::ostringstream expected;
  // The message ends with the node's address in hexadecimal, so the expected text has to be built
  // at run time.
  expected << "Could not add Pryden Data to <Polygon>: 'Cube' [0x" << std::hex
           << reinterpret_cast<std::uintptr_t>(object) << "]";
  EXPECT_TRUE(log.contains(Level::Warning, expected.str())) << log.text();
  // The refused write leaves no record behind, so the object reads as if it never had one.
  EXPECT_EQ(PrydenIdUtils::getId(object), quillo::data::invalidIdentifier);
}

}  // namespace
}  // namespace pryden
