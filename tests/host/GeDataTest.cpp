/*
 * Checks the tagged value type GeData from the outside: a value keeps its type code and contents
 * through a copy and a container slot, a read of the stored type gives back what went in, and a
 * read of another type converts numbers or answers a neutral value. The round trip takes its
 * inputs from a table of makers, one per type code; the other value tests build theirs in place.
 * Gradient and ColorProfile are also tested directly, without a GeData around them. The tests
 * depend on no order among themselves.
 */
#include "host/values/GeData.h"

#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "host/values/BaseContainer.h"
#include "host/values/ColorProfile.h"
#include "host/values/Gradient.h"
#include "host/values/SplineData.h"

namespace kvhost {
namespace {

// One value of every type code, made through its setter.
struct Sample {
  // The code the made value has to report; the round trip also hands it to MakeDefault.
  Int32 type;
  std::function<GeData()> make;
};

// The round trip covers just the codes listed here, so a new type code needs its own entry.
std::vector<Sample> oneOfEachType() {
  // Static because the maker stores its address and runs after this function has returned; an
  // automatic local would leave the pointer dangling. It also lets the lambda use the variable
  // without a capture.
  static int pointee = 0;
  return {
      {kDataNone, [] { return GeData(); }},
      {kDataVoid, [] { GeData d; d.SetVoid(&pointee); return d; }},
      {kDataInt32, [] { return GeData(Int32{-5}); }},
      {kDataFloat, [] { return GeData(0.25); }},
      {kDataTime, [] { return GeData(BaseTime(25.0, 25.0)); }},
      {kDataVector, [] { return GeData(Vector(1.0, 2.0, 3.0)); }},
      {kDataMatrix, [] { return GeData(Matrix({1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12})); }},
      {kDataInt64, [] { return GeData(Int64{1} << 40); }},
      {kDataByteArray, [] { GeData d; d.SetByteArray({1, 2, 3}); return d; }},
      {kDataString, [] { return GeData("caf\xc3\xa9"); }},
      {kDataFilename, [] { return GeData(Filename("/tex/\xe6\xbc\xa2.png")); }},
      {kDataContainer, [] { BaseContainer c(7); c.SetInt32(1, 2); return GeData(c); }},
      {kDataLink, [] { return GeData(BaseLink()); }},
      {kDataMarker, [] { GeData d; d.SetMarker(GeMarker({9, 8, 7})); return d; }},
      {kDataMissingPlugin, [] { GeData d; d.SetRaw(kDataMissingPlugin, {4, 2}); return d; }},
      {kDataUuid, [] { GeData d; d.SetUuid(Uuid{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}); return d; }},
      {kDataCustom, [] { GeData d; d.SetRaw(kDataCustom, {5}); return d; }},
      {kDataEnd, [] { GeData d; d.SetRaw(kDataEnd, {}); return d; }},
      {kCustomGradient, [] {
         Gradient g;
         // One knot sets this gradient apart from the default one, which has none, so a copy that
         // lost the payload would compare unequal.
         g.InsertKnot({0.0, Vector(1.0, 0.0, 0.0)});
         return GeData(g);
       }},
      {kCustomSpline, [] {
         SplineData curve;
         // A single knot, where the default curve has two, for the same reason as in the gradient.
         curve.InsertKnot(0.0, 0.5);
         return GeData(curve);
       }},
      {kCustomColorProfile, [] { return GeData(ColorProfile::GetDefaultLinearRGB()); }},
  };
}

TEST(GeDataTest, EveryTypeCodeRoundTrips) {
  for (const auto& sample : oneOfEachType()) {
    SCOPED_TRACE(sample.type);
    const GeData value = sample.make();
    EXPECT_EQ(value.GetType(), sample.type);
    const GeData copy = value;
    // Compared apart from the equality below, so that a failure tells a lost type code from a lost
    // payload.
    EXPECT_EQ(copy.GetType(), sample.type);
    EXPECT_TRUE(copy == value);
    GeData moved = GeData(value);
    EXPECT_TRUE(moved == value);
    // Through a container and back.
    BaseContainer container;
    container.SetData(1, value);
    EXPECT_EQ(container.GetType(1), sample.type);
    EXPECT_TRUE(container.GetData(1) == value);
    // A default value of the code has the code too.
    EXPECT_EQ(GeData::MakeDefault(sample.type).GetType(), sample.type);
  }
}

// The numbers stand here as literals, because a comparison with kDataString and kDataFilename
// would still pass if the two constants were swapped.
TEST(GeDataTest, TextIsType130AndAFileNameType131) {
  // The plug-in and the document file compare these numbers; a swap would make every text read a
  // file name.
  EXPECT_EQ(GeData(String("wood")).GetType(), 130);
  EXPECT_EQ(GeData(Filename("/tex/wood.png")).GetType(), 131);
  // The container's typed setters are a second way to make such values and must tag them with the
  // same numbers.
  BaseContainer container;
  container.SetString(1, "wood");
  container.SetFilename(2, Filename("/tex/wood.png"));
  EXPECT_EQ(container.GetType(1), 130);
  EXPECT_EQ(container.GetType(2), 131);
}

TEST(GeDataTest, ReadsGiveBackWhatWasStored) {
  EXPECT_EQ(GeData(Int32{-5}).GetInt32(), -5);
  EXPECT_EQ(GeData(0.25).GetFloat(), 0.25);
  // The arguments act as numerator and denominator: 25.0 / 25.0 gives 1.0.
  EXPECT_EQ(GeData(BaseTime(25.0, 25.0)).GetTime().Get(), 1.0);
  EXPECT_EQ(GeData(Vector(1, 2, 3)).GetVector(), Vector(1, 2, 3));
  const Matrix m({1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12});
  EXPECT_EQ(GeData(m).GetMatrix(), m);
  // The one set bit lies above the low 32, so a detour through a truncated Int32 would give 0
  // here.
  EXPECT_EQ(GeData(Int64{1} << 40).GetInt64(), Int64{1} << 40);
  EXPECT_EQ(GeData("caf\xc3\xa9").GetString().utf8(), "caf\xc3\xa9");
  EXPECT_EQ(GeData(Filename("/a/b.png")).GetFilename().GetSuffix().utf8(), "png");
  BaseContainer c(7);
  c.SetInt32(1, 2);
  // An ASSERT and not an EXPECT, since the next read dereferences the pointer, and GetContainer
  // can answer null.
  ASSERT_NE(GeData(c).GetContainer(), nullptr);
  // The container belongs to the temporary GeData, which lives until the end of this statement;
  // the pointer must not be kept beyond it.
  EXPECT_EQ(GeData(c).GetContainer()->GetInt32(1), 2);
  GeData uuid;
  uuid.SetUuid(Uuid{1});
  EXPECT_EQ((*uuid.GetUuid())[0], 1);
  GeData raw;
  raw.SetRaw(kDataMissingPlugin, {4, 2});
  EXPECT_EQ(*raw.GetRaw(), (std::vector<UChar>{4, 2}));
  // A refused SetRaw answers false and leaves the earlier value alone, so the type is still
  // kDataMissingPlugin afterwards.
  EXPECT_FALSE(raw.SetRaw(kDataInt32, {1}));
  EXPECT_EQ(raw.GetType(), kDataMissingPlugin);
  GeData profile(ColorProfile::GetDefaultSGray());
  ASSERT_NE(profile.GetCustomData<ColorProfile>(), nullptr);
  EXPECT_EQ(profile.GetCustomData<ColorProfile>()->GetInfo(kProfileInfoDescription).utf8(), "sGray");
  // The template argument is checked against the stored type: asking for another class gives null,
  // not a reinterpreted pointer.
  EXPECT_EQ(profile.GetCustomData<Gradient>(), nullptr);
}

// Numbers convert among each other, by cutting the fraction and clamping to the range of the
// target. The truth value agrees with the cut integer: 0.5 becomes 0 and so false, 2.7 becomes 2
// and so true. Values that are no numbers read as 0 and false.
TEST(GeDataTest, CrossTypeReads) {
  struct Case {
    const char* name;
    GeData value;
    Int32 asInt32;
    Int64 asInt64;
    Float asFloat;
    Bool asBool;
  };
  const Float nan = std::numeric_limits<Float>::quiet_NaN();
  // -2.7 gives -2, as the cut goes toward zero and does not round down to -3. 1 << 40 read as
  // Int32 is clamped to the largest Int32, where dropping the high bits would give 0; 1e30 is
  // clamped in both integer widths. Text is not parsed, so "12" reads as 0.
  const Case cases[] = {
      {"2.7", GeData(2.7), 2, 2, 2.7, true},
      {"-2.7", GeData(-2.7), -2, -2, -2.7, true},
      {"0.5 as a truth value", GeData(0.5), 0, 0, 0.5, false},
      {"3", GeData(Int32{3}), 3, 3, 3.0, true},
      {"2 as a truth value", GeData(Int32{2}), 2, 2, 2.0, true},
      {"64-bit beyond 32 bits", GeData(Int64{1} << 40), std::numeric_limits<Int32>::max(), Int64{1} << 40,
       1099511627776.0, true},
      {"1e30", GeData(1e30), std::numeric_limits<Int32>::max(), std::numeric_limits<Int64>::max(), 1e30, true},
      {"not a number", GeData(nan), 0, 0, 0.0, false},
      {"text", GeData("12"), 0, 0, 0.0, false},
      {"vector", GeData(Vector(1, 2, 3)), 0, 0, 0.0, false},
      {"empty", GeData(), 0, 0, 0.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.GetInt32(), c.asInt32);
    EXPECT_EQ(c.value.GetInt64(), c.asInt64);
    if (c.value.GetType() == kDataFloat && std::isnan(c.value.GetFloat())) {
      EXPECT_TRUE(std::isnan(c.value.GetFloat()));
    } else {
      EXPECT_EQ(c.value.GetFloat(), c.asFloat);
    }
    EXPECT_EQ(c.value.GetBool(), c.asBool);
  }
  // Other reads of another type give the neutral value.
  EXPECT_EQ(GeData(Int32{1}).GetString().utf8(), "");
  EXPECT_EQ(GeData("x").GetVector(), Vector());
  EXPECT_EQ(GeData(Int32{1}).GetMatrix(), Matrix());
  // Reads that return a pointer answer null for a value of another type, so their result needs a
  // check before use.
  EXPECT_EQ(GeData(1.0).GetContainer(), nullptr);
  EXPECT_EQ(GeData(1.0).GetLink(nullptr), nullptr);
  EXPECT_EQ(GeData(Vector()).GetTime(), BaseTime());
  EXPECT_EQ(GeData(Int32{1}).GetCustomDataType(kCustomGradient), nullptr);
}

TEST(GeDataTest, CurvesAndGradientsHaveTheHostsTypeNumbers) {
  // Stored documents and the plug-in's curve parameters name these numbers: 1009060 the curve,
  // 1000481 the gradient.
  EXPECT_EQ(GeData(SplineData()).GetType(), 1009060);
  EXPECT_EQ(GeData(Gradient()).GetType(), 1000481);
  EXPECT_EQ(GeData(SplineData()).GetCustomData<Gradient>(), nullptr);
  EXPECT_EQ(GeData(Gradient()).GetCustomData<SplineData>(), nullptr);
  // A new curve parameter holds the host's default curve, y = x.
  const GeData made = GeData::MakeDefault(kCustomSpline);
  ASSERT_NE(made.GetCustomData<SplineData>(), nullptr);
  EXPECT_TRUE(made.GetCustomData<SplineData>()->isEqual(SplineData::identity()));
  ASSERT_NE(GeData::MakeDefault(kCustomGradient).GetCustomData<Gradient>(), nullptr);
  // A default gradient has no knots at all, so code that samples one must expect the plain
  // Vector() answer that GradientTest checks.
  EXPECT_EQ(GeData::MakeDefault(kCustomGradient).GetCustomData<Gradient>()->GetKnotCount(), 0);
}

// Each part changes a copy in place and then reads the original. If the payload were shared
// between the two, the change would show in both.
TEST(GeDataTest, CopiesAreIndependent) {
  BaseContainer inner;
  inner.SetInt32(1, 1);
  GeData original(inner);
  GeData copy = original;
  // The pointer leads into the copy itself, so this write changes the stored container without
  // another SetData.
  copy.GetContainer()->SetInt32(1, 2);
  EXPECT_EQ(original.GetContainer()->GetInt32(1), 1);

  Gradient gradient;
  gradient.InsertKnot({0.5, Vector(1.0)});
  GeData a(gradient);
  GeData b = a;
  // The type number and the class in the cast must belong together, since static_cast checks
  // nothing at run time.
  static_cast<Gradient*>(b.GetCustomDataType(kCustomGradient))->InsertKnot({1.0, Vector()});
  EXPECT_EQ(a.GetCustomData<Gradient>()->GetKnotCount(), 1);
  // The type codes still match, but a has one knot and b has two: equality looks at the contents
  // too.
  EXPECT_FALSE(a == b);

  GeData line{SplineData::identity()};
  GeData changed = line;
  static_cast<SplineData*>(changed.GetCustomDataType(kCustomSpline))->DeleteKnot(0);
  EXPECT_EQ(line.GetCustomData<SplineData>()->GetKnotCount(), 2);
  EXPECT_FALSE(line == changed);
}

TEST(GradientTest, SamplesAtAndBetweenKnots) {
  Gradient gradient;
  EXPECT_EQ(gradient.Sample(0.5), Vector());
  // Each insertion answers the knot's index (also when the knots had to move to make room).
  EXPECT_EQ(gradient.InsertKnot({1.0, Vector(0.0, 1.0, 0.0)}), 0);
  // Position 0.0 sorts before 1.0, so the answer is 0 again and the earlier knot moves to index 1.
  EXPECT_EQ(gradient.InsertKnot({0.0, Vector(1.0, 0.0, 0.0)}), 0);
  EXPECT_EQ(gradient.InsertKnot({0.5, Vector(0.0, 0.0, 1.0)}), 1);
  ASSERT_EQ(gradient.GetKnotCount(), 3);
  EXPECT_EQ(gradient.GetKnot(1).position, 0.5);  // kept in order of position

  struct Case {
    Float position;
    Vector color;
  };
  // Between two knots the colour is mixed linearly: 0.25 lies halfway from (1, 0, 0) at 0.0 to (0,
  // 0, 1) at 0.5 and gives (0.5, 0, 0.5). Outside the knots the nearest end holds, so -1.0 gives
  // the first colour and 2.0 the last.
  const Case cases[] = {
      {0.0, {1.0, 0.0, 0.0}},   {0.5, {0.0, 0.0, 1.0}},   {1.0, {0.0, 1.0, 0.0}},
      {0.25, {0.5, 0.0, 0.5}},  {0.75, {0.0, 0.5, 0.5}},  {-1.0, {1.0, 0.0, 0.0}},
      {2.0, {0.0, 1.0, 0.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    const Vector v = gradient.Sample(c.position);
    EXPECT_NEAR(v.x, c.color.x, 1e-12);
    EXPECT_NEAR(v.y, c.color.y, 1e-12);
    EXPECT_NEAR(v.z, c.color.z, 1e-12);
  }
  // NaN has no place in the order of positions, so sampling there gives the same answer as an
  // empty gradient.
  EXPECT_EQ(gradient.Sample(std::nan("")), Vector());

  // Two knots at one position make a step: the later one holds from there.
  gradient.InsertKnot({0.5, Vector(9.0)});
  EXPECT_EQ(gradient.Sample(0.5), Vector(9.0));
  // Bad arguments are answered by value: a default knot for an index past the end, -1 for a
  // position that cannot be ordered, false for a negative index.
  EXPECT_EQ(gradient.GetKnot(99), GradientKnot());
  EXPECT_EQ(gradient.InsertKnot({std::nan(""), Vector()}), -1);
  EXPECT_FALSE(gradient.RemoveKnot(-1));
}

TEST(ColorProfileTest, DefaultProfilesCarryTheirTexts) {
  struct Case {
    const ColorProfile& profile;
    const char* description;
    ColorProfileKind kind;
  };
  const Case cases[] = {
      {ColorProfile::GetDefaultSRGB(), "sRGB IEC61966-2.1", ColorProfileKind::SRGB},
      {ColorProfile::GetDefaultSGray(), "sGray", ColorProfileKind::SGray},
      {ColorProfile::GetDefaultLinearRGB(), "Linear RGB", ColorProfileKind::LinearRGB},
      {ColorProfile::GetDefaultLinearGray(), "Linear Gray", ColorProfileKind::LinearGray},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(c.profile.GetInfo(kProfileInfoDescription).utf8(), c.description);
    EXPECT_EQ(c.profile.GetInfo(kProfileInfoVendor).utf8(), "kvhost");
    EXPECT_EQ(c.profile.GetInfo(kProfileInfoModel).utf8(), c.description);
    EXPECT_FALSE(c.profile.GetInfo(kProfileInfoCopyright).IsEmpty());
    EXPECT_EQ(c.profile.kind(), c.kind);
  }
  // A profile that nobody has set up counts as sRGB.
  EXPECT_TRUE(ColorProfile().isEqual(ColorProfile::GetDefaultSRGB()));
  EXPECT_FALSE(ColorProfile::GetDefaultSGray().isEqual(ColorProfile::GetDefaultSRGB()));
  // An info id without a text gives an empty string.
  EXPECT_TRUE(ColorProfile().GetInfo(17).IsEmpty());
}

}  // namespace
}  // namespace kvhost
