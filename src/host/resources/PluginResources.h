#pragma once

#include <map>
#include <memory>
#include <string>

#include "host/resources/DescriptionResource.h"
#include "host/resources/DialogResource.h"
#include "host/resources/StringTable.h"
#include "host/values/Filename.h"

namespace kvhost {

// The resources of one plug-in module, read from the "res" folder of its plug-in folder:
//   res/strings.txt             the string resources (StringTable's form); required
//   res/description/<name>.desc description resources by name (DescriptionResource's form)
//   res/dialogs/*.dlg           dialog resources by id (DialogResource's form)
// The two folders may be missing; other files in them are not read.
class PluginResources {
public:
  // Reads every resource file; none when a file is missing, unreadable or malformed, with `error`
  // naming the file and the fault, which is logged too (nothing of a refused folder is kept).
  static std::unique_ptr<PluginResources> load(const Filename& pluginFolder, std::string& error);

  const StringTable& strings() const { return m_strings; }
  const std::map<String, std::shared_ptr<const DescriptionResource>>& descriptions() const { return m_descriptions; }
  const std::map<Int32, std::shared_ptr<const DialogResource>>& dialogs() const { return m_dialogs; }

private:
  static std::unique_ptr<PluginResources> read(const Filename& pluginFolder, std::string& error);

  StringTable m_strings;
  std::map<String, std::shared_ptr<const DescriptionResource>> m_descriptions;
  std::map<Int32, std::shared_ptr<const DialogResource>> m_dialogs;
};

}  // namespace kvhost
