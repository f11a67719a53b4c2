#pragma once

#include "host/nodes/BaseList2D.h"

namespace kvhost {

class BaseVideoPost;
class MultipassObject;

// Render-data parameter ids the plug-in reads (the host's numbers).
inline constexpr Int32 kRenderDataXResolution = 5008;
inline constexpr Int32 kRenderDataYResolution = 5009;
inline constexpr Int32 kRenderDataFrameRate = 5020;
inline constexpr Int32 kRenderDataMultipassSaveImage = 5038;
inline constexpr Int32 kRenderDataMultipassEnabled = 5202;
inline constexpr Int32 kRenderDataRenderEngine = 5300;
inline constexpr Int32 kRenderDataColorProfile = 28507;  // custom data 200000266

// The host's render settings: a container, a list of video posts and a list of multipasses. Render
// data form a tree in the document's render-data list.
class RenderData : public BaseList2D {
public:
  static RenderData* Alloc();
  static void Free(RenderData*& renderData);
  ~RenderData() override;

  RenderData* GetNext() const { return static_cast<RenderData*>(BaseList2D::GetNext()); }
  RenderData* GetPred() const { return static_cast<RenderData*>(BaseList2D::GetPred()); }
  RenderData* GetUp() const { return static_cast<RenderData*>(BaseList2D::GetUp()); }
  RenderData* GetDown() const { return static_cast<RenderData*>(BaseList2D::GetDown()); }

  BaseVideoPost* GetFirstVideoPost() const;
  // Inserts after `pred`, at the head of the list when none.
  Bool InsertVideoPost(BaseVideoPost* videoPost, BaseVideoPost* pred = nullptr);
  MultipassObject* GetFirstMultipass() const;
  Bool InsertMultipass(MultipassObject* multipass, MultipassObject* pred = nullptr);

protected:
  friend class NodeFactory;
  using BaseList2D::BaseList2D;
  void copyStructureTo(BaseList2D& copy, CloneContext& context) const override;

private:
  GeListHead m_videoPosts{this, NodeKind::VideoPost, kDirtyData};
  GeListHead m_multipasses{this, NodeKind::Multipass, kDirtyData};
};

// The host's video post: a node of its plug-in type with its container.
class BaseVideoPost : public BaseList2D {
public:
  // A video post of a registered type; none (logged) for any other.
  static BaseVideoPost* Alloc(Int32 type);
  static void Free(BaseVideoPost*& videoPost);

  BaseVideoPost* GetNext() const { return static_cast<BaseVideoPost*>(BaseList2D::GetNext()); }
  BaseVideoPost* GetPred() const { return static_cast<BaseVideoPost*>(BaseList2D::GetPred()); }

protected:
  friend class NodeFactory;
  using BaseList2D::BaseList2D;
};

inline constexpr Int32 kMultipassPassType = 1000;  // the pass type a multipass entry stands for

// The bit that switches a multipass entry off (ours; a new entry is enabled).
inline constexpr UInt32 kBitMultipassDisabled = 0x4000;

// One multipass entry of a render data (type 300001048); its pass type is its container's 1000.
// The host saves an entry's pass only while it is enabled (a bit of the node, so copies keep it).
class MultipassObject : public BaseList2D {
public:
  static MultipassObject* Alloc();
  static void Free(MultipassObject*& multipass);

  // Ours.
  Bool IsEnabled() const { return !GetBit(kBitMultipassDisabled); }
  void SetEnabled(Bool enabled) { enabled ? DelBit(kBitMultipassDisabled) : SetBit(kBitMultipassDisabled); }

  MultipassObject* GetNext() const { return static_cast<MultipassObject*>(BaseList2D::GetNext()); }
  MultipassObject* GetPred() const { return static_cast<MultipassObject*>(BaseList2D::GetPred()); }

protected:
  friend class NodeFactory;
  using BaseList2D::BaseList2D;
};

}  // namespace kvhost
