/*
 * Records parameter writes as lines of text and puts recording objects in place of live services
 * for a scope. The Installed objects install theirs when built and null when destroyed; what was
 * installed before does not come back, so two of a kind should not overlap.
 */
#include "support/plugin/FakeLiveServices.h"

#include <sstream>

namespace pryden::test {

void RecordingParameterWriter::setBool(kvhost::Int32 id, bool value) {
  writes.push_back("bool " + std::to_string(id) + " " + (value ? "1" : "0"));
}

void RecordingParameterWriter::setInt(kvhost::Int32 id, kvhost::Int32 value) {
  writes.push_back("int " + std::to_string(id) + " " + std::to_string(value));
}

void RecordingParameterWriter::setFloat(kvhost::Int32 id, double value) {
  std::ostringstream text;
  // The stream writes up to six significant digits: 0.5 stays "0.5", where std::to_string would
  // give "0.500000".
  text << "float " << id << " " << value;
  writes.push_back(text.str());
}

InstalledParameterWriter::InstalledParameterWriter() : m_writer(std::make_shared<RecordingParameterWriter>()) {
  TrackedParameterWriter::install(m_writer);
}

InstalledParameterWriter::~InstalledParameterWriter() { TrackedParameterWriter::install(nullptr); }

InstalledEngineWindowSwitch::InstalledEngineWindowSwitch() : m_switch(std::make_shared<RecordingEngineWindowSwitch>()) {
  EngineWindowSwitch::install(m_switch);
}

InstalledEngineWindowSwitch::~InstalledEngineWindowSwitch() { EngineWindowSwitch::install(nullptr); }

}  // namespace pryden::test
