/*
 * Evaluates the built-in shader types: colour, bitmap, filter, fusion and a test type whose
 * behaviour is delegated. Rendering goes InitRender, then Sample as often as wanted, then
 * FreeRender; m_rendering records whether the first step succeeded, and Sample answers black
 * without it. Filter and fusion reach their inputs through links in the container and pass all
 * three calls on to them, so a tree of shaders is driven from its top. Settings are read at each
 * Sample, but the bitmap's file only in InitRender.
 */
#include "host/nodes/BaseShader.h"

#include <algorithm>
#include <cmath>

#include "host/draw/BaseBitmap.h"
#include "host/nodes/NodeFactory.h"
#include "host/nodes/TestShaderBehaviour.h"
#include "host/render/ChannelData.h"
#include "host/render/InitRenderStruct.h"
#include "host/services/TexturePaths.h"
#include "logging/Log.h"

namespace kvhost {
namespace {

// Floor rather than truncation makes negative values wrap as well: 1.25 gives 0.25 and -0.25 gives
// 0.75.
Float fraction(Float value) { return value - std::floor(value); }

Vector perComponent(const Vector& v, const std::function<Float(Float)>& f) { return Vector(f(v.x), f(v.y), f(v.z)); }

}  // namespace

void BaseShader::BitmapDeleter::operator()(BaseBitmap* bitmap) const { BaseBitmap::Free(bitmap); }

BaseShader::BaseShader(std::shared_ptr<const NodeTypeInfo> type) : BaseList2D(std::move(type)) {
  // A new shader's defaults are no change.
  setCountingChanges(false);
  BaseContainer& data = *GetDataInstance();
  switch (GetType()) {
    case kShaderColor: data.SetVector(kColorShaderColor, Vector(1.0, 1.0, 1.0)); break;
    case kShaderBitmap:
      data.SetFilename(kBitmapShaderFile, Filename());
      data.SetInt32(kBitmapShaderSequenceStart, 0);
      data.SetInt32(kBitmapShaderSequenceEnd, 0);
      break;
    case kShaderFilter:
      data.SetFloat(kFilterShaderBrightness, 0.0);
      data.SetFloat(kFilterShaderContrast, 0.0);
      data.SetFloat(kFilterShaderRangeLow, 0.0);
      data.SetFloat(kFilterShaderRangeHigh, 1.0);
      data.SetInt32(kFilterShaderRangeOn, 0);
      data.SetFloat(kFilterShaderGamma, 1.0);
      break;
    case kShaderFusion: data.SetFloat(kFusionShaderStrength, 1.0); break;
    // Held by shared pointer because copies of this shader use the same behaviour object.
    case kShaderTest: m_test = std::make_shared<TestShaderBehaviour>(); break;
    default: break;
  }
  setCountingChanges(true);
}

BaseShader::~BaseShader() = default;

BaseShader* BaseShader::Alloc(Int32 type) {
  return static_cast<BaseShader*>(NodeFactory::allocate(type, NodeKind::Shader, "BaseShader::Alloc"));
}

void BaseShader::Free(BaseShader*& shader) {
  delete shader;
  shader = nullptr;
}

BaseShader* BaseShader::GetClone(Int32 flags) const { return static_cast<BaseShader*>(C4DAtom::GetClone(flags)); }

void BaseShader::copyOwnStateTo(BaseList2D& copy, Int32 flags) const {
  BaseList2D::copyOwnStateTo(copy, flags);
  auto& shader = static_cast<BaseShader&>(copy);
  // The test behaviour is shared between original and copies, so this flag is what lets its calls
  // tell them apart.
  shader.m_isClone = true;
  shader.m_test = m_test;
}

// Gives none when the entry is missing, holds no link or the link leads nowhere; callers treat
// that as an input not connected. The cast relies on asking the link for kShaderBase.
BaseShader* BaseShader::linkedShader(Int32 id) const {
  const GeData* value = GetDataInstance()->GetDataPointer(id);
  const BaseLink* link = value != nullptr ? value->GetBaseLink() : nullptr;
  return link != nullptr ? static_cast<BaseShader*>(link->ForceGetLink(kShaderBase)) : nullptr;
}

Int32 BaseShader::initBitmap(const InitRenderStruct& render) {
  // The file may be stored as a filename or as a plain string; an entry of another kind leaves the
  // name empty.
  const GeData file = GetDataInstance()->GetData(kBitmapShaderFile);
  Filename name;
  if (file.GetType() == kDataFilename) {
    name = file.GetFilename();
  } else if (file.GetType() == kDataString) {
    name = Filename(file.GetString());
  }
  Filename found;
  if (!GenerateTexturePath(render.docpath, name, Filename(), &found)) {
    // When the search finds nothing the name is tried as written, so the load below decides and
    // the warning shows that name.
    found = name;
  }
  m_bitmap.reset(BaseBitmap::Alloc());
  const Int32 result = m_bitmap ? m_bitmap->Init(found) : kImageResultOutOfMemory;
  if (result != kImageResultOk) {
    LOG(WARNING) << "[Host] BaseShader::InitRender: the bitmap shader \"" << GetName().utf8() << "\" cannot load \""
                 << found.GetString().utf8() << "\": " << GetImageResultText(result).utf8() << " (" << result << ")";
    // Dropping the unusable bitmap keeps GetBitmap from handing it out.
    m_bitmap.reset();
    return kInitRenderResultFailed;
  }
  return kInitRenderResultOk;
}

Int32 BaseShader::InitRender(const InitRenderStruct& render) {
  // Cleared first, so a repeated InitRender that fails does not leave the shader sampling on its
  // earlier success.
  m_rendering = false;
  Int32 result = kInitRenderResultOk;
  switch (GetType()) {
    case kShaderBitmap: result = initBitmap(render); break;
    case kShaderFilter:
      // A filter without an input still succeeds; Sample then gives black.
      if (BaseShader* filtered = linkedShader(kFilterShaderTexture)) {
        result = filtered->InitRender(render);
      }
      break;
    case kShaderFusion:
      for (Int32 id : {kFusionShaderBase, kFusionShaderBlend}) {
        BaseShader* part = linkedShader(id);
        // The first failure is kept: if the base fails, the blend is not initialised and the
        // fusion reports the base's result.
        if (part != nullptr && result == kInitRenderResultOk) {
          result = part->InitRender(render);
        }
      }
      break;
    case kShaderTest: result = m_test->initRender(*this, m_isClone); break;
    default: break;
  }
  m_rendering = result == kInitRenderResultOk;
  return result;
}

void BaseShader::FreeRender() {
  switch (GetType()) {
    case kShaderFilter:
      if (BaseShader* filtered = linkedShader(kFilterShaderTexture)) {
        filtered->FreeRender();
      }
      break;
    case kShaderFusion:
      // Both inputs are released whatever InitRender returned for them, so FreeRender can reach an
      // input that was not initialised.
      for (Int32 id : {kFusionShaderBase, kFusionShaderBlend}) {
        if (BaseShader* part = linkedShader(id)) {
          part->FreeRender();
        }
      }
      break;
    case kShaderTest: m_test->freeRender(*this, m_isClone); break;
    default: break;
  }
  m_rendering = false;
}

BaseBitmap* BaseShader::GetBitmap() const { return m_bitmap.get(); }

Vector BaseShader::Sample(ChannelData* data) {
  // Each shader checks its own flag, so an input that was not initialised adds black even under an
  // initialised parent.
  if (!m_rendering || data == nullptr) {
    return Vector();
  }
  const BaseContainer& settings = *GetDataInstance();
  switch (GetType()) {
    case kShaderColor: return settings.GetVector(kColorShaderColor);
    case kShaderBitmap: {
      if (!m_bitmap || m_bitmap->GetWidth() <= 0 || m_bitmap->GetHeight() <= 0) {
        return Vector();
      }
      const Int32 width = m_bitmap->GetWidth();
      const Int32 height = m_bitmap->GetHeight();
      // The texture repeats in both directions: at width 64, 1.25 gives column 16 and -0.25 gives
      // 48. The min is needed because a tiny negative coordinate can round to a fraction of
      // exactly 1.0, which would give column 64.
      const Int32 x = std::min(static_cast<Int32>(fraction(data->p.x) * width), width - 1);
      const Int32 y = std::min(static_cast<Int32>(fraction(data->p.y) * height), height - 1);
      Float rgba[4] = {0.0, 0.0, 0.0, 1.0};
      m_bitmap->readFloatPixel(x, y, rgba);
      return Vector(rgba[0], rgba[1], rgba[2]);
    }
    case kShaderFilter: {
      BaseShader* filtered = linkedShader(kFilterShaderTexture);
      if (filtered == nullptr) {
        return Vector();
      }
      const Float brightness = settings.GetFloat(kFilterShaderBrightness);
      const Float contrast = settings.GetFloat(kFilterShaderContrast);
      const Float gamma = settings.GetFloat(kFilterShaderGamma, 1.0);
      const bool ranged = settings.GetInt32(kFilterShaderRangeOn) == 1;
      const Float low = settings.GetFloat(kFilterShaderRangeLow);
      const Float high = settings.GetFloat(kFilterShaderRangeHigh, 1.0);
      return perComponent(filtered->Sample(data), [&](Float c) {
        // Contrast scales around 0.5, after brightness is added: 0.5 with brightness 0.1 and
        // contrast 1 becomes 0.1 * 2 + 0.5 = 0.7.
        c = (c + brightness - 0.5) * (1.0 + contrast) + 0.5;
        if (gamma > 0.0 && gamma != 1.0) {
          // Negative values are cut to 0 first, since a fractional power of a negative number is
          // not a number. Gamma 2 turns 0.25 into 0.5.
          c = std::pow(std::max(c, 0.0), 1.0 / gamma);
        }
        // Maps 0 to 1 onto low to high without clamping: with 0.2 and 0.8, 0.5 stays 0.5 and 1.5
        // gives 1.1.
        return ranged ? low + (high - low) * c : c;
      });
    }
    case kShaderFusion: {
      BaseShader* base = linkedShader(kFusionShaderBase);
      BaseShader* blend = linkedShader(kFusionShaderBlend);
      const Vector under = base != nullptr ? base->Sample(data) : Vector();
      // A missing blend falls back to the base colour, so strength then has no effect; a missing
      // base counts as black.
      const Vector over = blend != nullptr ? blend->Sample(data) : under;
      const Float s = settings.GetFloat(kFusionShaderStrength, 1.0);
      // Linear mix per component: 0.4 under 0.8 at strength 0.25 gives 0.3 + 0.2 = 0.5. Strength
      // is not clamped, so values outside 0 to 1 extrapolate.
      return Vector(under.x * (1.0 - s) + over.x * s, under.y * (1.0 - s) + over.y * s,
                    under.z * (1.0 - s) + over.z * s);
    }
    case kShaderTest: return m_test->sample(*this, m_isClone, *data);
    default: return Vector();
  }
}

}  // namespace kvhost
