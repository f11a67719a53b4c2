/*
 * Pins the texts made from host values: typed data, containers, vectors, matrices, flag words,
 * priorities, object identities and image result codes, as well as the conversions between UTF-8,
 * UTF-16 and host strings. Whole texts are compared, so spaces, separators and digit counts are
 * part of the expected behaviour. Codes without a name get a fallback text, and the identity
 * helpers turn a null object into an empty text.
 */
#include "plugin/core/StringHelper.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/BaseMaterial.h"
#include "host/nodes/PolygonObject.h"
#include "host/scenario/HostScenario.h"
#include "host/values/BaseContainer.h"

namespace pryden {
namespace {

using namespace kvhost;

class StringHelperTest : public ::testing::Test {
protected:
  HostScenario host;
};

TEST_F(StringHelperTest, ValuesOfEveryTypeCode) {
  fixtures::DocumentBuilder builder("Scene");
  // The polygon has four corner indices; repeating the last one, 2, makes it a triangle.
  PolygonObject* cube = builder.addPolygonObject("Cube", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 2}});
  BaseMaterial* material = builder.addMaterial(kMaterialStandard, "Mat");
  BaseDocument* document = host.adoptDocument(builder.release());

  GeData nullPointer;
  nullPointer.SetVoid(nullptr);
  GeData pointer;
  // The address is only printed, never followed: sixteen upper-case hex digits, padded with zeros.
  pointer.SetVoid(reinterpret_cast<void*>(std::uintptr_t{0xBEEF}));
  GeData container{BaseContainer(7)};
  GeData bytes;
  bytes.SetByteArray({1, 2, 3});
  GeData marker;
  marker.SetMarker(GeMarker({1, 2}));
  GeData toCube;
  toCube.SetLink(cube);
  GeData toMaterial;
  toMaterial.SetLink(material);
  GeData emptyLink{BaseLink()};
  GeData uuid;
  uuid.SetUuid(Uuid{});

