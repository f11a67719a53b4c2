#pragma once

#include <string_view>

// The path segments and resource words of the REST interface. The server builds its base path,
// actions and resource kinds from them and the plug-in's REST sender builds its request paths from
// the same words, so both sides spell them alike. Case-sensitive, compared exactly.
namespace pryden::restPathWords {

inline constexpr std::u16string_view pryden = u"pryden";
inline constexpr std::u16string_view v1 = u"v1";
inline constexpr std::u16string_view status = u"status";
inline constexpr std::u16string_view ping = u"ping";
inline constexpr std::u16string_view renderStatus = u"renderStatus";
inline constexpr std::u16string_view closeRenderer = u"closeRenderer";
inline constexpr std::u16string_view systemInformation = u"systemInformation";
inline constexpr std::u16string_view scenes = u"scenes";
inline constexpr std::u16string_view settings = u"settings";
inline constexpr std::u16string_view version = u"version";
inline constexpr std::u16string_view activate = u"activate";
inline constexpr std::u16string_view render = u"render";
inline constexpr std::u16string_view renderResult = u"renderResult";
inline constexpr std::u16string_view renderProgress = u"renderProgress";
inline constexpr std::u16string_view pushUpdate = u"pushUpdate";
inline constexpr std::u16string_view search = u"search";
inline constexpr std::u16string_view cameras = u"cameras";
inline constexpr std::u16string_view lights = u"lights";
inline constexpr std::u16string_view volumes = u"volumes";
inline constexpr std::u16string_view materials = u"materials";
inline constexpr std::u16string_view materialAssignment = u"materialAssignment";
inline constexpr std::u16string_view meshes = u"meshes";
inline constexpr std::u16string_view instances = u"instances";
inline constexpr std::u16string_view renderSettings = u"renderSettings";
inline constexpr std::u16string_view vertices = u"vertices";
inline constexpr std::u16string_view normals = u"normals";
inline constexpr std::u16string_view texcoords = u"texcoords";
inline constexpr std::u16string_view indices = u"indices";
inline constexpr std::u16string_view uploads = u"uploads";
inline constexpr std::u16string_view images = u"images";
inline constexpr std::u16string_view data = u"data";
inline constexpr std::u16string_view manifest = u"manifest";
inline constexpr std::u16string_view models = u"models";

// Every word above, in table order.
inline constexpr std::u16string_view all[] = {
    pryden,   v1,        status,       ping,      renderStatus,       closeRenderer, systemInformation,
    scenes,   settings,  version,      activate,  render,             renderResult,  renderProgress,
    pushUpdate, search,  cameras,      lights,    volumes,            materials,     materialAssignment,
    meshes,   instances, renderSettings, vertices, normals,           texcoords,     indices,
    uploads,  images,    data,         manifest,  models,
};

// The JSON key of the scene list (capital S), not a path word.
inline constexpr std::u16string_view sceneListKey = u"Scenes";

}  // namespace pryden::restPathWords
