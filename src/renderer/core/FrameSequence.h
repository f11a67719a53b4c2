#pragma once

// The frame as data: its steps in order, each naming the targets it reads and writes, the settings
// that switch it on and the GL state it runs with. Built once from the declarations, the sequence
// knows when the pooled buffers of each target are borrowed and given back: a target keeps its own
// buffers from the step that starts drawing into them to the last step that draws into them again
// (accumulates), and the renderer's registration on a target lets go of its textures after the last
// step that reads them (or a later step a hold names; at one point the held releases come first, in
// the order of the holds). A declaration that names a target the frame
// does not have, an attachment it lacks, or reads what no step before it writes is refused, with
// the step's name in the message. Building needs no GL; running is the renderer's.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>


namespace pryden {

struct SampleContext;

// Where a step runs: once before the super-samples, in every sample, or once after them.
enum class FramePhase { BeforeSamples, Sample, AfterSamples };

// How a step uses attachments of a target.
enum class TargetAccess {
  // Samples what an earlier step wrote, through the renderer's registration on the target.
  Read,
  // Draws them anew: the target borrows fresh buffers when it is bound.
  Write,
  // Draws into what is there (after a write, or after its own clear): the target keeps the
  // buffers from the first step of the run to the last accumulation.
  Accumulate,
};

// Attachments of one target as a step uses them.
struct TargetUse {
  std::string target;
  std::vector<int> colours;
  bool hasDepth = false;
  TargetAccess access = TargetAccess::Read;
  // A read through the pass's own registration, which the step's releaseInputs lets go of: the
  // renderer's registration does not wait for it.
  bool isThroughPass = false;
};

// How the renderer wraps a step: a timed pass (debug group, trace event, GPU timer, the step list),
// a traced region (debug group and trace event only) or a plain region. All three run inside the
// state tracker.
enum class StepScope { Timed, Traced, Plain };

struct FrameStepDeclaration {
  std::string name{};
  FramePhase phase = FramePhase::Sample;
  StepScope scope = StepScope::Timed;
  std::vector<TargetUse> uses{};
  // The settings and conditions that switch the step on, as a reader of the frame would say them.
  std::string switchedOnBy{};
  // Null: always on.
  std::function<bool(const SampleContext&)> isOn{};
  // Runs with the sample's jitter on the render camera (else with the camera unjittered).
  bool isJittered = true;
  std::function<void(const SampleContext&)> run{};
  // The pass lets go of its own registrations at the step's place, whether or not the step ran.
  std::function<void()> releaseInputs{};
};

// A buffered target of the frame, by its name, and what the renderer's registration on it holds.
struct FrameTargetDeclaration {
  std::string name;
  int colourCount = 0;
  bool hasDepth = false;
  std::vector<int> registeredColours;
  bool isDepthRegistered = false;
  // Its content comes from outside the sequence (an earlier frame, a pass's own work): steps may
  // read it without a writer before them.
  bool isExternal = false;
};

// The renderer's registration keeps these attachments until after the step named (kAfterSamples:
// when the samples are done) even when the last step reading them comes earlier.
struct RegistrationHold {
  std::string target;
  std::vector<int> colours;
  bool hasDepth = false;
  std::string untilAfter;
};

// A change of a target's buffers at a point of the sequence.
struct LifetimeAction {
  enum class Kind {
    Retain,   // the target keeps the buffers over its unbinds
    Drop,     // the target gives them back now (registrations may still hold them)
    Release,  // the renderer's registration lets go of the textures
  };
  Kind kind = Kind::Retain;
  std::string target;
  std::vector<int> colours;
  bool hasDepth = false;
  bool operator==(const LifetimeAction&) const = default;
};

class FrameSequence {
public:
  // The name of the point after the last sample in holds and in the text of the plan.
  static constexpr const char* kAfterSamples = "the samples";

  struct Step {
    FrameStepDeclaration declaration;
    std::vector<LifetimeAction> before;
    std::vector<LifetimeAction> after;
  };

  // Empty, with the reason in `error`, when a declaration is refused.
  [[nodiscard]] static std::optional<FrameSequence> build(std::vector<FrameTargetDeclaration> targets,
                                                          std::vector<FrameStepDeclaration> steps,
                                                          std::vector<RegistrationHold> holds, std::string& error);

  const std::vector<Step>& getSteps() const { return m_steps; }
  // What happens once the samples are done, before the steps after them.
  const std::vector<LifetimeAction>& getAfterSamples() const { return m_afterSamples; }
  const std::vector<FrameTargetDeclaration>& getTargets() const { return m_targets; }
  // The sequence with its derived lifetimes as text, one step a line.
  std::string describe() const;

private:
  std::vector<FrameTargetDeclaration> m_targets;
  std::vector<Step> m_steps;
  std::vector<LifetimeAction> m_afterSamples;
};

}  // namespace pryden