  struct Case {
    const char* name;
    GeData value;
    const char* text;
  };
  // Doubles keep six significant digits, so 1234567 becomes 1.23457e+06. A time is printed in
  // seconds: 25/25 is 1, and a zero denominator gives 0 instead of a division. The matrix
  // constructor takes the offset first but the text prints it last, so (1, 2, 3) moves to the end.
  // The escaped question marks keep the compiler from reading a trigraph, which would turn two of
  // them and the bracket into another character.
  const Case cases[] = {
      {"empty", GeData(), "nullptr"},
      {"null pointer", nullPointer, "0000000000000000 [void*]"},
      {"pointer", pointer, "000000000000BEEF [void*]"},
      {"int32", GeData(Int32{-5}), "-5 [int32]"},
      {"double", GeData(0.5), "0.5 [double]"},
      {"large double", GeData(1234567.0), "1.23457e+06 [double]"},
      {"time 25/25", GeData(BaseTime(25, 25)), "1 sec [BaseTime]"},
      {"time 1/0", GeData(BaseTime(1, 0)), "0 sec [BaseTime]"},
      {"vector", GeData(Vector(1, 2.5, -3)), "(1;2.5;-3) [Vector]"},
      {"identity matrix", GeData(Matrix()), "(1;0;0), (0;1;0), (0;0;1), (0;0;0) [Matrix]"},
      {"matrix", GeData(Matrix({1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12})),
       "(4;5;6), (7;8;9), (10;11;12), (1;2;3) [Matrix]"},
      {"int64", GeData(Int64{-9000000000}), "-9000000000 [int64]"},
      {"byte array", bytes, "[???] [byte[]]"},
      {"text", GeData(String("Würfel")), "Würfel [String]"},
      {"file name", GeData(Filename("tex/wood.png")), "tex/wood.png [Filename]"},
      {"container", container, "(\?\?\?) [BaseContainer]"},
      {"marker", marker, "(\?\?\?) [Marker]"},
      {"uuid", uuid, "(\?\?\?) [Unknown]"},
      {"empty link", emptyLink, "null"},
      {"link to a polygon object", toCube, "Cube <Polygon> [BaseLink]"},
      {"link to a node that is no object", toMaterial, "BaseList() [BaseLink]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StringHelper::to_string(c.value), c.text);
    // Passing the document makes no difference to the text, not even for links.
    EXPECT_EQ(StringHelper::to_string(c.value, document), c.text);
  }
  // A link whose node is gone prints as an empty one.
  BaseObject* gone = cube;
  // The object is taken out of the document before it is freed, so the document no longer holds
  // it. The pointer cube must not be used after this; the link made from it earlier can be.
  gone->Remove();
  BaseObject::Free(gone);
  EXPECT_EQ(StringHelper::to_string(toCube), "null");
}

TEST_F(StringHelperTest, TypeNamesOfKnownAndUnknownCodes) {
  EXPECT_EQ(StringHelper::typeName(133), "BaseLink");
  EXPECT_EQ(StringHelper::dataTypeName(133), "ALIASLINK");
  // The two lookups have separate gaps: 258 has a data type name but no type name, and 1000001 the
  // other way round.
  EXPECT_EQ(StringHelper::typeName(258), "Unknown");
  EXPECT_EQ(StringHelper::dataTypeName(258), "UUID");
  EXPECT_EQ(StringHelper::typeName(1000001), "End");
  EXPECT_EQ(StringHelper::dataTypeName(1000001), "UNKNOWN");
  EXPECT_EQ(StringHelper::typeName(42), "Unknown");
  EXPECT_EQ(StringHelper::dataTypeName(42), "UNKNOWN");
}

TEST_F(StringHelperTest, ContainersCountEntriesWithoutValueButPrintOnlyValues) {
  BaseContainer container;
  container.SetInt32(10, 3);
  container.InsertEntryWithoutValue(11);
  container.SetString(12, "text");
  // The entry without a value prints no line but still takes index 1, so ID 12 appears as [2].
  EXPECT_EQ(StringHelper::containerToString(container), "[0] ID: 10 = 3 [int32]\n[2] ID: 12 = text [String]\n");
  EXPECT_EQ(StringHelper::containerToString(BaseContainer()), "");
}

TEST_F(StringHelperTest, VectorsWithPrecision) {
  EXPECT_EQ(StringHelper::vectorToStdString(Vector(1, 0.25, -2), 2), "(1.00;0.25;-2.00)");
  // Without a precision, trailing zeros are dropped and small numbers stay in decimal form: 1e-7
  // prints as 0.0000001, not with an exponent.
  EXPECT_EQ(StringHelper::vectorToStdString(Vector(1, 0.1, 1e-7)), "(1;0.1;0.0000001)");
  // The second argument stands between the rows, after the comma, where the default text has a
  // space.
  EXPECT_EQ(StringHelper::matrixToString(Matrix(), "\n"), "(1;0;0),\n(0;1;0),\n(0;0;1),\n(0;0;0)");
}

TEST_F(StringHelperTest, FlagWordsAndPriorities) {
  EXPECT_EQ(StringHelper::copyFlagsToString(0), "0");
  // A bit without a name prints the same "0" as an empty word.
  EXPECT_EQ(StringHelper::copyFlagsToString(0x8), "0");
  // Each named bit adds a space and its name, so the text starts with a space. 0x404 is 0x400 and
  // 0x4, hence two names.
  EXPECT_EQ(StringHelper::copyFlagsToString(0x404), " document no_hierarchy");
  EXPECT_EQ(StringHelper::copyFlagsToString(0x40000001), " private_identmarker private_convertlayer");
  EXPECT_EQ(StringHelper::executionFlagsToString(0), "EXECUTIONFLAGS: 0");
  EXPECT_EQ(StringHelper::executionFlagsToString(0x82), "EXECUTIONFLAGS:  ANIMATION RENDER");
  // Unlike the copy flags, an unnamed bit leaves nothing after the prefix here; "0" is printed
  // only for an empty word.
  EXPECT_EQ(StringHelper::executionFlagsToString(0x1), "EXECUTIONFLAGS: ");
  EXPECT_EQ(StringHelper::executionFlagsToString(0x10C), "EXECUTIONFLAGS:  CACHEBUILDING EXPRESSION ALLOW_PRIORITYSHIFT");

  // The pairs sit on the edges of the ranges: 2009 is still ANIMATION and 2010 begins
  // ANIMATION_NLA. Everything below 2000 is INITIAL, negative values included. GENERATOR runs from
  // 5000 up to one below the largest Int32, and that largest value alone is FORCE.
  const std::pair<Int32, const char*> priorities[] = {
      {-7, "EXECUTIONPRIORITY_INITIAL"},
      {1999, "EXECUTIONPRIORITY_INITIAL"},
      {2000, "EXECUTIONPRIORITY_ANIMATION"},
      {2009, "EXECUTIONPRIORITY_ANIMATION"},
      {2010, "EXECUTIONPRIORITY_ANIMATION_NLA"},
      {2999, "EXECUTIONPRIORITY_ANIMATION_NLA"},
      {3000, "EXECUTIONPRIORITY_EXPRESSION"},
      {4999, "EXECUTIONPRIORITY_DYNAMICS"},
      {5000, "EXECUTIONPRIORITY_GENERATOR"},
      {2147483646, "EXECUTIONPRIORITY_GENERATOR"},
      {2147483647, "EXECUTIONPRIORITY_FORCE"},
  };
  for (const auto& [priority, name] : priorities) {
    SCOPED_TRACE(priority);
    EXPECT_EQ(StringHelper::executionPriorityName(priority), name);
  }
}

TEST_F(StringHelperTest, ObjectIdentities) {
  fixtures::DocumentBuilder builder;
  BaseObject* object = builder.addObject(kObjectPolygon, "Object");
  // 26 is 0x1a. The 64-bit value prints as two groups of eight lower-case hex digits, upper half
  // first, padded with zeros.
  object->setGuid(26);
  EXPECT_EQ(StringHelper::guidToString(object), "00000000-0000001a");
  object->setGuid(0xFEDCBA9876543210ull);
  EXPECT_EQ(StringHelper::guidToString(object), "fedcba98-76543210");
  EXPECT_EQ(StringHelper::guidToString(nullptr), "");

  EXPECT_EQ(StringHelper::markerToString(object), "");  // not set
  object->setMarker(GeMarker(std::vector<UChar>{}));
  EXPECT_EQ(StringHelper::markerToString(object), "");  // set, without bytes
  std::vector<UChar> sixteen;
  for (UChar i = 0; i < 16; ++i) {
    // Multiplying by 17 gives bytes with two equal hex digits, 0x00, 0x11 up to 15 * 17 = 0xff, so
    // a swapped or lost byte is easy to see.
    sixteen.push_back(static_cast<UChar>(i * 17));
  }
  object->setMarker(GeMarker(sixteen));
  EXPECT_EQ(StringHelper::markerToString(object), "00112233-44556677-8899aabb-ccddeeff");
  object->setMarker(GeMarker(std::vector<UChar>(sixteen.begin(), sixteen.begin() + 8)));
  EXPECT_EQ(StringHelper::markerToString(object), "00112233-44556677");
  object->setMarker(GeMarker(std::vector<UChar>(sixteen.begin(), sixteen.begin() + 6)));
  // Groups hold four bytes. Six bytes give one full group and a short one, without padding or a
  // trailing hyphen.
  EXPECT_EQ(StringHelper::markerToString(object), "00112233-4455");
  EXPECT_EQ(StringHelper::markerToString(nullptr), "");

  EXPECT_EQ(StringHelper::uniqueIdToString(object), "");
  // Raw bytes without a terminator, so the length is passed separately. Bytes below 0x10 keep
  // their leading zero in the text.
  const char eight[] = {'\x01', '\x02', '\x03', '\x04', '\x0a', '\x0b', '\x0c', '\x0d'};
  ASSERT_TRUE(object->AddUniqueID(StringHelper::kUniqueIdApplicationId, eight, 8));
  EXPECT_EQ(StringHelper::uniqueIdToString(object), "01020304-0a0b0c0d");
  // A second ID under the same application ID replaces the first: only these six bytes are
  // printed.
  ASSERT_TRUE(object->AddUniqueID(StringHelper::kUniqueIdApplicationId, eight, 6));
  EXPECT_EQ(StringHelper::uniqueIdToString(object), "01020304-0a0b");
  EXPECT_EQ(StringHelper::uniqueIdToString(nullptr), "");
  EXPECT_EQ(StringHelper::nodeName(object), "Object <Polygon>");
  EXPECT_EQ(StringHelper::nodeName(nullptr), "");
}

TEST_F(StringHelperTest, ImageResultTexts) {
  // Codes -1 to -8 have their own texts. Note that -6 has its own "Unknown error", different from
  // the fallback given to 1 and -9.
  const std::pair<Int32, const char*> cases[] = {
      {-1, "Image does not exist"},   {-2, "Image has the wrong type"},      {-3, "Not enough memory"},
      {-4, "File error"},             {-5, "Invalid file structure"},        {-6, "Unknown error"},
      {-7, "Parameter error"},        {-8, "Thread canceled while working"}, {1, "Unknown image result"},
      {-9, "Unknown image result"},
  };
  for (const auto& [code, text] : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(StringHelper::imageResultText(code), text);
  }
}

TEST_F(StringHelperTest, TextRoundTripsThroughUtf8AndWideText) {
  // The characters take two, three and four bytes in UTF-8; the last one needs a surrogate pair in
  // UTF-16, so both conversions meet their longer forms.
  const std::string utf8 = "Größe – 東京 🎨";
  // Hides the fixture's member of the same name for the rest of this test.
  const String host(utf8);
  EXPECT_EQ(StringHelper::toStdString(host), utf8);
  EXPECT_EQ(StringHelper::toStdString(Filename(host)), utf8);
  const std::u16string wide = StringHelper::toWString(host);
  EXPECT_EQ(wide, u"Größe – 東京 🎨");
  EXPECT_EQ(StringHelper::toWString(Filename(host)), wide);
  EXPECT_EQ(StringHelper::toStdString(wide), utf8);
  EXPECT_EQ(StringHelper::toWString(utf8), wide);
  EXPECT_EQ(StringHelper::toStdString(String()), "");
  EXPECT_EQ(StringHelper::toWString(String()), u"");
  // The plug-in's own texts are checked: invalid input is a conversion error, not a garbled name.
  EXPECT_THROW(StringHelper::toWString(std::string("\xff")), std::range_error);
  // A high surrogate without its partner. It is written as a hex escape because a universal
  // character name may not denote a surrogate.
  EXPECT_THROW(StringHelper::toStdString(std::u16string(1, u'\xd800')), std::range_error);
}

}  // namespace
}  // namespace pryden
