/*
 * Carries inherited render settings down an object walk. The update overwrites a copy of the
 * parent's state with what the object itself defines, so a field the object says nothing about
 * keeps the parent's value. Texture tags are collected instead of replaced.
 */
#include "plugin/parsing/ObjectParseState.h"

#include "host/nodes/BaseObject.h"
#include "host/nodes/BaseTag.h"
#include "host/nodes/NodeTypes.h"
#include "host/nodes/TextureTag.h"
#include "host/values/DataTypes.h"
#include "host/values/DescID.h"
#include "plugin/constants/PluginIds.h"
#include "plugin/hostaccess/C4dObjectPaths.h"
#include "plugin/parsing/IFinalRenderQueries.h"

namespace pryden {

namespace {

constexpr kvhost::Int32 kTextureTag = 5616;
constexpr kvhost::Int32 kCompositingTag = 5637;
constexpr kvhost::Int32 kRestriction = 1006;
constexpr kvhost::Int32 kPolygonTagMode = 1010;

}  // namespace

void ObjectParseState::update(const kvhost::BaseObject* object, bool checkGeneratorVisibility) {
  if (object == nullptr) {
    return;
  }
  if (kvhost::BaseTag* compositing = C4dHelper::findFirstTag(object, kCompositingTag)) {
    compositingTag = compositing;
    // The ids sit behind a shared pointer to const data, so the copies made for child objects
    // share one list.
    objectBufferIds = std::make_shared<const std::vector<std::int32_t>>(
        FinalRenderQueries::get()->getObjectBufferIds(compositing));
  }
  if (kvhost::TextureTag* unrestricted = C4dHelper::findLastTextureTag(object, std::string())) {
    textureTag = unrestricted;
    // A tag without a material still becomes the current texture tag, while the inherited material
    // stays.
    if (kvhost::BaseMaterial* tagMaterial = unrestricted->GetMaterial()) {
      material = tagMaterial;
    }
  }
  // An explicit mode beats the inherited one in both directions: a child set to on below a parent
  // set to off is render visible again.
  switch (object->GetRenderMode()) {
    case kvhost::kModeOn: renderVisible = true; break;
    case kvhost::kModeOff: renderVisible = false; break;
    default: break;
  }
  const kvhost::LayerData* layer = object->GetLayerData(object->GetDocument());
  // Worked out afresh for each object, not inherited: an object without layer data is not hidden
  // by a layer.
  hiddenByLayer = layer != nullptr && !layer->render;
  if (checkGeneratorVisibility) {
    const kvhost::BaseObject* outermost = object;
    // Caches can be nested, so the climb goes on until an object has no cache parent. An object
    // outside a cache is asked itself.
    while (const kvhost::BaseObject* generator = outermost->GetCacheParent()) {
      outermost = generator;
    }
    generatorShown = outermost->IsGeneratorVisible();
  }
  if (kvhost::BaseTag* polygonTag = object->GetTag(kPolygonObjectTagId)) {
    // A tag that lacks the entry gives 2, which replaces the inherited mode too.
    polygonTagMode = polygonTag->GetDataInstance()->GetInt32(kPolygonTagMode, 2);
  }
  if (object->IsInstanceOf(kvhost::kObjectCamera)) {
    isRenderCamera = FinalRenderQueries::get()->getRenderCamera(object->GetDocument()) == object;
  }
  for (kvhost::BaseTag* tag = object->GetFirstTag(); tag != nullptr; tag = tag->GetNext()) {
    if (tag->GetType() != kTextureTag) {
      continue;
    }
    // A tag whose restriction was never written is unrestricted (the host keeps a new tag's
    // container empty); one holding something other than a text is no entry.
    kvhost::GeData value;
    // A failed read does not drop the tag; the type test rejects only values that were read.
    const bool readable = tag->GetParameter(kvhost::DescID(kRestriction), value);
    if (readable && value.GetType() != kvhost::kDataString && value.GetType() != kvhost::kDataNone) {
      continue;
    }
    textureTags.push_back({const_cast<kvhost::BaseObject*>(object), tag,
                           std::make_shared<const kvhost::String>(
                               value.GetType() == kvhost::kDataString ? value.GetString() : kvhost::String())});
  }
}

}  // namespace pryden
