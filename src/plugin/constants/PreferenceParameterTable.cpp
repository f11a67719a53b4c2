/*
 * Builds the table that describes each preference by id: the type it is stored as, its default,
 * how it is read and, for the standalone path, a check on new values. Small row builders pack this
 * into closures, so defaults are worked out when a caller asks, not when the table is made. The
 * finished map sits in a function-local static that a namespace-scope constant forces into being
 * at load. After that it is only read, so lookups take no lock.
 */
#include "plugin/constants/PreferenceParameterTable.h"

#include <utility>
#include <vector>

#include "host/values/BaseContainer.h"
#include "plugin/constants/PreferenceDefaults.h"
#include "plugin/constants/PreferenceIds.h"

namespace pryden {

namespace {

using kvhost::BaseContainer;
using kvhost::GeData;
using kvhost::Int32;

// Both closures hold their own copy of `makeDefault`. The reader passes its result as the
// fallback, so the default is computed on every read, even when a value is stored.
PreferenceParameter integerRow(Int32 id, std::function<Int32()> makeDefault) {
  return {id, kvhost::kDataInt32, [makeDefault](const BaseContainer*) { return GeData(makeDefault()); },
          [makeDefault](const BaseContainer* preferences, Int32 entry) {
            return GeData(preferences != nullptr ? preferences->GetInt32(entry, makeDefault()) : makeDefault());
          },
          {}};
}

// Wraps a fixed number as a function so that constant and computed defaults share one row layout.
PreferenceParameter integerRow(Int32 id, Int32 fallback) {
  return integerRow(id, [fallback] { return fallback; });
}

PreferenceParameter onOffRow(Int32 id, bool fallback) {
  return {id, kvhost::kDataInt32, [fallback](const BaseContainer*) { return GeData(Int32{fallback ? 1 : 0}); },
          [fallback](const BaseContainer* preferences, Int32 entry) {
            const bool on = preferences != nullptr ? preferences->GetBool(entry, fallback) : fallback;
            // Turned back into 0 or 1, because the row's declared type is an integer.
            return GeData(Int32{on ? 1 : 0});
          },
          {}};
}

PreferenceParameter standalonePathRow() {
  return {kPrefStandalonePath, kvhost::kDataFilename,
          [](const BaseContainer*) { return GeData(defaultStandalonePath()); },
          [](const BaseContainer* preferences, Int32 entry) {
            // The type is checked first, so an entry of another type gives the default. A stored
            // empty file name has the right type and is returned as it is.
            return preferences != nullptr && preferences->GetType(entry) == kvhost::kDataFilename
                       ? GeData(preferences->GetFilename(entry))
                       : GeData(defaultStandalonePath());
          },
          &validateStandalonePath};
}

PreferenceParameter lastUpdateCheckRow() {
  return {kPrefLastUpdateCheck, kvhost::kDataString,
          [](const BaseContainer*) { return GeData(formatPreferenceDate(kvhost::GetDateTimeNow())); },
          [](const BaseContainer* preferences, Int32 entry) {
            // The stored text is handed on without being parsed. With nothing stored the answer is
            // the current time, so two reads may differ.
            return preferences != nullptr && preferences->GetType(entry) == kvhost::kDataString
                       ? GeData(preferences->GetString(entry))
                       : GeData(formatPreferenceDate(kvhost::GetDateTimeNow()));
          },
          {}};
}

PreferenceParameterTable buildTable() {
  // In the order the rows were first written down; the map keeps them by id.
  std::vector<PreferenceParameter> rows;
  rows.push_back(integerRow(kPrefNetworkPort, 61056));
  rows.push_back(integerRow(kPrefLiveUpdateInterval, 40));
  rows.push_back(standalonePathRow());
  rows.push_back(onOffRow(kPrefAutoStartStandalone, true));
  rows.push_back(onOffRow(kPrefCloseStandaloneOnExit, false));
  rows.push_back(onOffRow(kPrefAutoUpdateCheck, true));
  rows.push_back(integerRow(kPrefUpdateCheckInterval, 0));
  rows.push_back(lastUpdateCheckRow());
  // The lambda is needed because a default argument is not part of a function's type:
  // `defaultUpdateChannel` itself takes one parameter and would not fit `Int32()`.
  rows.push_back(integerRow(kPrefUpdateChannel, [] { return defaultUpdateChannel(); }));
  rows.push_back(integerRow(kPrefMaterialPreviewSize, 3));
  rows.push_back(integerRow(kPrefShaderRenderThreads, &defaultShaderRenderThreadCount));
  rows.push_back(onOffRow(kPrefAnalytics, true));
  rows.push_back(onOffRow(kPrefClearSceneBeforeFinalRender, false));
  rows.push_back(onOffRow(kPrefAlternateShaderBake, false));
  rows.push_back(onOffRow(kPrefShowLiveStatistics, false));
  rows.push_back(integerRow(kPrefRendererSelection, 0));
  PreferenceParameterTable table;
  for (PreferenceParameter& row : rows) {
    const Int32 id = row.id;
    // `emplace` keeps the first row of an id and silently drops a later one, so ids must stay
    // unique.
    table.emplace(id, std::move(row));
  }
  return table;
}

// Built when the library loads, before the host calls the plug-in.
[[maybe_unused]] const bool kTableBuilt = (preferenceParameterTable(), true);

}  // namespace

const PreferenceParameterTable& preferenceParameterTable() {
  // Initialisation of a local static is thread-safe and happens on the first call, whichever code
  // makes it.
  static const PreferenceParameterTable table = buildTable();
  return table;
}

const PreferenceParameter* findPreferenceParameter(Int32 id) {
  const PreferenceParameterTable& table = preferenceParameterTable();
  const auto row = table.find(id);
  // The pointer leads into the static map, which never changes, so callers may keep it but do not
  // own it.
  return row != table.end() ? &row->second : nullptr;
}

}  // namespace pryden
