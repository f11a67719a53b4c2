/*
 * Checks how a frame's declared steps become a plan of target lifetimes. Each step states which
 * attachments it reads, writes or accumulates into; the build derives from this when a target is
 * retained, dropped or released, and holds can push a release to a later point. Two tests compare
 * the resulting actions around the steps and after the samples. The last one breaks a valid frame
 * in one way at a time and expects no sequence and an exact message.
 */
#include "renderer/core/FrameSequence.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pryden {
namespace {

using Kind = LifetimeAction::Kind;

// Builds a use with any access. The last argument marks a read through the pass's own
// registration, which does not prolong the renderer's.
TargetUse use(std::string target, std::vector<int> colours, bool hasDepth, TargetAccess access,
              bool isThroughPass = false) {
  return {std::move(target), std::move(colours), hasDepth, access, isThroughPass};
}
TargetUse reads(std::string target, std::vector<int> colours, bool hasDepth = false) {
  return use(std::move(target), std::move(colours), hasDepth, TargetAccess::Read);
}
TargetUse writes(std::string target, std::vector<int> colours, bool hasDepth = false) {
  return use(std::move(target), std::move(colours), hasDepth, TargetAccess::Write);
}
TargetUse accumulates(std::string target, std::vector<int> colours, bool hasDepth = false) {
  return use(std::move(target), std::move(colours), hasDepth, TargetAccess::Accumulate);
}

// The step gets an empty function rather than none, because the build refuses a step with a null
// run.
FrameStepDeclaration step(std::string name, std::vector<TargetUse> uses, FramePhase phase = FramePhase::Sample) {
  FrameStepDeclaration declaration;
  declaration.name = std::move(name);
  declaration.phase = phase;
  declaration.uses = std::move(uses);
  declaration.run = [](const SampleContext&) {};
  return declaration;
}

// A G-buffer of two colours and depth that the renderer registers whole, a light target that the
// lights accumulate into, and an accumulation across the samples.
std::vector<FrameTargetDeclaration> targets() {
  // The fields are the name, the number of colours, whether there is depth, the registered
  // colours, whether depth is registered, and a flag set for Previous alone. No step writes
  // Previous, yet occlusion may read it, while an early read of Light is refused.
  return {
      {"GBuffer", 2, true, {0, 1}, true, false},
      {"Light", 2, false, {0, 1}, false, false},
      {"Composite", 1, false, {}, false, false},
      {"Blend", 1, false, {}, false, false},
      {"Previous", 0, true, {}, false, true},
  };
}

// The refusal cases edit these steps by index, from 0 for clear to 7 for post, and one of them
// erases the first use of compose. Reordering the steps or their uses means updating those cases
// too.
std::vector<FrameStepDeclaration> steps() {
  return {
      step("clear", {writes("Blend", {0})}, FramePhase::BeforeSamples),
      step("gbuffer", {writes("GBuffer", {0, 1}, true)}),
      step("shapes", {accumulates("GBuffer", {0, 1}, true)}),
      step("occlusion", {use("GBuffer", {1}, true, TargetAccess::Read, true), reads("Previous", {}, true)}),
      step("lights", {reads("GBuffer", {0, 1}, true), accumulates("Light", {0, 1})}),
      step("compose", {reads("Light", {0, 1}), reads("GBuffer", {0}), writes("Composite", {0})}),
      step("blend", {reads("Composite", {0}), accumulates("Blend", {0})}),
      step("post", {use("GBuffer", {0}, true, TargetAccess::Read, true)}, FramePhase::AfterSamples),
  };
}

// The reference points into the sequence, which must outlive it. An unknown name throws, so a
// misspelt row fails instead of comparing nothing.
const FrameSequence::Step& stepNamed(const FrameSequence& sequence, const std::string& name) {
  for (const auto& s : sequence.getSteps()) {
    if (s.declaration.name == name) {
      return s;
    }
  }
  throw std::logic_error("no step " + name);
}

// The one hold keeps colour 1 of the G-buffer until after compose. Its last reader is lights, so
// without the hold it would be released there, as the next test shows.
TEST(FrameSequenceTest, TheLifetimesFollowFromWhatEachStepReadsAndWrites) {
  std::string error;
  const auto sequence =
      FrameSequence::build(targets(), steps(), {{"GBuffer", {1}, false, "compose"}}, error);
  // Stops here on a refused frame, since the sequence is dereferenced below, and prints the
  // reason.
  ASSERT_TRUE(sequence) << error;
  EXPECT_TRUE(error.empty());
  struct Row {
    const char* step;
    std::vector<LifetimeAction> before;
    std::vector<LifetimeAction> after;
  };
  // The order inside each list matters, as the vectors are compared element by element; drops come
  // before releases after lights.
  const Row rows[] = {
      // The accumulation spans the samples: kept from its clear, given back once they are done.
      {"clear", {{Kind::Retain, "Blend", {0}, false}}, {}},
      // Drawn anew, then drawn over: kept from the first to the last step that draws into it.
      {"gbuffer", {{Kind::Retain, "GBuffer", {0, 1}, true}}, {}},
      {"shapes", {}, {{Kind::Drop, "GBuffer", {0, 1}, true}}},
      // A read through the pass's own registration does not keep the renderer's.
      {"occlusion", {}, {}},
      // The lights clear and accumulate in one step; the depth's last reader is the lights.
      {"lights", {{Kind::Retain, "Light", {0, 1}, false}},
       {{Kind::Drop, "Light", {0, 1}, false}, {Kind::Release, "GBuffer", {}, true}}},
      // The held colour goes first at its point, the derived ones after it, merged per target.
      {"compose", {}, {{Kind::Release, "GBuffer", {0, 1}, false}, {Kind::Release, "Light", {0, 1}, false}}},
      {"blend", {}, {}},
      {"post", {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.step);
    const auto& planned = stepNamed(*sequence, row.step);
    EXPECT_EQ(planned.before, row.before);
    EXPECT_EQ(planned.after, row.after);
  }
  // Blend is accumulated in each sample, so its drop belongs to the end of all samples and not to
  // the blend step.
  EXPECT_EQ(sequence->getAfterSamples(), (std::vector<LifetimeAction>{{Kind::Drop, "Blend", {0}, false}}));
}

// Colour 0 is held until the samples are done and depth until post. With no hold on it, colour 1
// goes after lights, its last reader, and compose is left to release only Light. The read by post
// does not conflict with the earlier release of colour 0, because it goes through the pass's own
// registration.
TEST(FrameSequenceTest, AHoldKeepsARegistrationToItsPointAfterTheSamples) {
  std::string error;
  const auto sequence = FrameSequence::build(
      targets(), steps(),
      {{"GBuffer", {0}, false, FrameSequence::kAfterSamples}, {"GBuffer", {}, true, "post"}}, error);
  ASSERT_TRUE(sequence) << error;
  EXPECT_EQ(sequence->getAfterSamples(), (std::vector<LifetimeAction>{{Kind::Drop, "Blend", {0}, false},
                                                                      {Kind::Release, "GBuffer", {0}, false}}));
  EXPECT_EQ(stepNamed(*sequence, "post").after, (std::vector<LifetimeAction>{{Kind::Release, "GBuffer", {}, true}}));
  EXPECT_EQ(stepNamed(*sequence, "lights").after,
            (std::vector<LifetimeAction>{{Kind::Drop, "Light", {0, 1}, false}, {Kind::Release, "GBuffer", {1}, false}}));
  EXPECT_EQ(stepNamed(*sequence, "compose").after,
            (std::vector<LifetimeAction>{{Kind::Release, "Light", {0, 1}, false}}));
}

// Starts each case from the valid steps without holds, so the single edit is the only cause of the
// refusal.
TEST(FrameSequenceTest, ADeclarationTheFrameCannotHonourIsRefusedWithTheStepsName) {
  struct Case {
    const char* name;
    // Takes both lists by reference and changes them in place; a case uses the one it needs and
    // ignores the other.
    std::function<void(std::vector<FrameStepDeclaration>&, std::vector<RegistrationHold>&)> edit;
    std::string message;
  };
  // Uses within a step are ordered as well: putting the read of Composite in front of its write in
  // compose is refused, although the same step writes it. Removing the read of Light from compose
  // leaves a registration without a reader, and the message names its first colour, 0.
  const Case cases[] = {
      {"a write to a target the frame does not have",
       [](auto& s, auto&) { s[5].uses.push_back(writes("Bloom", {0})); },
       "step 'compose' writes 'Bloom', which is no target of the frame"},
      {"a write to an attachment the target lacks",
       [](auto& s, auto&) { s[4].uses.push_back(writes("Light", {2})); },
       "step 'lights' writes colour 2 of 'Light', which has 2 colour attachments"},
      {"a write to the depth of a target without one",
       [](auto& s, auto&) { s[5].uses.push_back(writes("Composite", {}, true)); },
       "step 'compose' writes the depth of 'Composite', which has none"},
      {"a target named without attachments",
       [](auto& s, auto&) { s[6].uses.push_back(writes("Composite", {})); },
       "step 'blend' names 'Composite' but none of its attachments"},
      {"a read of what no step before it writes",
       [](auto& s, auto&) { s[1].uses.push_back(reads("Light", {0})); },
       "step 'gbuffer' reads colour 0 of 'Light', which no step before it writes"},
      {"a read before its writer in the same step",
       [](auto& s, auto&) { s[5].uses.insert(s[5].uses.begin(), reads("Composite", {0})); },
       "step 'compose' reads colour 0 of 'Composite', which no step before it writes"},
      {"a step before the samples after a sample step",
       [](auto& s, auto&) { s[2].phase = FramePhase::BeforeSamples; },
       "step 'shapes' runs before the samples but comes after step 'gbuffer', which runs in every sample"},
      {"two steps of one name",
       [](auto& s, auto&) { s[6].name = "compose"; },
       "two steps are named 'compose'"},
      {"a step with nothing to run",
       [](auto& s, auto&) { s[3].run = nullptr; },
       "step 'occlusion' has nothing to run"},
      {"a hold that ends before a reader",
       [](auto&, auto& h) { h.push_back({"GBuffer", {0}, false, "lights"}); },
       "the hold on 'GBuffer' colour 0 ends after 'lights', but step 'compose' reads it later"},
      {"a hold on what the registration does not hold",
       [](auto&, auto& h) { h.push_back({"Light", {}, true, "compose"}); },
       "the hold on 'Light' names depth, which the renderer's registration does not hold"},
      {"a hold until a step the frame does not have",
       [](auto&, auto& h) { h.push_back({"Light", {0}, false, "tone-mapping"}); },
       "the hold on 'Light' lasts until after 'tone-mapping', which is no step of the frame"},
      {"a registration nobody reads",
       [](auto& s, auto&) { s[5].uses.erase(s[5].uses.begin()); },
       "the renderer's registration on 'Light' holds colour 0, which no step reads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so edits do not add up.
    auto declared = steps();
    std::vector<RegistrationHold> holds;
    c.edit(declared, holds);
    std::string error;
    EXPECT_FALSE(FrameSequence::build(targets(), std::move(declared), std::move(holds), error));
    // The whole message is compared, so rewording an error in the build means changing it here
    // too.
    EXPECT_EQ(error, c.message);
  }
}

}  // namespace
}  // namespace pryden
