/*
 * Gives parameters a writer to mirror their values through: whatever the slot holds, or one shared
 * writer that drops each value. Callers fetch it anew through get for each write, so a later
 * install takes effect at once.
 */
#include "plugin/constants/ITrackedParameterWriter.h"

#include <utility>

#include "plugin/core/InstallSlot.h"

namespace pryden::TrackedParameterWriter {

namespace {

class NeutralWriter final : public ITrackedParameterWriter {
public:
  void setBool(kvhost::Int32, bool) override {}
  void setInt(kvhost::Int32, kvhost::Int32) override {}
  void setFloat(kvhost::Int32, double) override {}
};

InstallSlot<ITrackedParameterWriter>& slot() {
  static InstallSlot<ITrackedParameterWriter> installed("ITrackedParameterWriter", "settings");
  return installed;
}
// Touching the slot here creates it at static initialisation, whether or not a parameter is ever
// written.
[[maybe_unused]] const bool kSlotDeclared = (slot(), true);

}  // namespace

std::shared_ptr<ITrackedParameterWriter> get() {
  static const auto neutral = std::make_shared<NeutralWriter>();
  // One read of the slot serves both the test and the result, and the shared ownership keeps the
  // writer alive during the caller's use.
  std::shared_ptr<ITrackedParameterWriter> installed = slot().get();
  return installed ? installed : neutral;
}

void install(std::shared_ptr<ITrackedParameterWriter> writer) { slot().install(std::move(writer)); }

}  // namespace pryden::TrackedParameterWriter
