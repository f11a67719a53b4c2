#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "host/plugins/ObjectData.h"
#include "plugin/parsing/IFinalRenderQueries.h"

namespace kvhost {
class BaseDocument;
class BaseObject;
}  // namespace kvhost
namespace quillo::data {
class TimelineLogger;
}

namespace pryden {

class ITrackedParameterWriter;

// The hidden host object (object type 2751203, description "OprydenDashboardSettings") whose
// parameters the dashboard's description view shows and edits: the live-mode options of the tracked
// parameters (TrackedParameters.h), the live size and the live statistics. The plug-in keeps one
// instance of it for its whole life, in no document; its values travel with documents as the
// sub-container 2751203 of the document's data. Everything here runs on the host's main thread.
class DashboardSettingsObject : public kvhost::ObjectData {
public:
  // Parameters and description elements besides the tracked parameters' own ids.
  static constexpr kvhost::Int32 kStatisticsText = 10000;   // text: the live statistics
  static constexpr kvhost::Int32 kResyncButton = 30000;
  static constexpr kvhost::Int32 kLiveSizeText = 30050;     // text: "Size: <w>x<h>"
  static constexpr kvhost::Int32 kTraceButton = 40000;
  static constexpr kvhost::Int32 kStatisticsGroup = 1010;   // shown with the live-statistics preference
  static constexpr kvhost::Int32 kStatisticsNote = 1040;    // the same
  static constexpr kvhost::Int32 kHiddenElement = 110050;   // never shown
  // The statistics text keeps at most this many bytes: the newest lines.
  static constexpr std::size_t kStatisticsLimit = 64 * 1024;

  static kvhost::NodeData* alloc();

  // A node in a document is taken out of it (the caller then owns it) and left as it is; any other
  // gets the empty statistics text and every tracked parameter's initial value. False without a
  // node.
  kvhost::Bool Init(kvhost::GeListNode* node) override;
  // A pressed button (18) goes to OnDialogCommand; after an edit (19) the tracked parameters load
  // the node's values, which are stored into the active document (parameter 1018 then set to 1).
  kvhost::Bool Message(kvhost::GeListNode* node, kvhost::Int32 type, void* data) override;
  // The description of the type: 110050 hidden, the statistics elements shown with the preference,
  // the factor and the computed size for the live-resolution modes 0 and 1, the fixed size for 2.
  kvhost::Bool GetDDescription(kvhost::GeListNode* node, kvhost::Description* description,
                               kvhost::Int32& flags) override;
  // Everything is enabled but the resync button, which needs an active document rendered by this
  // renderer whose scene hook runs live.
  kvhost::Bool GetDEnabling(kvhost::GeListNode* node, const kvhost::DescID& id, const kvhost::GeData& value,
                            kvhost::Int32 flags, const kvhost::BaseContainer* itemDescription) override;
  // 30000 switches the active document's live updates off and on again (a WARNING without a
  // document or scene hook); 40000 asks for a trace of the next frame; other ids do nothing.
  void OnDialogCommand(kvhost::Int32 id);

  // The instance, allocated on first use (none when the host refuses it; the object type must be
  // registered). It stays until releaseInstance, which the module's end calls.
  static kvhost::BaseObject* instance();
  static void releaseInstance();

  // Write a value into the instance's container; nothing while there is no instance.
  static void setBool(kvhost::Int32 id, bool value);
  static void setInt(kvhost::Int32 id, kvhost::Int32 value);
  static void setFloat(kvhost::Int32 id, double value);
  // The writer the tracked parameters mirror their sets through: the three setters above. The
  // module's start installs it (TrackedParameterWriter::install).
  static std::shared_ptr<ITrackedParameterWriter> trackedParameterWriter();

  // The live render size of the document by the live-resolution mode: 0 the view size times the
  // factor, 1 the render resolution times the factor (rounded, halves away from zero), 2 the fixed
  // size, any other the view size; each side at least 1. "Size: <w>x<h>" goes into 30050 of the
  // instance when there is one.
  static PixelSize liveResolutionText(const kvhost::BaseDocument* document);
  // Whether any of 20060, 30010, 30020, 30030, 30040, 50000, 50010 changed since the last call: each
  // whose value differs from its previous one (a float that is not a number always does) takes its
  // value as the previous one.
  static bool collectTrackedChanges();
  // Every tracked parameter loads from the container (none: the instance's); then, with a document,
  // the live size is computed again.
  static void loadTrackedParams(const kvhost::BaseDocument* document, const kvhost::BaseContainer* container);
  // Puts the instance back to its initial values in place (a view showing it keeps showing it),
  // then takes the values the document keeps: the tracked parameters load them and they are merged
  // into the instance. False when there is no instance or the document keeps none (the tracked
  // parameters then keep their values).
  static bool syncFromDocument(kvhost::BaseDocument* document);
  // A copy of the instance's values, without the statistics text, becomes the document's
  // sub-container 2751203. False without a document or instance.
  static bool storeToDocument(kvhost::BaseDocument* document);
  // The summary of a live update's timeline (a copy of its entries: the logger keeps them) goes to
  // the log at DEBUG and, while there is an instance, below the statistics text after a line of 63
  // '-'. The text keeps the newest whole lines that fit in kStatisticsLimit bytes.
  static void updateLiveStats(const quillo::data::TimelineLogger& logger);

private:
  static void writeInitialValues(kvhost::BaseContainer& container);
  // The newest whole lines of the text that fit in kStatisticsLimit bytes.
  static std::string newestStatistics(std::string text);
};

// Registers the object type 2751203 as "KALVO DashboardSettingsObj", flags 0x30000000, description
// "OprydenDashboardSettings", no icon. Answers the host's answer.
kvhost::Bool registerDashboardSettingsObject();

}  // namespace pryden
