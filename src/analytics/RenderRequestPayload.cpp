/*
 * Builds the JSON payload of a render-request event from the settings and the collected records.
 * buildRenderRequestPayload joins five sections, each made by its own builder, and
 * buildSettingsPayload hands larger groups to the helpers in the unnamed namespace. Optional
 * groups usually have a flag ending in "On" that is written in any case, with the details added
 * only when it is set. The builders only read their arguments and return a new value, so they
 * share no state and can be called in any order. Texture paths are reduced to their file extension
 * before they enter the payload.
 */
#include "analytics/RenderRequestPayload.h"

namespace kalvo::analytics {

namespace {

// Widening to double is exact, so the JSON shows the float's real value: 0.1f is held as about
// 0.10000000149 and not as 0.1.
Json::Value number(float value) {
  return Json::Value(static_cast<double>(value));
}

// The position carries the meaning: callers pass the start of a range first and its end second.
Json::Value pair(float first, float second) {
  Json::Value array(Json::arrayValue);
  array.append(number(first));
  array.append(number(second));
  return array;
}

Json::Value color(const glm::vec3& value) {
  Json::Value array(Json::arrayValue);
  for (int i = 0; i < 3; ++i) {
    array.append(number(value[i]));
  }
  return array;
}

Json::Value viewportPayload(const pryden::shared::ViewportSettings& viewport) {
  Json::Value vp(Json::objectValue);
  vp["W"] = viewport.width;
  vp["H"] = viewport.height;
  vp["FinalW"] = viewport.finalWidth;
  vp["FinalH"] = viewport.finalHeight;
  // The first append turns the null member created by operator[] into an array, so x must be
  // appended before y.
  vp["Overscan"].append(viewport.overscanPercent.x);
  vp["Overscan"].append(viewport.overscanPercent.y);
  return vp;
}

// Without a texture the object holds only an empty TexFmt. A texture whose name has no extension
// also gives an empty TexFmt, but the remaining members follow it.
Json::Value environmentPayload(const pryden::shared::RenderSettings& s) {
  Json::Value env(Json::objectValue);
  env["TexFmt"] = textureExtension(s.environmentTexture);
  if (s.environmentTexture.empty()) {
    return env;
  }
  env["Gamma"] = number(s.environmentGamma);
  env["GammaOn"] = s.environmentGammaEnabled;
  env["Rot"] = number(s.environmentRotation);
  env["Bri"] = number(s.environmentBrightness);
  env["ReplBg"] = s.replaceBackground;
  env["BlurFactor"] = number(s.backgroundBlurFactor);
  env["IBLOn"] = s.imageBasedLightingEnabled;
  // The object is created even with image-based lighting off, because SpecExpos is reported
  // whenever there is a texture; only the other three members depend on the flag.
  Json::Value& ibl = env["IBL"] = Json::Value(Json::objectValue);
  ibl["SpecExpos"] = number(s.specularExposure);
  if (s.imageBasedLightingEnabled) {
    ibl["Exp"] = number(s.imageBasedLightingExposure);
    ibl["Occ"] = number(s.imageBasedLightingOcclusion);
    ibl["Samples"] = s.imageBasedLightingSamples;
  }
  return env;
}

// Called only when ambient occlusion is on. The depth-peeling flags and layer count are reported
// in this group and so vanish with it.
Json::Value ambientOcclusionPayload(const pryden::shared::RenderSettings& s) {
  Json::Value ao(Json::objectValue);
  ao["Mode"] = s.ambientOcclusionMode;
  ao["Rad"] = number(s.ambientOcclusionRadius);
  ao["Pow"] = number(s.ambientOcclusionPower);
  ao["Samples"] = s.ambientOcclusionSamples;
  ao["HemOff"] = number(s.hemisphereOffset);
  ao["RadLim"] = number(s.radiusLimit);
  ao["Falloff"] = pair(s.falloffStart, s.falloffEnd);
  ao["NFilter"] = s.filterPasses;
  ao["HSearch"] = s.horizonSearchSteps;
  ao["FilterLive"] = s.temporalFilterForLive;
  ao["DepthPeelOn"] = s.depthPeelsEnabled;
  ao["BckFcPeelOn"] = s.backfacePeelsEnabled;
  ao["NumDepth"] = s.depthLayers;
  return ao;
}

Json::Value reflectionPayload(const pryden::shared::RenderSettings& s) {
  Json::Value refl(Json::objectValue);
  refl["Iter"] = s.reflectionIterations;
  refl["NBin"] = s.reflectionBinarySteps;
  refl["Jitter"] = number(s.reflectionJitterFactor);
  refl["Stride"] = number(s.reflectionStride);
  refl["ScrFade"] = pair(s.screenEdgeFadeStart, s.screenEdgeFadeEnd);
  refl["TravFade"] = pair(s.travelFadeStart, s.travelFadeEnd);
  return refl;
}

// Each effect writes its flag first and its details only when on: with bloom off the result has
// BloomOn false and no Bloom member. A reader can thus tell a disabled effect from one with zero
// values.
Json::Value effectsPayload(const pryden::shared::RenderSettings& s) {
  Json::Value effects(Json::objectValue);
  effects["MoBluOn"] = s.motionBlurEnabled;
  if (s.motionBlurEnabled) {
    // The reference points at a null member that becomes an object on the first write through it;
    // the Bloom and Fog groups below work the same way.
    Json::Value& blur = effects["MoBlu"];
    blur["UseMov"] = s.useMovieSettings;
    blur["ShutAng"] = number(s.shutterAngle);
    blur["CFR"] = number(s.cameraFrameRate);
    blur["ShutSpe"] = number(s.shutterSpeed);
    blur["NReconstr"] = s.reconstructionLoopCount;
  }
  effects["DofOn"] = s.depthOfFieldEnabled;
  if (s.depthOfFieldEnabled) {
    effects["Dof"]["N"] = s.depthOfFieldSamples;
  }
  effects["BloomOn"] = s.bloomEnabled;
  if (s.bloomEnabled) {
    Json::Value& bloom = effects["Bloom"];
    bloom["Int"] = number(s.bloomIntensity);
    bloom["FFRed"] = s.fireflyReduction;
    bloom["InW"] = number(s.bloomInnerWeight);
    bloom["OutW"] = number(s.bloomOuterWeight);
  }
  effects["FogOn"] = s.fogEnabled;
  if (s.fogEnabled) {
    Json::Value& fog = effects["Fog"];
    fog["Type"] = s.fogType;
    fog["FOType"] = s.fogFalloffType;
    fog["Col"] = color(s.fogColor);
    fog["Dens"] = number(s.fogDensity);
    fog["Dist"] = number(s.fogDistance);
    fog["HFO"] = s.fogHeightFalloff;
    fog["H"] = number(s.fogHeight);
    fog["BgStrength"] = number(s.fogBackgroundStrength);
  }
  return effects;
}

// The flag sits inside this group instead of beside it. buildSettingsPayload adds the group only
// when volumetrics are on, so there a missing Vol means off and VolOn is true whenever it appears.
Json::Value volumetricsPayload(const pryden::shared::RenderSettings& s) {
  Json::Value vol(Json::objectValue);
  vol["VolOn"] = s.volumetricsEnabled;
  for (int i = 0; i < 3; ++i) {
    vol["Res"].append(s.volumetricsResolution[i]);
  }
  vol["Scale"] = s.volumetricsResolutionScale;
  vol["LiveBlend"] = s.liveModeBlendFrames;
  vol["BlendFact"] = number(s.temporalBlendFactor);
  vol["BlendJR"] = number(s.temporalJitterRadius);
  vol["DensScal"] = number(s.densityScale);
  return vol;
}

// Follows the pattern of effectsPayload: both flags are written in any case, and the details only
// for an effect that is on.
Json::Value postProcessingPayload(const pryden::shared::RenderSettings& s) {
  Json::Value post(Json::objectValue);
  post["VignOn"] = s.vignetteEnabled;
  if (s.vignetteEnabled) {
    Json::Value& vignette = post["Vign"];
    vignette["R"] = number(s.vignetteRadius);
    vignette["Softn"] = number(s.vignetteSoftness);
    vignette["Stren"] = number(s.vignetteStrength);
  }
  post["ChromaOn"] = s.chromaticAberrationEnabled;
  if (s.chromaticAberrationEnabled) {
    post["Chroma"]["Stren"] = s.chromaticAberrationStrength;
  }
  return post;
}

// Written in full even when On is false, so the frame and time values of a single image are
// reported too.
Json::Value sequencePayload(const pryden::shared::RenderSettings& s) {
  Json::Value seq(Json::objectValue);
  seq["On"] = s.frameSequenceEnabled;
  seq["Start"] = s.frameStart;
  seq["End"] = s.frameEnd;
  seq["Step"] = s.frameSteps;
  seq["AbsFr"] = s.absoluteFrame;
  seq["RelFr"] = s.relativeFrame;
  seq["FPS"] = s.framesPerSecond;
  seq["Time"] = s.time;
  return seq;
}

}  // namespace

Json::Value buildSourceToolPayload(const SourceToolInfo& sourceTool) {
  Json::Value tool(Json::objectValue);
  tool["Id"] = sourceTool.id;
  tool["Major"] = sourceTool.major;
  tool["Minor"] = sourceTool.minor;
  tool["Patch"] = sourceTool.patch;
  return tool;
}

// Nests the source tool as its own object, so a change to buildSourceToolPayload also changes this
// section.
Json::Value buildRequestPayload(const RenderRequestInfo& request) {
  Json::Value payload(Json::objectValue);
  payload["Target"] = request.target;
  payload["HasBgObj"] = request.hasBackgroundObject;
  payload["SrcTool"] = buildSourceToolPayload(request.sourceTool);
  return payload;
}

Json::Value buildSettingsPayload(const pryden::shared::RenderSettings& s) {
  Json::Value payload(Json::objectValue);
  payload["Id"] = Json::UInt64(s.id.value);
  payload["Vp"] = viewportPayload(s.viewport);
  // The explicit jsoncpp integer types select one constructor; an unsigned type that matches none
  // of them exactly would make the conversion ambiguous.
  payload["ImgBpp"] = Json::UInt64(s.imageBpp);
  payload["UseAlpha"] = s.useAlphaChannel;
  payload["MultipassOutput"] = Json::UInt(s.multiPassTargets);
  payload["MultipassAA"] = s.multiPassAntiAliasing;
  // ObjBufs comes into being with the first append, so it is missing, not an empty array, when
  // there are no targets. Order and duplicates are kept.
  for (const auto target : s.objectBufferTargets) {
    payload["ObjBufs"].append(Json::UInt(target));
  }
  payload["AmbientCol"] = color(s.ambientColor);
  payload["AAMode"] = s.antiAliasingMode;
  payload["OutColorProf"] = s.outputColorProfile;
  payload["OutGamma"] = number(s.outputGamma);
  payload["ApplyPrevGamma"] = s.applyPreviewGamma;
  payload["UseDefLight"] = s.useDefaultLight;
  payload["CullBackfaces"] = s.cullBackfaces;

  // Unlike the optional groups further down, colour correction is reported with all its values
  // even when On is false.
  Json::Value& colorCorrection = payload["ColCorr"];
  colorCorrection["On"] = s.colorCorrectionEnabled;
  colorCorrection["Blend"] = number(s.colorCorrectionBlendFactor);
  colorCorrection["Sat"] = number(s.colorCorrectionSaturation);
  colorCorrection["Bri"] = number(s.colorCorrectionBrightness);
  colorCorrection["Con"] = number(s.colorCorrectionContrast);
  colorCorrection["Gam"] = number(s.colorCorrectionGamma);
  colorCorrection["vRed"] = s.viewRed;
  colorCorrection["vGreen"] = s.viewGreen;
  colorCorrection["vBlue"] = s.viewBlue;
  colorCorrection["vInv"] = s.viewInvert;

  payload["DispOn"] = s.displacementEnabled;
  // Indexing payload["Disp"] creates the member, so both writes must stay inside the condition for
  // the group to be absent when displacement is off.
  if (s.displacementEnabled) {
    payload["Disp"]["LimSteps"] = s.limitSteps;
    payload["Disp"]["MaxSteps"] = s.maxSteps;
  }
  payload["SSSOn"] = s.subsurfaceScatteringEnabled;
  payload["Env"] = environmentPayload(s);

  // Shadow sizes have no on/off flag and are reported for every render.
  Json::Value& shadows = payload["Shadows"];
  shadows["DefSz"] = s.defaultShadowMapSize;
  shadows["MaxSz"] = s.maxShadowMapSize;
  shadows["UseMaxSz"] = s.useMaxShadowMapSize;

  // The flag stays outside the condition here and in the groups for supersampling, reflection and
  // tone mapping, so that "off" is stated and not merely implied by a missing group.
  payload["AOOn"] = s.ambientOcclusionEnabled;
  if (s.ambientOcclusionEnabled) {
    payload["AO"] = ambientOcclusionPayload(s);
  }
  payload["SSOn"] = s.superSamplingEnabled;
  if (s.superSamplingEnabled) {
    payload["SS"]["N"] = s.superSamplingPasses;
    payload["SS"]["Sz"] = number(s.superSamplingFilterSize);
  }
  payload["ReflOn"] = s.reflectionEnabled;
  if (s.reflectionEnabled) {
    payload["Refl"] = reflectionPayload(s);
  }
  payload["Effects"] = effectsPayload(s);
  // No flag is written beside this group; its absence is the only sign that volumetrics are off.
  if (s.volumetricsEnabled) {
    payload["Vol"] = volumetricsPayload(s);
  }
  payload["ToneOn"] = s.tonemappingEnabled;
  if (s.tonemappingEnabled) {
    Json::Value& tone = payload["Tone"];
    tone["Mode"] = s.tonemappingMode;
    tone["Expo"] = number(s.tonemappingExposure);
    tone["WP"] = number(s.whitePoint);
    tone["BP"] = number(s.blackPoint);
    tone["UseHsv"] = s.useHsv;
  }
  payload["PostProc"] = postProcessingPayload(s);
  payload["Seq"] = sequencePayload(s);
  return payload;
}

// The spherical mode goes under Proj, next to the projection type, while the switch itself goes
// under Spherical.
Json::Value buildCameraPayload(const CameraInfo& camera) {
  Json::Value payload(Json::objectValue);
  payload["FilmOffsetOn"] = camera.hasFilmOffset;
  Json::Value& projection = payload["Proj"];
  projection["Type"] = camera.projectionKind;
  projection["Preset"] = camera.projectionPreset;
  // The record holds a mode text even for a camera that is not spherical, so this test keeps a
  // meaningless value out of the payload.
  if (camera.isSpherical) {
    projection["Mode"] = camera.sphericalMode;
  }
  payload["Spherical"]["On"] = camera.isSpherical;
  return payload;
}

Json::Value buildMaterialsPayload(const std::vector<MaterialChannelCount>& materials) {
  // Starting from null instead of an empty object makes "no materials" distinguishable from
  // materials with all channels off, which give a member of 0 per channel.
  Json::Value payload;  // null until a member is written
  for (const auto& channel : materials) {
    // If a name occurs twice, the later count replaces the earlier one; the counts are not added.
    payload[channel.name] = Json::UInt(channel.count);
  }
  return payload;
}

Json::Value buildScenePayload(const SceneStatistics& scene) {
  Json::Value payload(Json::objectValue);
  payload["Meshes"] = Json::UInt(scene.meshes);
  payload["Lights"] = Json::UInt(scene.lights);
  payload["Materials"] = Json::UInt(scene.materials);
  payload["Volumes"] = Json::UInt(scene.volumes);
  payload["MeshVertices"] = Json::UInt64(scene.meshVertices);
  payload["MeshIndices"] = Json::UInt64(scene.meshIndices);
  payload["MeshTriangles"] = Json::UInt64(scene.meshTriangles);
  payload["SumVertices"] = Json::UInt64(scene.sumVertices);
  payload["SumIndices"] = Json::UInt64(scene.sumIndices);
  payload["SumTriangles"] = Json::UInt64(scene.sumTriangles);
  // This holds only the instances beyond one per object: two objects with 3 and 1 instances give
  // 2, not 4.
  payload["SumInstances"] = Json::UInt64(scene.extraInstances);
  return payload;
}

// Everything is copied into the returned value, so the caller's records need not outlive the call.
// The order of the assignments has no effect on the output, because jsoncpp sorts members by name.
Json::Value buildRenderRequestPayload(const RenderRequestInfo& request, const pryden::shared::RenderSettings& settings,
                                      const CameraInfo& camera, const SceneStatistics& scene,
                                      const std::vector<MaterialChannelCount>& materials) {
  Json::Value payload(Json::objectValue);
  payload["Request"] = buildRequestPayload(request);
  payload["Settings"] = buildSettingsPayload(settings);
  payload["Camera"] = buildCameraPayload(camera);
  payload["Materials"] = buildMaterialsPayload(materials);
  payload["Scene"] = buildScenePayload(scene);
  return payload;
}

std::string textureExtension(std::string_view path) {
  // The drive prefix must go before the colon search below. For "C:sky.hdr", which has no
  // separator, that search would otherwise cut the name down to "C" and lose the extension.
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    path.remove_prefix(2);
  }
  // Dropping the folders first keeps their dots out of the result: "v1.2/sky" becomes "sky" and
  // has no extension, where a search of the whole path would find ".2/sky".
  if (const auto slash = path.find_last_of("\\/"); slash != std::string_view::npos) {
    path.remove_prefix(slash + 1);
  }
  // Cutting at the first colon makes "sky.hdr:thumb.png" yield ".hdr" and not ".png".
  if (const auto colon = path.find(':'); colon != std::string_view::npos) {
    path = path.substr(0, colon);
  }
  // Needed for "..", whose last dot is at position 1 and would otherwise be returned as the
  // extension ".".
  if (path == "." || path == "..") {
    return {};
  }
  // Only the last dot counts, so "sky.tar.gz" gives ".gz". A name ending in a dot gives "." alone.
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || dot == 0) {
    return {};
  }
  return std::string(path.substr(dot));
}

}  // namespace kalvo::analytics
