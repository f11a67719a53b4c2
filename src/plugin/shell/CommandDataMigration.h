#pragma once

#include "host/plugins/CommandData.h"

namespace pryden {

// The base of every command of the plug-in, between the host's command and the plug-in's own. It
// adds nothing: what a command does not override keeps the host's answer.
class CommandDataMigration : public kvhost::CommandData {
public:
  ~CommandDataMigration() override = default;
};

}  // namespace pryden
