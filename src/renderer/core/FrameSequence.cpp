/*
 * Checks the declared targets, steps and holds of a frame and derives from them when each target's
 * buffers are retained, dropped and released. The build first settles names, phases and
 * read-after-write order, so the later stages can look up targets and steps by name without
 * failing. It then follows each attachment through the steps to find its accumulation runs, and
 * finds the last reader of each registered attachment. The resulting actions gather in lists per
 * step, plus a pair for the point after the samples, and are merged into the finished sequence
 * last. Any refusal leaves through one helper that fills the error text.
 */
#include "renderer/core/FrameSequence.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <utility>

namespace pryden {

namespace {

// An attachment: a colour index, or kDepth.
constexpr int kDepth = -1;

std::string attachmentName(int attachment) {
  return attachment == kDepth ? std::string("depth") : "colour " + std::to_string(attachment);
}

// Puts colours and depth into one list of integers, so the checks and lifetime rules below treat
// both alike. Depth comes last.
std::vector<int> attachmentsOf(const std::vector<int>& colours, bool hasDepth) {
  std::vector<int> attachments = colours;
  if (hasDepth) {
    attachments.push_back(kDepth);
  }
  return attachments;
}

const char* phaseName(FramePhase phase) {
  switch (phase) {
    case FramePhase::BeforeSamples: return "before the samples";
    case FramePhase::Sample: return "in every sample";
    case FramePhase::AfterSamples: return "after the samples";
  }
  return "";
}

// Collects the actions of one point, one per kind and target, the attachments merged in order.
class ActionList {
public:
  // Merges by kind and target: adding Retain 'a' 1, then Retain 'a' 0, then Retain 'a' depth
  // leaves one action with both colours and the depth flag. Actions keep the order in which their
  // kind and target first appeared, and repeated attachments are ignored.
  void add(LifetimeAction::Kind kind, const std::string& target, int attachment) {
    auto found = std::find_if(m_actions.begin(), m_actions.end(), [&](const LifetimeAction& action) {
      return action.kind == kind && action.target == target;
    });
    if (found == m_actions.end()) {
      m_actions.push_back(LifetimeAction{kind, target, {}, false});
      // The push may have moved the vector's storage, so the iterator is taken anew.
      found = std::prev(m_actions.end());
    }
    if (attachment == kDepth) {
      found->hasDepth = true;
    } else if (std::find(found->colours.begin(), found->colours.end(), attachment) == found->colours.end()) {
      found->colours.push_back(attachment);
    }
  }
  void appendTo(std::vector<LifetimeAction>& actions) const {
    for (LifetimeAction action : m_actions) {
      // Sorts a copy, so the colours come out ascending whatever order the declarations listed
      // them in, and the list itself stays unchanged.
      std::sort(action.colours.begin(), action.colours.end());
      actions.push_back(std::move(action));
    }
  }

private:
  std::vector<LifetimeAction> m_actions;
};

}  // namespace

std::optional<FrameSequence> FrameSequence::build(std::vector<FrameTargetDeclaration> targets,
                                                  std::vector<FrameStepDeclaration> steps,
                                                  std::vector<RegistrationHold> holds, std::string& error) {
  // Every refusal returns through here, so an empty result always comes with a reason in `error`.
  const auto refuse = [&error](const std::string& reason) {
    error = reason;
    return std::optional<FrameSequence>();
  };
  // Maps names to positions in `targets`. The vector must keep its order and contents until the
  // last lookup, which is why it is moved into the sequence only at the end.
  std::map<std::string, std::size_t> targetIndex;
  for (std::size_t t = 0; t < targets.size(); ++t) {
    if (!targetIndex.emplace(targets[t].name, t).second) {
      return refuse("two targets are named '" + targets[t].name + "'");
    }
  }
  std::map<std::string, std::size_t> stepIndex;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const FrameStepDeclaration& step = steps[i];
    if (!stepIndex.emplace(step.name, i).second) {
      return refuse("two steps are named '" + step.name + "'");
    }
    // Relies on the enumerators of FramePhase being declared in running order. Comparing
    // neighbours is enough to prove the whole list ordered.
    if (i > 0 && step.phase < steps[i - 1].phase) {
      return refuse("step '" + step.name + "' runs " + phaseName(step.phase) + " but comes after step '" +
                    steps[i - 1].name + "', which runs " + phaseName(steps[i - 1].phase));
    }
    if (!step.run) {
      return refuse("step '" + step.name + "' has nothing to run");
    }
  }

