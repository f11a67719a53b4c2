#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plugin/constants/IEngineWindowSwitch.h"
#include "plugin/constants/ITrackedParameterWriter.h"

namespace pryden::test {

// A tracked-parameter writer that records every write as "bool 40010 1", "int 20000 2" or
// "float 30020 0.5".
class RecordingParameterWriter : public ITrackedParameterWriter {
public:
  void setBool(kvhost::Int32 id, bool value) override;
  void setInt(kvhost::Int32 id, kvhost::Int32 value) override;
  void setFloat(kvhost::Int32 id, double value) override;
  std::vector<std::string> writes;
};

// The engine-window switch of the viewport room, recording what it was told.
class RecordingEngineWindowSwitch : public IEngineWindowSwitch {
public:
  void setEngineWindowShown(bool shown) override { told.push_back(shown); }
  std::vector<bool> told;
};

// Each installs its fake for the life of the object and empties the slot after it.
class InstalledParameterWriter {
public:
  InstalledParameterWriter();
  ~InstalledParameterWriter();
  InstalledParameterWriter(const InstalledParameterWriter&) = delete;
  InstalledParameterWriter& operator=(const InstalledParameterWriter&) = delete;
  RecordingParameterWriter* operator->() { return m_writer.get(); }

private:
  std::shared_ptr<RecordingParameterWriter> m_writer;
};

class InstalledEngineWindowSwitch {
public:
  InstalledEngineWindowSwitch();
  ~InstalledEngineWindowSwitch();
  InstalledEngineWindowSwitch(const InstalledEngineWindowSwitch&) = delete;
  InstalledEngineWindowSwitch& operator=(const InstalledEngineWindowSwitch&) = delete;
  RecordingEngineWindowSwitch* operator->() { return m_switch.get(); }

private:
  std::shared_ptr<RecordingEngineWindowSwitch> m_switch;
};

}  // namespace pryden::test
