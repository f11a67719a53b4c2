/*
 * Converts RenderSettings to and from JSON. The text form of parseRenderSettings hands over to the
 * document form, which builds a record holding defaults and lets the read helpers overwrite its
 * fields in place, so a member the document leaves out keeps its default. writeRenderSettings goes
 * the other way: it joins the objects made by the write helpers and wraps them under the same
 * envelope key. A switch is read before the group it guards, because it decides whether that group
 * is looked at. Keys are literals repeated on both sides, so a key changed in one direction must
 * change in the other.
 */
#include "scenemodel/RenderSettingsJson.h"

#include "scenemodel/JsonSettingParser.h"
#include "scenemodel/ViewportSettingsJson.h"
#include "scenemodel/TextureSettingJson.h"
#include "scenemodel/detail/RecordFields.h"

namespace pryden::shared {

using web::json::value;

namespace {

// Rotation, brightness and the other texture values are read even when Texture is empty, whereas
// writeEnvironment writes them only with a texture. A document can therefore set values here that
// the next write drops.
void readEnvironment(RenderSettings& s, const value& j) {
  readString(s.environmentTexture, j, "Texture");
  readFloat(s.environmentGamma, j, "Gamma");
  readBool(s.environmentGammaEnabled, j, "EnableGamma");
  readFloat(s.environmentRotation, j, "Rotation");
  readFloat(s.environmentBrightness, j, "Brightness");
  readBool(s.replaceBackground, j, "ReplaceBackground");
  readFloat(s.backgroundBlurFactor, j, "BlurFactor");
  // Must come before the ImageBasedLighting block, which tests this flag. If the key is absent,
  // the test uses the default of the new record.
  readBool(s.imageBasedLightingEnabled, j, "ImageBasedLightingEnabled");
  if (const value* ibl = memberOf(j, "ImageBasedLighting")) {
    // Read outside the switch test, as the writer does: SpecularExposure is kept with image-based
    // lighting off, while Exposure, Occlusion and Samples then stay at their defaults.
    readFloat(s.specularExposure, *ibl, "SpecularExposure");
    if (s.imageBasedLightingEnabled) {
      readFloat(s.imageBasedLightingExposure, *ibl, "Exposure");
      readFloat(s.imageBasedLightingOcclusion, *ibl, "Occlusion");
      readInt(s.imageBasedLightingSamples, *ibl, "Samples");
    }
  }
}

// Makes no test of its own: parseRenderSettings calls it only when the group exists and
// ambientOcclusionEnabled is true. That switch lies in the parent object, not in j.
void readAmbientOcclusion(RenderSettings& s, const value& j) {
  readInt(s.ambientOcclusionMode, j, "Mode");
  readFloat(s.ambientOcclusionRadius, j, "Radius");
  readFloat(s.ambientOcclusionPower, j, "Power");
  readInt(s.ambientOcclusionSamples, j, "Samples");
  readFloat(s.hemisphereOffset, j, "HemisphereOffset");
  readFloat(s.radiusLimit, j, "RadiusLimit");
  readFloat(s.falloffStart, j, "FalloffStart");
  readFloat(s.falloffEnd, j, "FalloffEnd");
  readInt(s.filterPasses, j, "FilterPasses");
  readInt(s.horizonSearchSteps, j, "HorizonSearchSteps");
  readBool(s.temporalFilterForLive, j, "TemporalFilterForLive");
  readBool(s.depthPeelsEnabled, j, "EnableDepthPeels");
  readBool(s.backfacePeelsEnabled, j, "EnableBackfacePeels");
  readInt(s.depthLayers, j, "DepthLayers");
}

// Called on the same terms as readAmbientOcclusion, with ReflectionEnabled in the parent object as
// the switch.
void readReflection(RenderSettings& s, const value& j) {
  readInt(s.reflectionIterations, j, "Iterations");
  readInt(s.reflectionBinarySteps, j, "BinarySteps");
  readFloat(s.reflectionJitterFactor, j, "JitterFactor");
  readFloat(s.reflectionStride, j, "Stride");
  readFloat(s.screenEdgeFadeStart, j, "ScreenEdgeFadeStart");
  readFloat(s.screenEdgeFadeEnd, j, "ScreenEdgeFadeEnd");
  readFloat(s.travelFadeStart, j, "TravelFadeStart");
  readFloat(s.travelFadeEnd, j, "TravelFadeEnd");
}

// Here the four switches lie inside the group, beside the sub-objects they control, so they are
// read first. A document with BloomEnabled false and a Bloom object of Intensity 2 leaves
// bloomIntensity at its default.
void readEffects(RenderSettings& s, const value& j) {
  readBool(s.motionBlurEnabled, j, "MotionBlurEnabled");
  // The switch uses the short key DofEnabled, but its sub-object is called DepthOfField;
  // writeEffects uses the same pair.
  readBool(s.depthOfFieldEnabled, j, "DofEnabled");
  readBool(s.bloomEnabled, j, "BloomEnabled");
  readBool(s.fogEnabled, j, "FogEnabled");
  // Both conditions are needed: the pointer is dereferenced below, and an effect that is off must
  // not pick up values from a sub-object left in the document.
  if (const value* m = memberOf(j, "MotionBlur"); m && s.motionBlurEnabled) {
    readBool(s.useMovieSettings, *m, "UseMovieSettings");
    readFloat(s.shutterAngle, *m, "ShutterAngle");
    readFloat(s.cameraFrameRate, *m, "CameraFrameRate");
    readFloat(s.shutterSpeed, *m, "ShutterSpeed");
    readInt(s.reconstructionLoopCount, *m, "ReconstructionLoopCount");
  }
  if (const value* m = memberOf(j, "DepthOfField"); m && s.depthOfFieldEnabled) {
    readInt(s.depthOfFieldSamples, *m, "Samples");
  }
  if (const value* m = memberOf(j, "Bloom"); m && s.bloomEnabled) {
    readFloat(s.bloomIntensity, *m, "Intensity");
    readBool(s.fireflyReduction, *m, "FireflyReduction");
    readFloat(s.bloomInnerWeight, *m, "InnerWeight");
    readFloat(s.bloomOuterWeight, *m, "OuterWeight");
  }
  if (const value* m = memberOf(j, "Fog"); m && s.fogEnabled) {
    readInt(s.fogType, *m, "Type");
    readInt(s.fogFalloffType, *m, "FalloffType");
    // The colour is replaced as a whole when the member is present; otherwise the default stays.
    if (const value* color = memberOf(*m, "Color")) {
      s.fogColor = parseVec3(*color);
    }
    readFloat(s.fogDensity, *m, "Density");
    readFloat(s.fogDistance, *m, "Distance");
    readInt(s.fogHeightFalloff, *m, "HeightFalloff");
    readFloat(s.fogHeight, *m, "Height");
    readFloat(s.fogBackgroundStrength, *m, "BackgroundStrength");
  }
}

void readVolumetrics(RenderSettings& s, const value& j) {
  readBool(s.volumetricsEnabled, j, "VolumetricsEnabled");
  // The switch sits in the same object as the values, so returning here leaves all the others at
  // their defaults even if the document has them.
  if (!s.volumetricsEnabled) {
    return;
  }
  if (const value* resolution = memberOf(j, "Resolution")) {
    s.volumetricsResolution = parseIVec3(*resolution);
  }
  readInt(s.volumetricsResolutionScale, j, "ResolutionScale");
  readBool(s.liveModeBlendFrames, j, "EnableLiveModeBlendFrames");
  readFloat(s.temporalBlendFactor, j, "TemporalBlendFactor");
  readFloat(s.temporalJitterRadius, j, "TemporalJitterRadius");
  readFloat(s.densityScale, j, "DensityScale");
}

// Written in full whether or not Enable is true, and parseRenderSettings reads it in full too. A
// contrast of 1.5 set while the correction is off therefore comes back as 1.5.
value writeColorCorrection(const RenderSettings& s) {
  value j = makeObject();
  j["Enable"] = writeBool(s.colorCorrectionEnabled);
  j["BlendFactor"] = writeFloat(s.colorCorrectionBlendFactor);
  j["Saturation"] = writeFloat(s.colorCorrectionSaturation);
  j["Brightness"] = writeFloat(s.colorCorrectionBrightness);
  j["Contrast"] = writeFloat(s.colorCorrectionContrast);
  j["Gamma"] = writeFloat(s.colorCorrectionGamma);
  j["ViewRed"] = writeBool(s.viewRed);
  j["ViewGreen"] = writeBool(s.viewGreen);
  j["ViewBlue"] = writeBool(s.viewBlue);
  j["ViewInvert"] = writeBool(s.viewInvert);
  j["CurveExchangeFormat"] = writeInt(s.curveExchangeFormat);
  j["CurveLut"] = writeTextureSetting(s.curveLut);
  return j;
}

value writeEnvironment(const RenderSettings& s) {
  value j = makeObject();
  j["Texture"] = toJsonString(s.environmentTexture);
  // Without a texture the six members below are left out and come back as defaults: a rotation of
  // 90 with an empty texture name is not kept.
  if (!s.environmentTexture.empty()) {
    j["Gamma"] = writeFloat(s.environmentGamma);
    j["EnableGamma"] = writeBool(s.environmentGammaEnabled);
    j["Rotation"] = writeFloat(s.environmentRotation);
    j["Brightness"] = writeFloat(s.environmentBrightness);
    j["ReplaceBackground"] = writeBool(s.replaceBackground);
    j["BlurFactor"] = writeFloat(s.backgroundBlurFactor);
  }
  // Image-based lighting is written whatever the texture holds: the content hash and the
  // default-light rule use it, so a round trip must keep it.
  j["ImageBasedLightingEnabled"] = writeBool(s.imageBasedLightingEnabled);
  value ibl = makeObject();
  ibl["SpecularExposure"] = writeFloat(s.specularExposure);
  // With the switch off the object still exists but holds SpecularExposure alone, which is what
  // readEnvironment expects in that case.
  if (s.imageBasedLightingEnabled) {
    ibl["Exposure"] = writeFloat(s.imageBasedLightingExposure);
    ibl["Occlusion"] = writeFloat(s.imageBasedLightingOcclusion);
    ibl["Samples"] = writeInt(s.imageBasedLightingSamples);
  }
  // Assigning a web::json::value copies the whole object, so ibl must be complete by now; a member
  // added to it later would not reach j.
  j["ImageBasedLighting"] = ibl;
  return j;
}

// Matches readAmbientOcclusion member for member, with the same number types. A field added here
// needs its read there, or its value is lost on the way back.
value writeAmbientOcclusion(const RenderSettings& s) {
  value j = makeObject();
  j["Mode"] = writeInt(s.ambientOcclusionMode);
  j["Radius"] = writeFloat(s.ambientOcclusionRadius);
  j["Power"] = writeFloat(s.ambientOcclusionPower);
  j["Samples"] = writeInt(s.ambientOcclusionSamples);
  j["HemisphereOffset"] = writeFloat(s.hemisphereOffset);
  j["RadiusLimit"] = writeFloat(s.radiusLimit);
  j["FalloffStart"] = writeFloat(s.falloffStart);
  j["FalloffEnd"] = writeFloat(s.falloffEnd);
  j["FilterPasses"] = writeInt(s.filterPasses);
  j["HorizonSearchSteps"] = writeInt(s.horizonSearchSteps);
  j["TemporalFilterForLive"] = writeBool(s.temporalFilterForLive);
  j["EnableDepthPeels"] = writeBool(s.depthPeelsEnabled);
  j["EnableBackfacePeels"] = writeBool(s.backfacePeelsEnabled);
  j["DepthLayers"] = writeInt(s.depthLayers);
  return j;
}

// The result carries no switch, because the caller writes ReflectionEnabled next to it and calls
// this only when that is true.
value writeReflection(const RenderSettings& s) {
  value j = makeObject();
  j["Iterations"] = writeInt(s.reflectionIterations);
  j["BinarySteps"] = writeInt(s.reflectionBinarySteps);
  j["JitterFactor"] = writeFloat(s.reflectionJitterFactor);
  j["Stride"] = writeFloat(s.reflectionStride);
  j["ScreenEdgeFadeStart"] = writeFloat(s.screenEdgeFadeStart);
  j["ScreenEdgeFadeEnd"] = writeFloat(s.screenEdgeFadeEnd);
  j["TravelFadeStart"] = writeFloat(s.travelFadeStart);
  j["TravelFadeEnd"] = writeFloat(s.travelFadeEnd);
  return j;
}

// Each switch is written even when false, since the reader would otherwise fall back on the
// default. A sub-object is added only for an effect that is on, so with all four off the result
// holds just four false flags.
value writeEffects(const RenderSettings& s) {
  value j = makeObject();
  j["MotionBlurEnabled"] = writeBool(s.motionBlurEnabled);
  if (s.motionBlurEnabled) {
    value m = makeObject();
    m["UseMovieSettings"] = writeBool(s.useMovieSettings);
    m["ShutterAngle"] = writeFloat(s.shutterAngle);
    m["CameraFrameRate"] = writeFloat(s.cameraFrameRate);
    m["ShutterSpeed"] = writeFloat(s.shutterSpeed);
    m["ReconstructionLoopCount"] = writeInt(s.reconstructionLoopCount);
    j["MotionBlur"] = m;
  }
  j["DofEnabled"] = writeBool(s.depthOfFieldEnabled);
  if (s.depthOfFieldEnabled) {
    value m = makeObject();
    m["Samples"] = writeInt(s.depthOfFieldSamples);
    j["DepthOfField"] = m;
  }
  j["BloomEnabled"] = writeBool(s.bloomEnabled);
  if (s.bloomEnabled) {
    value m = makeObject();
    m["Intensity"] = writeFloat(s.bloomIntensity);
    m["FireflyReduction"] = writeBool(s.fireflyReduction);
    m["InnerWeight"] = writeFloat(s.bloomInnerWeight);
    m["OuterWeight"] = writeFloat(s.bloomOuterWeight);
    j["Bloom"] = m;
  }
  j["FogEnabled"] = writeBool(s.fogEnabled);
  if (s.fogEnabled) {
    value m = makeObject();
    m["Type"] = writeInt(s.fogType);
    m["FalloffType"] = writeInt(s.fogFalloffType);
    m["Color"] = writeVec3(s.fogColor);
    m["Density"] = writeFloat(s.fogDensity);
    m["Distance"] = writeFloat(s.fogDistance);
    // An integer between two floats; readEffects takes it with readInt, so the type must stay the
    // same on both sides.
    m["HeightFalloff"] = writeInt(s.fogHeightFalloff);
    m["Height"] = writeFloat(s.fogHeight);
    m["BackgroundStrength"] = writeFloat(s.fogBackgroundStrength);
    j["Fog"] = m;
  }
  return j;
}

// With the switch off the result is only {"VolumetricsEnabled": false}, which is enough for
// readVolumetrics to stop after its first read.
value writeVolumetrics(const RenderSettings& s) {
  value j = makeObject();
  j["VolumetricsEnabled"] = writeBool(s.volumetricsEnabled);
  if (s.volumetricsEnabled) {
    j["Resolution"] = writeIVec3(s.volumetricsResolution);
    j["ResolutionScale"] = writeInt(s.volumetricsResolutionScale);
    j["EnableLiveModeBlendFrames"] = writeBool(s.liveModeBlendFrames);
    j["TemporalBlendFactor"] = writeFloat(s.temporalBlendFactor);
    j["TemporalJitterRadius"] = writeFloat(s.temporalJitterRadius);
    j["DensityScale"] = writeFloat(s.densityScale);
  }
  return j;
}

// Its counterpart is the PostProcessing block in parseRenderSettings, not a read helper of its
// own. The two switches are written always, the sub-objects only when their switch is on.
value writePostProcessing(const RenderSettings& s) {
  value j = makeObject();
  j["VignetteEnabled"] = writeBool(s.vignetteEnabled);
  if (s.vignetteEnabled) {
    value m = makeObject();
    m["Radius"] = writeFloat(s.vignetteRadius);
    m["Softness"] = writeFloat(s.vignetteSoftness);
    m["Strength"] = writeFloat(s.vignetteStrength);
    j["Vignette"] = m;
  }
  j["ChromaticAberrationEnabled"] = writeBool(s.chromaticAberrationEnabled);
  if (s.chromaticAberrationEnabled) {
    value m = makeObject();
    // An integer, although the vignette's Strength is a float; the reader makes the same
    // distinction.
    m["Strength"] = writeInt(s.chromaticAberrationStrength);
    j["ChromaticAberration"] = m;
  }
  return j;
}

// The frame numbers are written even when FrameSequenceEnabled is false, and the reader does not
// test the switch for them either, so a range survives while the sequence is off.
value writeFrameSequence(const RenderSettings& s) {
  value j = makeObject();
  j["FrameSequenceEnabled"] = writeBool(s.frameSequenceEnabled);
  j["FrameStart"] = writeInt(s.frameStart);
  j["FrameEnd"] = writeInt(s.frameEnd);
  j["FrameSteps"] = writeInt(s.frameSteps);
  j["AbsoluteFrame"] = writeInt(s.absoluteFrame);
  j["RelativeFrame"] = writeInt(s.relativeFrame);
  j["FPS"] = writeInt(s.framesPerSecond);
  // Bypasses writeFloat because this member is read back with readDouble and should keep its full
  // precision.
  j["Time"] = value::number(s.time);
  return j;
}

}  // namespace

// Unwraps the envelope, then fills a fresh record from it. A read that throws ends the whole parse
// and the shared pointer frees the half-filled record, so the caller never sees a partial result.
std::shared_ptr<RenderSettings> parseRenderSettings(const value& document) {
  const auto object = keyedEnvelope(document, JsonKeys::RenderSetting);
  if (!object) {
    return nullptr;
  }
  const value& j = *object;
  // The constructor wants an id before the document's own is known, so the null one is passed and
  // the next line puts Id in its place.
  auto s = std::make_shared<RenderSettings>(quillo::data::nullIdentifier);
  readIdentifier(s->id, j, "Id");
  readString(s->name, j, "Name");
  // Taken over as stored; it is not recomputed from the settings read below.
  readUInt64(s->hash, j, "Hash");
  readString(s->sceneName, j, "SceneName");
  if (const value* viewport = memberOf(j, "Viewport")) {
    // An empty result leaves the default viewport in place and does not fail the whole record.
    if (auto parsed = parseViewportSettings(*viewport)) {
      s->viewport = *parsed;
    }
  }
  readUInt64(s->imageBpp, j, "ImageBpp");
  readBool(s->useAlphaChannel, j, "UseAlphaChannel");
  detail::readUInt32(s->multiPassTargets, j, "MultiPassTargets");
  readBool(s->multiPassAntiAliasing, j, "MultiPassAntiAliasing");
  if (const value* targets = memberOf(j, "ObjectBufferTargets"); targets && targets->is_array()) {
    // Ids are appended in the order they were parsed, and duplicates are not filtered out here.
    for (std::uint32_t target : detail::parseUInt32Array(*targets)) {
      s->objectBufferTargets.push_back(target);
    }
  }
  readVec3(s->ambientColor, j, "AmbientColor");
  readInt(s->antiAliasingMode, j, "AntiAliasingMode");
  readInt(s->outputColorProfile, j, "OutputColorProfile");
  readFloat(s->outputGamma, j, "OutputGamma");
  readBool(s->applyPreviewGamma, j, "ApplyPreviewGamma");
  // An integer on both sides, unlike the flag CullBackfaces beside it, so the read and the write
  // must change together.
  readInt(s->useDefaultLight, j, "UseDefaultLight");
  readBool(s->cullBackfaces, j, "CullBackfaces");

  // Not tied to its own Enable flag, unlike the guarded groups below: the values are loaded even
  // for a correction that is off.
  if (const value* cc = memberOf(j, "ColorCorrection"); cc && cc->is_object()) {
    readBool(s->colorCorrectionEnabled, *cc, "Enable");
    readFloat(s->colorCorrectionBlendFactor, *cc, "BlendFactor");
    readFloat(s->colorCorrectionSaturation, *cc, "Saturation");
    readFloat(s->colorCorrectionBrightness, *cc, "Brightness");
    readFloat(s->colorCorrectionContrast, *cc, "Contrast");
    readFloat(s->colorCorrectionGamma, *cc, "Gamma");
    readBool(s->viewRed, *cc, "ViewRed");
    readBool(s->viewGreen, *cc, "ViewGreen");
    readBool(s->viewBlue, *cc, "ViewBlue");
    readBool(s->viewInvert, *cc, "ViewInvert");
    readInt(s->curveExchangeFormat, *cc, "CurveExchangeFormat");
    readTextureSlot(s->curveLut, *cc, "CurveLut");
  }

  // These five switches lie beside their groups, not in them, and must be read before the blocks
  // below that test them. Moved further down, an AmbientOcclusion group would be judged by the
  // default switch and not by the one in the document.
  readBool(s->displacementEnabled, j, "DisplacementEnabled");
  readBool(s->ambientOcclusionEnabled, j, "AmbientOcclusionEnabled");
  readBool(s->superSamplingEnabled, j, "SuperSamplingEnabled");
  readBool(s->reflectionEnabled, j, "ReflectionEnabled");
  readBool(s->tonemappingEnabled, j, "TonemappingEnabled");

  if (s->displacementEnabled) {
    const value& displacement = fieldOrNull(j, "Displacement");
    // With the switch on but no Displacement object, limitSteps and maxSteps keep their defaults.
    if (!displacement.is_null()) {
      readBool(s->limitSteps, displacement, "LimitSteps");
      readInt(s->maxSteps, displacement, "MaxSteps");
    }
  }
  // The switch is the only member of this object, so it is looked up inside it and nothing guards
  // the read.
  if (const value& sss = fieldOrNull(j, "SubsurfaceScattering"); !sss.is_null()) {
    readBool(s->subsurfaceScatteringEnabled, sss, "SubsurfaceScatteringEnabled");
  }
  if (const value* environment = memberOf(j, "Environment")) {
    readEnvironment(*s, *environment);
  }
  // Shadows has no switch for the group; UseMaxShadowMapSize is plain data, and both sizes are
  // read whatever it says.
  if (const value& shadows = fieldOrNull(j, "Shadows"); !shadows.is_null()) {
    readInt(s->defaultShadowMapSize, shadows, "DefaultShadowMapSize");
    readInt(s->maxShadowMapSize, shadows, "MaxShadowMapSize");
    readBool(s->useMaxShadowMapSize, shadows, "UseMaxShadowMapSize");
  }
  if (const value* ao = memberOf(j, "AmbientOcclusion"); ao && s->ambientOcclusionEnabled) {
    readAmbientOcclusion(*s, *ao);
  }
  // With SuperSamplingEnabled true, {"Passes": 4} sets the passes to 4 and leaves the filter size
  // at its default; with it false, the 4 is ignored.
  if (const value* ss = memberOf(j, "SuperSampling"); ss && s->superSamplingEnabled) {
    readInt(s->superSamplingPasses, *ss, "Passes");
    readFloat(s->superSamplingFilterSize, *ss, "FilterSize");
  }
  if (const value* reflection = memberOf(j, "Reflection"); reflection && s->reflectionEnabled) {
    readReflection(*s, *reflection);
  }
  // Needs only the group to exist, since the switches inside it decide the rest. The same holds
  // for Volumetrics.
  if (const value* effects = memberOf(j, "Effects")) {
    readEffects(*s, *effects);
  }
  if (const value& volumetrics = fieldOrNull(j, "Volumetrics"); !volumetrics.is_null()) {
    readVolumetrics(*s, volumetrics);
  }
  if (const value* tonemapping = memberOf(j, "Tonemapping"); tonemapping && s->tonemappingEnabled) {
    readInt(s->tonemappingMode, *tonemapping, "Mode");
    readFloat(s->tonemappingExposure, *tonemapping, "Exposure");
    readFloat(s->whitePoint, *tonemapping, "WhitePoint");
    readFloat(s->blackPoint, *tonemapping, "BlackPoint");
    readBool(s->useHsv, *tonemapping, "UseHsv");
  }
  if (const value* post = memberOf(j, "PostProcessing")) {
    // Both flags belong to PostProcessing itself and are read before Vignette and
    // ChromaticAberration, whose blocks test them.
    readBool(s->vignetteEnabled, *post, "VignetteEnabled");
    readBool(s->chromaticAberrationEnabled, *post, "ChromaticAberrationEnabled");
    if (const value* vignette = memberOf(*post, "Vignette"); vignette && s->vignetteEnabled) {
      readFloat(s->vignetteRadius, *vignette, "Radius");
      readFloat(s->vignetteSoftness, *vignette, "Softness");
      readFloat(s->vignetteStrength, *vignette, "Strength");
    }
    if (const value* aberration = memberOf(*post, "ChromaticAberration"); aberration && s->chromaticAberrationEnabled) {
      readInt(s->chromaticAberrationStrength, *aberration, "Strength");
    }
  }
  if (const value* frames = memberOf(j, "FrameSequence")) {
    readBool(s->frameSequenceEnabled, *frames, "FrameSequenceEnabled");
    readInt(s->frameStart, *frames, "FrameStart");
    readInt(s->frameEnd, *frames, "FrameEnd");
    readInt(s->frameSteps, *frames, "FrameSteps");
    readInt(s->absoluteFrame, *frames, "AbsoluteFrame");
    readInt(s->relativeFrame, *frames, "RelativeFrame");
    readInt(s->framesPerSecond, *frames, "FPS");
    readDouble(s->time, *frames, "Time");
  }
  return s;
}

// Once the text is parsed the document form does all the work, so both forms follow the same rules
// for missing members and switches.
std::shared_ptr<RenderSettings> parseRenderSettings(std::string_view utf8) {
  const auto document = parseJsonText(utf8);
  return document ? parseRenderSettings(*document) : nullptr;
}

// Mirrors parseRenderSettings group by group. A switch is written even when off, because a missing
// one would be read as the default, while the group it guards is written only when on. Settings in
// such a group are therefore not kept: maxSteps 64 with displacement off comes back as the
// default.
value writeRenderSettings(const RenderSettings& s) {
  value j = makeObject();
  j["Id"] = writeIdentifier(s.id);
  j["Name"] = toJsonString(s.name);
  j["Hash"] = writeUInt64(s.hash);
  j["SceneName"] = toJsonString(s.sceneName);
  j["Viewport"] = writeViewportSettings(s.viewport);
  j["ImageBpp"] = writeUInt64(s.imageBpp);
  j["UseAlphaChannel"] = writeBool(s.useAlphaChannel);
  j["MultiPassTargets"] = value::number(s.multiPassTargets);
  j["MultiPassAntiAliasing"] = writeBool(s.multiPassAntiAliasing);
  // An empty list is left out altogether; the parser then has nothing to append.
  if (!s.objectBufferTargets.empty()) {
    j["ObjectBufferTargets"] = detail::writeUInt32Array(s.objectBufferTargets);
  }
  j["AmbientColor"] = writeVec3(s.ambientColor);
  j["AntiAliasingMode"] = writeInt(s.antiAliasingMode);
  j["OutputColorProfile"] = writeInt(s.outputColorProfile);
  j["OutputGamma"] = writeFloat(s.outputGamma);
  j["ApplyPreviewGamma"] = writeBool(s.applyPreviewGamma);
  j["UseDefaultLight"] = writeInt(s.useDefaultLight);
  j["CullBackfaces"] = writeBool(s.cullBackfaces);
  j["ColorCorrection"] = writeColorCorrection(s);
  j["DisplacementEnabled"] = writeBool(s.displacementEnabled);
  if (s.displacementEnabled) {
    value displacement = makeObject();
    displacement["LimitSteps"] = writeBool(s.limitSteps);
    displacement["MaxSteps"] = writeInt(s.maxSteps);
    j["Displacement"] = displacement;
  }
  // Written without a condition: the flag is the only member, so dropping the object when it is
  // false would lose that false.
  value sss = makeObject();
  sss["SubsurfaceScatteringEnabled"] = writeBool(s.subsurfaceScatteringEnabled);
  j["SubsurfaceScattering"] = sss;
  j["Environment"] = writeEnvironment(s);
  value shadows = makeObject();
  shadows["DefaultShadowMapSize"] = writeInt(s.defaultShadowMapSize);
  shadows["MaxShadowMapSize"] = writeInt(s.maxShadowMapSize);
  shadows["UseMaxShadowMapSize"] = writeBool(s.useMaxShadowMapSize);
  j["Shadows"] = shadows;
  j["AmbientOcclusionEnabled"] = writeBool(s.ambientOcclusionEnabled);
  if (s.ambientOcclusionEnabled) {
    j["AmbientOcclusion"] = writeAmbientOcclusion(s);
  }
  j["SuperSamplingEnabled"] = writeBool(s.superSamplingEnabled);
  if (s.superSamplingEnabled) {
    value ss = makeObject();
    ss["Passes"] = writeInt(s.superSamplingPasses);
    ss["FilterSize"] = writeFloat(s.superSamplingFilterSize);
    j["SuperSampling"] = ss;
  }
  j["ReflectionEnabled"] = writeBool(s.reflectionEnabled);
  if (s.reflectionEnabled) {
    j["Reflection"] = writeReflection(s);
  }
  // Effects, Volumetrics and PostProcessing are written unconditionally because each carries its
  // own switches inside.
  j["Effects"] = writeEffects(s);
  j["Volumetrics"] = writeVolumetrics(s);
  j["TonemappingEnabled"] = writeBool(s.tonemappingEnabled);
  if (s.tonemappingEnabled) {
    value tonemapping = makeObject();
    tonemapping["Mode"] = writeInt(s.tonemappingMode);
    tonemapping["Exposure"] = writeFloat(s.tonemappingExposure);
    tonemapping["WhitePoint"] = writeFloat(s.whitePoint);
    tonemapping["BlackPoint"] = writeFloat(s.blackPoint);
    tonemapping["UseHsv"] = writeBool(s.useHsv);
    j["Tonemapping"] = tonemapping;
  }
  j["PostProcessing"] = writePostProcessing(s);
  j["FrameSequence"] = writeFrameSequence(s);
  // Moving j spares a deep copy of the whole tree; it must not be used after this.
  return makeEnvelope(JsonKeys::RenderSetting, std::move(j));
}

}  // namespace pryden::shared
