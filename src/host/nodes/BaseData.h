#pragma once

namespace kvhost {

// The base of everything a plug-in hands the host as its own code: commands, message plug-ins and
// the data of nodes of its types. The host owns a registered instance and deletes it through this
// base.
class BaseData {
public:
  virtual ~BaseData();
};

}  // namespace kvhost
