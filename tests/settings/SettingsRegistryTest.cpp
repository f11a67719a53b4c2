/*
 * Exercises a registry that keeps one shared object per settings entry, found either by its type
 * or by its SettingsKey. An entry must be registered before it is read, unless the caller supplies
 * a fallback, and it cannot be registered again until reset() has emptied it. Callers hold shared
 * pointers, so a reset drops the registry's reference without destroying objects that are still in
 * use. Subscribers learn of both events through a flag that they poll.
 */
#include "settings/SettingsRegistry.h"

#include <string>

#include <gtest/gtest.h>

#include "detail/RegistryFixture.h"
#include "settings/CameraDebugSettings.h"
#include "settings/EquirectRenderMode.h"
#include "settings/RenderDebugSettings.h"
#include "settings/WindowSettings.h"
#include "gl/TextureHealthChecker.h"
#include "scenemodel/VersionInformation.h"

namespace pryden {
namespace {

using shared::VersionInformation;

class SettingsRegistryTest : public test::RegistryFixture {
protected:
  // Builds a new value on each call, so the engine-defaults test compares contents and not the
  // identity of one object.
  static VersionInformation version() {
    VersionInformation v;
    v.application = "Kalvo";
    v.major = 1;
    v.minor = 2;
    v.patch = 3;
    v.build = "b7";
    v.suffix = "rc";
    v.releaseChannel = 3;
    return v;
  }
};

// Runs f and expects the registry's error with exactly this text.
template <typename F>
void expectRegistryError(F&& f, const std::string& message) {
  try {
    f();
    // ADD_FAILURE records the failure without leaving the function. An exception of another type
    // is not caught here and goes on to the test framework.
    ADD_FAILURE() << "no exception, expected \"" << message << "\"";
  } catch (const SettingsRegistryError& error) {
    EXPECT_EQ(std::string(error.what()), message);
  }
}

// The first check spells the message out while the next ones use the constant, so together they
// fix the constant's text as well.
TEST_F(SettingsRegistryTest, ReadingBeforeRegistrationThrowsUnlessAFallbackIsGiven) {
  expectRegistryError([] { (void)registry().get<RenderDebugSettings>(); },
                      "Please ensure that this type or this key is initialized!");
  expectRegistryError([] { (void)registry().getRenderMode(); }, SettingsRegistry::notInitializedMessage);
  expectRegistryError([] { (void)registry().getUseReverseZBuffer(); }, SettingsRegistry::notInitializedMessage);

  const auto fallback = std::make_shared<RenderDebugSettings>();
  // Compares pointers: the caller gets its own fallback object back, not a copy.
  EXPECT_EQ(registry().get<RenderDebugSettings>(fallback), fallback);
  // The fallback is not stored.
  expectRegistryError([] { (void)registry().get<RenderDebugSettings>(); }, SettingsRegistry::notInitializedMessage);
}

TEST_F(SettingsRegistryTest, EveryHolderSharesTheOneObject) {
  registry().registerSettings<SettingsKey::CameraDebugSettings>();
  const auto first = registry().get<CameraDebugSettings>();
  // Looking up by key and by type must lead to the same entry, so the pointers are equal and a
  // change made through one is visible through the other.
  const auto second = registry().get<SettingsKey::CameraDebugSettings>();
  ASSERT_EQ(first, second);
  first->useDebugCamera = true;
  EXPECT_TRUE(second->useDebugCamera);
  // A fallback is ignored while the entry is set.
  EXPECT_EQ(registry().get<CameraDebugSettings>(std::make_shared<CameraDebugSettings>()), first);
}

TEST_F(SettingsRegistryTest, RegisteringTwiceThrowsAndKeepsTheFirstObject) {
  // The argument becomes the entry's starting value. False is telling because the engine defaults
  // register true here, so the last check would notice a replacement by a default object.
  registry().registerSettings<SettingsKey::WindowSettings>(WindowSettings{false});
  const auto first = registry().get<WindowSettings>();
  expectRegistryError([] { registry().registerSettings<SettingsKey::WindowSettings>(); },
                      "This type or this key is already initialized!");
  EXPECT_EQ(registry().get<WindowSettings>(), first);
  EXPECT_FALSE(first->systemMenuEnabled);
}

// registerEngineDefaults fills the whole registry in one call, taking its input from the
// application's store and the version.
TEST_F(SettingsRegistryTest, EngineDefaultsRegisterEveryEntryOnce) {
  SettingsManager application;
  application.setInt("DebugContext", 1);
  application.setBool("EnableDebugUi", true, true);
  registry().registerEngineDefaults(application, version());

  EXPECT_EQ(*registry().get<VersionInformation>(), version());
  EXPECT_EQ(registry().getRenderMode()->load(), 3);
  EXPECT_TRUE(*registry().getUseReverseZBuffer());
  EXPECT_FALSE(*registry().getUseCompressedNormals());
  EXPECT_TRUE(registry().get<WindowSettings>()->systemMenuEnabled);
  EXPECT_EQ(*registry().get<EquirectRenderMode>(), EquirectRenderMode::ViaSlices);
  EXPECT_EQ(registry().get<quillo::gl::TextureNanInfStats>()->nanCount, 0u);
  // Relies on the keys running from 0 without gaps and on Count being last. A key added to the
  // enum but not registered by the engine defaults fails here with its index.
  for (std::size_t i = 0; i < static_cast<std::size_t>(SettingsKey::Count); ++i) {
    EXPECT_TRUE(registry().isRegistered(static_cast<SettingsKey>(i))) << "entry " << i;
  }
  // The keyed store is a copy of the application's settings, overrides included.
  EXPECT_EQ(registry().settings().getInt("DebugContext", 0), 1);
  EXPECT_TRUE(registry().settings().getBool("EnableDebugUi", false));
  // Changes the source after registration; the registry must still give 1 because it holds its own
  // copy.
  application.setInt("DebugContext", 2);
  EXPECT_EQ(registry().settings().getInt("DebugContext", 0), 1);

  // Kept to show that the refused second call leaves the existing object in place.
  const auto debugSettings = registry().get<RenderDebugSettings>();
  expectRegistryError([&] { registry().registerEngineDefaults(application, version()); },
                      SettingsRegistry::alreadyInitializedMessage);
  EXPECT_EQ(registry().get<RenderDebugSettings>(), debugSettings);
}

// A stored RenderMode beats the caller's argument, which beats the built-in 3. In the last row 2
// is stored and 4 is given, so 2 is expected.
TEST_F(SettingsRegistryTest, RenderModeComesFromTheSettingsThenTheCallerThenThree) {
  const struct {
    const char* name;
    std::optional<std::int32_t> stored;
    std::optional<std::int32_t> given;
    std::int32_t expected;
  } cases[] = {
      {"nothing", std::nullopt, std::nullopt, 3},
      {"given", std::nullopt, 1, 1},
      {"stored", 2, std::nullopt, 2},
      {"stored and given", 2, 4, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed in each round, because registerEngineDefaults throws while entries from the previous
    // round are still registered.
    registry().reset();
    SettingsManager application;
    if (c.stored) {
      application.setInt("RenderMode", *c.stored);
    }
    registry().registerEngineDefaults(application, version(), c.given);
    EXPECT_EQ(registry().getRenderMode()->load(), c.expected);
  }
}

// The pointer taken before the reset keeps its object alive, so the object can still be read
// although the registry now reports the entry as uninitialized.
TEST_F(SettingsRegistryTest, ResetEmptiesEntriesButHoldersKeepTheirObjects) {
  registry().registerEngineDefaults(SettingsManager(), version());
  const auto held = registry().get<RenderDebugSettings>();
  held->showOrigin = true;
  registry().reset();
  expectRegistryError([] { (void)registry().get<RenderDebugSettings>(); }, SettingsRegistry::notInitializedMessage);
  expectRegistryError([] { (void)registry().get<VersionInformation>(); }, SettingsRegistry::notInitializedMessage);
  EXPECT_TRUE(held->showOrigin);
  EXPECT_EQ(held->exportNames.size(), 17u);

  registry().registerEngineDefaults(SettingsManager(), version());
  // This comparison is reliable because held is still alive, so the new object cannot have been
  // given the same address.
  EXPECT_NE(registry().get<RenderDebugSettings>(), held);
  EXPECT_FALSE(registry().get<RenderDebugSettings>()->showOrigin);
}

// takeChanged() returns the flag and clears it, so one registration is reported once and the
// second call gives false. Notices are per key: registering another entry leaves the flag alone,
// and so does anything after unsubscribe.
TEST_F(SettingsRegistryTest, SubscribersHearOfRegistrationAndReset) {
  SettingsSubscriber subscriber;
  registry().subscribe(SettingsKey::TraceSettings, subscriber);
  registry().registerSettings<SettingsKey::TraceSettings>();
  EXPECT_TRUE(subscriber.takeChanged());
  EXPECT_FALSE(subscriber.takeChanged());
  registry().registerSettings<SettingsKey::ShadowDebugSettings>();  // another entry
  EXPECT_FALSE(subscriber.takeChanged());
  registry().reset();
  EXPECT_TRUE(subscriber.takeChanged());
  registry().unsubscribe(SettingsKey::TraceSettings, subscriber);
  registry().registerSettings<SettingsKey::TraceSettings>();
  EXPECT_FALSE(subscriber.takeChanged());
}

}  // namespace
}  // namespace pryden
