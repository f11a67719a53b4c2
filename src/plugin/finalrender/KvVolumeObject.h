#pragma once

#include <map>

#include "host/plugins/ObjectData.h"

namespace pryden {

// The volume type (1010) -> the description group of its settings.
extern const std::map<kvhost::Int32, kvhost::Int32> volumeShapeGroups;

// The renderer's volume object (object plug-in kVolumeObjectId): a region of participating media of
// one of two types, 1 two media meeting at a transition plane and 2 a box, with optional noise and
// a density gradient. It keeps only parameters in its container (VolumeObjectIds.h), which the
// volume parser reads. The host calls it on its main thread.
// - Init writes every default and the current layout (1005 = 3), so a new object is never taken for
//   one stored by an older plug-in.
// - Message 13 (the document was loaded or imported) upgrades an older layout
//   (PrydenVolumeObjectUpgrader); message 18 with 113100 swaps the scattering and phase of media A
//   and B.
// - The description shows the settings of the object's type, 20005 with the gradient on, the noise
//   and movement references when their space is 2; the noise parameters are enabled with 20001.
// - The per-view operations (drawing and the handles) ask the host's per-view check first and give
//   their neutral result when it answers 1; otherwise they go to the routines of the object's type
//   (VolumeObjectHandles.h), and any other type gives the neutral result.
class KvVolumeObject final : public kvhost::ObjectData {
public:
  static kvhost::NodeData* alloc();

  kvhost::Bool Init(kvhost::GeListNode* node) override;
  kvhost::Bool Message(kvhost::GeListNode* node, kvhost::Int32 type, void* data) override;
  kvhost::Bool GetDDescription(kvhost::GeListNode* node, kvhost::Description* description,
                               kvhost::Int32& flags) override;
  kvhost::Bool GetDEnabling(kvhost::GeListNode* node, const kvhost::DescID& id, const kvhost::GeData& value,
                            kvhost::Int32 flags, const kvhost::BaseContainer* itemDescription) override;

  // Neutral: 1 (drawn).
  kvhost::Int32 Draw(kvhost::BaseObject* object, kvhost::Int32 drawPass, kvhost::BaseDraw* view,
                     kvhost::BaseDrawHelp* help) override;
  // Neutral: -1, also with the qualifier bit 2 (Ctrl) held.
  kvhost::Int32 DetectHandle(kvhost::BaseObject* object, kvhost::BaseDraw* view, kvhost::Int32 x, kvhost::Int32 y,
                             kvhost::Int32 qualifier) override;
  // Neutral: `info` as it was.
  void GetHandle(kvhost::BaseObject* object, kvhost::Int32 index, kvhost::HandleInfo& info) override;
  // Neutral: true.
  kvhost::Bool MoveHandle(kvhost::BaseObject* object, kvhost::BaseObject* undoCopy, const kvhost::Vector& mouse,
                          kvhost::Int32 index, kvhost::Int32 qualifier, kvhost::BaseDraw* view) override;
};

// Registers the volume object (2753266, named by string resource 10067, flags 0x10000004, the
// description "OprydenVolumeObject", the icon "Volume_Object.png"); the plug-in's start calls it
// once. False when the host refuses it.
bool registerKvVolumeObject();

}  // namespace pryden