  // Every attachment a step names exists; every read follows a write of that attachment.
  std::set<std::pair<std::string, int>> written;
  // Walks the steps in list order, with `written` holding what earlier steps produced. A step
  // counts as a writer whatever its isOn would answer, because conditions are not evaluated here.
  for (const FrameStepDeclaration& step : steps) {
    for (const TargetUse& use : step.uses) {
      const auto found = targetIndex.find(use.target);
      const char* verb = use.access == TargetAccess::Read ? "reads" : "writes";
      if (found == targetIndex.end()) {
        return refuse("step '" + step.name + "' " + verb + " '" + use.target + "', which is no target of the frame");
      }
      const FrameTargetDeclaration& target = targets[found->second];
      // A use without attachments would pass the checks below and then have no effect on any
      // lifetime, so it is refused here.
      if (use.colours.empty() && !use.hasDepth) {
        return refuse("step '" + step.name + "' names '" + use.target + "' but none of its attachments");
      }
      for (const int colour : use.colours) {
        if (colour < 0 || colour >= target.colourCount) {
          return refuse("step '" + step.name + "' " + verb + " colour " + std::to_string(colour) + " of '" +
                        use.target + "', which has " + std::to_string(target.colourCount) + " colour attachments");
        }
      }
      if (use.hasDepth && !target.hasDepth) {
        return refuse("step '" + step.name + "' " + verb + " the depth of '" + use.target + "', which has none");
      }
    }
    // Reads first: a step that reads and writes an attachment must find it written before it.
    for (const TargetUse& use : step.uses) {
      // The loop above has proved the target name, so the lookup cannot insert a new entry. List
      // order alone counts: a step cannot read what a later step wrote in the previous sample
      // unless the target is external.
      if (use.access != TargetAccess::Read || targets[targetIndex[use.target]].isExternal) {
        continue;
      }
      for (const int attachment : attachmentsOf(use.colours, use.hasDepth)) {
        if (!written.contains({use.target, attachment})) {
          return refuse("step '" + step.name + "' reads " + attachmentName(attachment) + " of '" + use.target +
                        "', which no step before it writes");
        }
      }
    }
    for (const TargetUse& use : step.uses) {
      // Accumulate counts as a write too, and needs no write before it, since a step may clear the
      // attachment itself and then draw into it.
      if (use.access != TargetAccess::Read) {
        for (const int attachment : attachmentsOf(use.colours, use.hasDepth)) {
          written.insert({use.target, attachment});
        }
      }
    }
  }

  // Drops and releases are kept apart so that, at the same step, all drops can be put out before
  // the releases, whichever was found first.
  std::vector<ActionList> before(steps.size());
  std::vector<ActionList> afterDrops(steps.size());
  std::vector<ActionList> afterReleases(steps.size());
  ActionList afterSamplesDrops;
  ActionList afterSamplesReleases;
  // Picks the list for the end of a run. If a run starts at a BeforeSamples step and last
  // accumulates in a Sample step, dropping after that step would give the buffers back in the
  // first sample while later samples still draw into them.
  const auto afterPoint = [&](std::size_t start, std::size_t last, std::vector<ActionList>& lists,
                              ActionList& afterSamples) -> ActionList& {
    // A run that begins before the samples and ends in them ends when the samples are done.
    if (steps[last].phase == FramePhase::Sample && steps[start].phase != FramePhase::Sample) {
      return afterSamples;
    }
    return lists[last];
  };

