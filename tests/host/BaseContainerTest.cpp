/*
 * Exercises BaseContainer, a list of id/value entries, through its public calls. The first test
 * builds a small container per table row, dumps it to text entry by entry and compares that text
 * with an expected string, so order, duplicates and types are all checked at once. The later tests
 * cover reads with default values, copies that share nothing with their source, and change notices
 * that climb from nested containers to the observer of the outermost one.
 */
#include "host/values/BaseContainer.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "host/values/IChangeObserver.h"

namespace kvhost {
namespace {

// The container as its browse sees it: "id=type:value" per entry, "id=-" for an entry without value.
std::string browse(const BaseContainer& c) {
  // Entries are read by position rather than by id, so duplicate ids and their order show in the
  // text. Nested containers recurse inside braces, as in "9=132:{1=15:1 2=130:x}".
  std::string out;
  for (Int i = 0; i < c.GetEntryCount(); ++i) {
    if (!out.empty()) out += ' ';
    out += std::to_string(c.GetIndexId(i)) + '=';
    const GeData* v = c.GetIndexData(i);
    // An entry without value gives a null pointer, so this check has to come before the type is
    // read.
    if (v == nullptr) {
      out += '-';
      continue;
    }
    out += std::to_string(v->GetType()) + ':';
    switch (v->GetType()) {
      case kDataInt32: out += std::to_string(v->GetInt32()); break;
      case kDataFloat: out += String::FloatToString(v->GetFloat(), -1, -1).utf8(); break;
      case kDataString: out += v->GetString().utf8(); break;
      case kDataContainer: out += "{" + browse(*v->GetContainer()) + "}"; break;
      // Other types leave just their number and the colon: two different vectors would look the
      // same in this text.
      default: break;
    }
  }
  return out;
}

TEST(BaseContainerTest, Semantics) {
  struct Case {
    const char* name;
    // A function rather than a finished container, so that building happens inside the loop and an
    // EXPECT within a builder is reported under its case name.
    std::function<BaseContainer()> build;
    const char* expected;
  };
  const Case cases[] = {
      {"entries keep the order they were made in",
       [] {
         BaseContainer c;
         c.SetInt32(30, 1);
         c.SetInt32(10, 2);
         c.SetInt32(20, 3);
         return c;
       },
       "30=15:1 10=15:2 20=15:3"},
      {"set replaces the first of two equal ids",
       [] {
         BaseContainer c;
         // InsertData appends without looking for an equal id, which is how duplicates arise here.
         c.InsertData(5, GeData(Int32{1}));
         c.InsertData(5, GeData(Int32{2}));
         c.SetInt32(5, 9);
         return c;
       },
       "5=15:9 5=15:2"},
      {"insert keeps both",
       [] {
         BaseContainer c;
         c.SetString(1, "a");
         c.InsertData(1, GeData("b"));
         return c;
       },
       "1=130:a 1=130:b"},
      {"set of another type replaces the value and its type",
       [] {
         BaseContainer c;
         c.SetInt32(1, 4);
         c.SetFloat(1, 0.5);
         return c;
       },
       "1=19:0.5"},
      {"an entry without value is counted by the browse",
       [] {
         BaseContainer c;
         c.SetInt32(1, 1);
         c.InsertEntryWithoutValue(2);
         c.SetInt32(3, 3);
         return c;
       },
       "1=15:1 2=- 3=15:3"},
      {"merge replaces equal ids and keeps the others",
       [] {
         BaseContainer c;
         c.SetInt32(1, 1);
         c.SetInt32(2, 2);
         BaseContainer other;
         other.SetInt32(2, 20);
         other.SetInt32(3, 30);
         // Id 2 keeps its position and only gets the value 20; id 3 is new and goes to the end.
         c.MergeContainer(other);
         return c;
       },
       "1=15:1 2=15:20 3=15:30"},
      {"remove takes the first entry of an id",
       [] {
         BaseContainer c;
         c.InsertData(1, GeData(Int32{1}));
         c.SetInt32(2, 2);
         c.InsertData(1, GeData(Int32{3}));
         EXPECT_TRUE(c.RemoveData(1));
         EXPECT_FALSE(c.RemoveData(99));
         // Two entries are left, at positions 0 and 1, so position 5 removes nothing.
         EXPECT_FALSE(c.RemoveIndex(5));
         return c;
       },
       "2=15:2 1=15:3"},
      {"sub-containers by value and by instance",
       [] {
         BaseContainer inner(7);
         inner.SetInt32(1, 1);
         BaseContainer c;
         c.SetContainer(9, inner);
         inner.SetInt32(1, 2);  // the copy in c stays
         // The instance is a pointer to the container stored in c, so the string lands in c
         // itself.
         c.GetContainerInstance(9)->SetString(2, "x");
         BaseContainer copy = c.GetContainer(9);
         copy.SetInt32(3, 3);  // and so does c when its copy changes
         return c;
       },
       "9=132:{1=15:1 2=130:x}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(browse(c.build()), c.expected);
  }
}

TEST(BaseContainerTest, TypedReadsWithDefaults) {
  BaseContainer c(42);
  c.SetFloat(1, 2.7);
  c.SetFloat(2, -2.7);
  c.SetInt32(3, 3);
  c.SetString(4, "12");
  c.SetInt64(5, Int64{1} << 33);
  c.SetVector(6, Vector(1, 2, 3));
  c.InsertEntryWithoutValue(7);
  EXPECT_EQ(c.GetId(), 42);

  EXPECT_EQ(c.GetInt32(1), 2);
  // Conversion cuts towards zero: rounding down would give -3 here, and rounding to nearest would
  // give 3 for 2.7 above.
  EXPECT_EQ(c.GetInt32(2), -2);
  EXPECT_EQ(c.GetFloat(3), 3.0);
  EXPECT_EQ(c.GetInt32(4, -1), -1);  // text does not convert: the default
  EXPECT_EQ(c.GetInt64(5), Int64{1} << 33);
  EXPECT_EQ(c.GetBool(3), true);
  EXPECT_EQ(c.GetInt32(99, 7), 7);
  // An entry without value reads like a missing id: the caller's default comes back.
  EXPECT_EQ(c.GetInt32(7, 8), 8);
  EXPECT_EQ(c.GetFloat(99, 0.5), 0.5);
  EXPECT_EQ(c.GetVector(99, Vector(0.5)), Vector(0.5));
  // The entry exists, but an integer is not widened to a vector, nor turned into text below.
  EXPECT_EQ(c.GetVector(3, Vector(0.5)), Vector(0.5));
  EXPECT_EQ(c.GetVector(6), Vector(1, 2, 3));
  EXPECT_EQ(c.GetString(3, "d").utf8(), "d");
  EXPECT_EQ(c.GetString(4).utf8(), "12");
  EXPECT_EQ(c.GetBool(99, true), true);

  EXPECT_EQ(c.GetType(1), kDataFloat);
  EXPECT_EQ(c.GetType(4), kDataString);
  EXPECT_EQ(c.GetType(99), kDataNone);
  // GetType and GetDataPointer answer the same for a valueless entry and a missing id, so neither
  // can tell the two apart.
  EXPECT_EQ(c.GetType(7), kDataNone);
  EXPECT_EQ(c.GetDataPointer(7), nullptr);
  EXPECT_EQ(c.GetDataPointer(99), nullptr);
  EXPECT_EQ(c.GetContainerInstance(1), nullptr);
  EXPECT_EQ(c.GetContainer(99).GetEntryCount(), 0);

  // Browse outside the container answers the neutral value.
  EXPECT_EQ(c.GetIndexId(-1), 0);
  EXPECT_EQ(c.GetIndexData(100), nullptr);
  // Positions count from 0, so the fourth entry made is at 3.
  EXPECT_EQ(c.FindIndex(4), 3);
  EXPECT_EQ(c.FindIndex(99), -1);
}

TEST(BaseContainerTest, CopiesAreIndependent) {
  BaseContainer inner;
  inner.SetInt32(1, 1);
  BaseContainer original(3);
  original.SetContainer(9, inner);
  original.SetString(2, "a");

  BaseContainer copy = original;
  EXPECT_TRUE(copy == original);
  copy.SetString(2, "b");
  // The nested container must be copied too; with a shared one this write would show in the
  // original.
  copy.GetContainerInstance(9)->SetInt32(1, 2);
  EXPECT_EQ(original.GetString(2).utf8(), "a");
  EXPECT_EQ(original.GetContainerInstance(9)->GetInt32(1), 1);
  EXPECT_FALSE(copy == original);

  BaseContainer target;
  EXPECT_TRUE(original.CopyTo(&target));
  EXPECT_TRUE(target == original);
  EXPECT_FALSE(original.CopyTo(nullptr));
  target.FlushAll();
  EXPECT_EQ(target.GetEntryCount(), 0);
  EXPECT_EQ(original.GetEntryCount(), 2);
}

struct CountingObserver : IChangeObserver {
  void observedChange(Int32 kind) override {
    ++changes;
    lastKind = kind;
  }
  int changes = 0;
  Int32 lastKind = 0;
};

TEST(BaseContainerTest, TellsItsObserverOfChangesAlsoThroughSubContainers) {
  CountingObserver observer;
  BaseContainer c;
  c.setObserver(&observer, 4);
  c.SetInt32(1, 1);
  EXPECT_EQ(observer.changes, 1);
  EXPECT_EQ(observer.lastKind, 4);

  c.SetContainer(2, BaseContainer());
  // Storing the sub-container already counted as a change, so the writes below are measured from
  // here.
  const int before = observer.changes;
  BaseContainer* sub = c.GetContainerInstance(2);
  sub->SetInt32(5, 5);
  sub->SetContainer(6, BaseContainer());
  sub->GetContainerInstance(6)->SetInt32(7, 7);
  // Two writes in sub and one a level deeper each reach the top observer exactly once.
  EXPECT_EQ(observer.changes, before + 3);

  // Moving the container keeps the sub-containers reporting to their new parent.
  BaseContainer moved = std::move(c);
  CountingObserver other;
  moved.setObserver(&other, 4);
  moved.GetContainerInstance(2)->GetContainerInstance(6)->SetInt32(8, 8);
  EXPECT_EQ(other.changes, 1);

  // Reads change nothing.
  const int reads = other.changes;
  (void)moved.GetInt32(1);
  (void)moved.GetContainer(2);
  EXPECT_EQ(other.changes, reads);
}

}  // namespace
}  // namespace kvhost
