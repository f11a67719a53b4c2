#pragma once

#include <functional>
#include <map>
#include <string>

#include "host/values/GeData.h"

namespace kvhost {
class BaseContainer;
}

namespace pryden {

// One preference: its id (the page's parameter and the entry of the preference container), the host
// data type its value is stored as (15 integer, also for on/off values stored as 0 or 1; 130 text;
// 131 file name), its default, how it is read and, for the standalone path alone, the check of a new
// value. The functions may be called on any thread; `makeDefault` and `readValue` do not keep the
// container, which may be none.
struct PreferenceParameter {
  kvhost::Int32 id = 0;
  kvhost::Int32 dataType = 0;
  // The default, computed anew on every call (the path, the date and the thread count depend on
  // the machine and the time).
  std::function<kvhost::GeData(const kvhost::BaseContainer* preferences)> makeDefault;
  // The value stored under the id, read with the type of the row (on/off values as an integer 0 or
  // 1); the default when nothing of that type is stored or there is no container.
  std::function<kvhost::GeData(const kvhost::BaseContainer* preferences, kvhost::Int32 id)> readValue;
  // Empty text when a new value may be stored, else the message to show; none for most rows.
  std::function<std::string(const kvhost::GeData& value)> validator;
};

// The sixteen preferences by ascending id, built once when the library loads and never changed.
using PreferenceParameterTable = std::map<kvhost::Int32, PreferenceParameter>;
const PreferenceParameterTable& preferenceParameterTable();
// The row of an id; none for an id that is no preference.
const PreferenceParameter* findPreferenceParameter(kvhost::Int32 id);

}  // namespace pryden