  // Runs of accumulation: retain at their first step, drop after their last accumulation.
  for (const FrameTargetDeclaration& target : targets) {
    // Runs are followed per attachment, since one target's colours and depth may be written and
    // accumulated by different steps. ActionList joins them again where their points coincide.
    std::vector<int> attachments;
    for (int c = 0; c < target.colourCount; ++c) {
      attachments.push_back(c);
    }
    if (target.hasDepth) {
      attachments.push_back(kDepth);
    }
    for (const int attachment : attachments) {
      struct Run {
        std::size_t start = 0;
        std::size_t last = 0;
        bool isAccumulating = false;
      };
      std::optional<Run> open;
      // Ends the open run. One that was written but never accumulated into gets no actions,
      // because its buffers need not outlive the step's own binding.
      const auto close = [&]() {
        if (open && open->isAccumulating) {
          before[open->start].add(LifetimeAction::Kind::Retain, target.name, attachment);
          afterPoint(open->start, open->last, afterDrops, afterSamplesDrops)
              .add(LifetimeAction::Kind::Drop, target.name, attachment);
        }
        open.reset();
      };
      for (std::size_t i = 0; i < steps.size(); ++i) {
        for (const TargetUse& use : steps[i].uses) {
          const auto listed = attachmentsOf(use.colours, use.hasDepth);
          if (use.target != target.name || std::find(listed.begin(), listed.end(), attachment) == listed.end()) {
            continue;
          }
          // A fresh write ends the previous run and starts another. With Write at step 0,
          // Accumulate at 2 and 4, and Write at 6, the buffers are retained before step 0 and
          // dropped after step 4; the run from step 6 adds nothing.
          if (use.access == TargetAccess::Write) {
            close();
            open = Run{i, i, false};
          } else if (use.access == TargetAccess::Accumulate) {
            // Accumulation without a write before it starts a run of its own, so the retain falls
            // before this very step.
            if (!open) {
              open = Run{i, i, true};
            }
            open->isAccumulating = true;
            open->last = i;
          }
        }
      }
      // The last run has no later write to end it.
      close();
    }
  }

  // The renderer's registrations: released after their last reader, or where a hold says.
  std::map<std::pair<std::string, int>, const RegistrationHold*> heldAttachments;
  for (const RegistrationHold& hold : holds) {
    const auto found = targetIndex.find(hold.target);
    if (found == targetIndex.end()) {
      return refuse("a hold names '" + hold.target + "', which is no target of the frame");
    }
    if (hold.untilAfter != kAfterSamples && !stepIndex.contains(hold.untilAfter)) {
      return refuse("the hold on '" + hold.target + "' lasts until after '" + hold.untilAfter +
                    "', which is no step of the frame");
    }
    const FrameTargetDeclaration& target = targets[found->second];
    for (const int attachment : attachmentsOf(hold.colours, hold.hasDepth)) {
      const bool isRegistered = attachment == kDepth ? target.isDepthRegistered
                                                     : std::find(target.registeredColours.begin(),
                                                                 target.registeredColours.end(),
                                                                 attachment) != target.registeredColours.end();
      if (!isRegistered) {
        return refuse("the hold on '" + hold.target + "' names " + attachmentName(attachment) +
                      ", which the renderer's registration does not hold");
      }
      // Points into `holds`, which must not change while this map is in use.
      heldAttachments[{hold.target, attachment}] = &hold;
    }
  }
  // Held releases come first at their point, in the order the holds are declared.
  for (const RegistrationHold& hold : holds) {
    // The hold's step name was checked in the loop above. Filling these lists before the automatic
    // releases puts held targets first; a later release of the same target at the same point joins
    // the held action, so a held colour 1 and an automatic colour 0 become one release of 0 and 1.
    ActionList& list = hold.untilAfter == kAfterSamples ? afterSamplesReleases
                                                        : afterReleases[stepIndex[hold.untilAfter]];
    for (const int attachment : attachmentsOf(hold.colours, hold.hasDepth)) {
      list.add(LifetimeAction::Kind::Release, hold.target, attachment);
    }
  }

