/*
 * Defines message and record names as compile-time string views, and gathers them in two arrays
 * that can be walked without naming each constant. The views point at string literals, so they
 * stay valid for the whole run and can be copied freely. Being inline, each constant is one object
 * however many sources include it.
 */
#pragma once

#include <string_view>

// Record-kind names: each scene record's JSON form is one object member named by its kind. The
// remaining names belong to an older message protocol that nothing reads any more; they are kept so
// the vocabulary stays complete for tools that still print them.
namespace pryden::protocolMessageNames {

inline constexpr std::string_view camera = "Camera";
inline constexpr std::string_view light = "Light";
inline constexpr std::string_view material = "Material";
inline constexpr std::string_view instance = "Instance";
inline constexpr std::string_view mesh = "Mesh";
inline constexpr std::string_view volumeObject = "VolumeObject";
inline constexpr std::string_view renderSetting = "RenderSetting";
inline constexpr std::string_view viewportSetting = "ViewportSetting";
inline constexpr std::string_view scene = "Scene";
inline constexpr std::string_view version = "Version";
inline constexpr std::string_view renderComposition = "RenderComposition";

// Lists the constants above in the order they are declared. Nothing ties the two together, so a
// new record kind needs both a constant and an entry here, or loops over the array will miss it.
inline constexpr std::string_view recordKinds[] = {
    camera, light, material, instance, mesh, volumeObject, renderSetting, viewportSetting, scene, version,
    renderComposition,
};

inline constexpr std::string_view serverPortSwitch = "ServerPortSwitch";
inline constexpr std::string_view toggleRealtimeUpdate = "ToggleRealtimeUpdate";
// The exclamation mark is part of the text, as it is in two more names below; an exact comparison
// without it fails.
inline constexpr std::string_view clearCache = "ClearCache!";
inline constexpr std::string_view model = "Model";
inline constexpr std::string_view ping = "Ping";
inline constexpr std::string_view removeObjects = "RemoveObjects!";
inline constexpr std::string_view renderCommand = "Render!";
inline constexpr std::string_view rendererFinished = "RendererFinished";
inline constexpr std::string_view rendererIdle = "RendererIdle";
inline constexpr std::string_view rendererParsing = "RendererParsing";
inline constexpr std::string_view rendererRendering = "RendererRendering";
inline constexpr std::string_view rendererShutDown = "RendererShutDown";
inline constexpr std::string_view rendererStarted = "RendererStarted";
inline constexpr std::string_view renderingResponseComposition = "RenderingResponseComposition";
inline constexpr std::string_view renderingResponseDepth = "RenderingResponseDepth";
inline constexpr std::string_view renderingResponseSpecularLightAccumulation =
    "RenderingResponseSpecularLightAccumulation";
// The colon and the trailing space belong to the value.
inline constexpr std::string_view text = "text: ";

// Separate from recordKinds, so a search through one does not find names of the other. It too must
// be extended by hand.
inline constexpr std::string_view legacyMessages[] = {
    serverPortSwitch,  toggleRealtimeUpdate, clearCache,       model,
    ping,              removeObjects,        renderCommand,    rendererFinished,
    rendererIdle,      rendererParsing,      rendererRendering, rendererShutDown,
    rendererStarted,   renderingResponseComposition,           renderingResponseDepth,
    renderingResponseSpecularLightAccumulation,                text,
};

}  // namespace pryden::protocolMessageNames