  std::map<std::pair<std::string, int>, std::size_t> lastReader;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    for (const TargetUse& use : steps[i].uses) {
      // Reads through a pass's own registration are left out, as they do not depend on the
      // renderer's registration. Later steps overwrite earlier ones, which leaves the highest
      // reading step for each attachment.
      if (use.access == TargetAccess::Read && !use.isThroughPass) {
        for (const int attachment : attachmentsOf(use.colours, use.hasDepth)) {
          lastReader[{use.target, attachment}] = i;
        }
      }
    }
  }
  for (const FrameTargetDeclaration& target : targets) {
    for (const int attachment : attachmentsOf(target.registeredColours, target.isDepthRegistered)) {
      const std::pair<std::string, int> key{target.name, attachment};
      const auto reader = lastReader.find(key);
      const auto held = heldAttachments.find(key);
      if (held == heldAttachments.end()) {
        // Without a reader or a hold there is no point at which to release the attachment, so the
        // declaration is refused.
        if (reader == lastReader.end()) {
          return refuse("the renderer's registration on '" + target.name + "' holds " + attachmentName(attachment) +
                        ", which no step reads");
        }
        afterReleases[reader->second].add(LifetimeAction::Kind::Release, target.name, attachment);
        continue;
      }
      const std::string& until = held->second->untilAfter;
      // A hold may end at the last reader's own step, but not before it: a hold until step 3 with
      // a last reader at step 5 is refused.
      if (reader != lastReader.end() && until != kAfterSamples && stepIndex[until] < reader->second) {
        return refuse("the hold on '" + target.name + "' " + attachmentName(attachment) + " ends after '" + until +
                      "', but step '" + steps[reader->second].name + "' reads it later");
      }
      // The actions after the samples run ahead of the AfterSamples steps, so a reader in that
      // phase would find its texture already released.
      if (reader != lastReader.end() && until == kAfterSamples &&
          steps[reader->second].phase == FramePhase::AfterSamples) {
        return refuse("the hold on '" + target.name + "' " + attachmentName(attachment) +
                      " ends with the samples, but step '" + steps[reader->second].name + "' reads it later");
      }
    }
  }
  // All checks are done, so the declarations can now be moved out; nothing below may look at
  // `targets` or `steps[i]` after its move.
  FrameSequence sequence;
  sequence.m_targets = std::move(targets);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    Step step{std::move(steps[i]), {}, {}};
    before[i].appendTo(step.before);
    afterDrops[i].appendTo(step.after);
    afterReleases[i].appendTo(step.after);
    sequence.m_steps.push_back(std::move(step));
  }
  afterSamplesDrops.appendTo(sequence.m_afterSamples);
  afterSamplesReleases.appendTo(sequence.m_afterSamples);
  // Clears a message left in the caller's string by an earlier attempt.
  error.clear();
  return sequence;
}

// Writes a step line such as "in every sample: x (y); before: retain 'a' 0 1 depth;", leaving out
// the parts that are empty.
std::string FrameSequence::describe() const {
  const auto actions = [](const std::vector<LifetimeAction>& list) {
    std::ostringstream text;
    for (const LifetimeAction& action : list) {
      text << (action.kind == LifetimeAction::Kind::Retain ? " retain "
               : action.kind == LifetimeAction::Kind::Drop ? " drop "
                                                           : " release ")
           << "'" << action.target << "'";
      for (const int colour : action.colours) {
        text << " " << colour;
      }
      text << (action.hasDepth ? " depth" : "") << ";";
    }
    return text.str();
  };
  std::ostringstream text;
  bool isPastSamples = false;
  for (const Step& step : m_steps) {
    // The after-samples line goes in once, ahead of the first AfterSamples step, matching the
    // place where its actions take effect.
    if (!isPastSamples && step.declaration.phase == FramePhase::AfterSamples) {
      text << kAfterSamples << ":" << actions(m_afterSamples) << "\n";
      isPastSamples = true;
    }
    text << phaseName(step.declaration.phase) << ": " << step.declaration.name;
    if (!step.declaration.switchedOnBy.empty()) {
      text << " (" << step.declaration.switchedOnBy << ")";
    }
    if (!step.before.empty()) {
      text << "; before:" << actions(step.before);
    }
    if (!step.after.empty()) {
      text << "; after:" << actions(step.after);
    }
    text << "\n";
  }
  // With no AfterSamples step the loop has not printed that line, so it closes the text instead.
  if (!isPastSamples) {
    text << kAfterSamples << ":" << actions(m_afterSamples) << "\n";
  }
  return text.str();
}

}  // namespace pryden
