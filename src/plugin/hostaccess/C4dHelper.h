#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "host/plugins/kit/PluginKit.h"
#include "host/values/DateTime.h"
#include "host/values/DescID.h"
#include "host/values/Matrix.h"
#include "host/values/String.h"

namespace kvhost {
class BaseContainer;
class BaseDocument;
class BaseList2D;
class BaseMaterial;
class BaseObject;
class BaseTag;
class C4DAtom;
class Description;
class FrameObject;
class GeData;
class TextureTag;
class VolumeData;
}  // namespace kvhost

// The plug-in's toolbox over the host: typed parameter reads that log what went wrong, conversions
// of host matrices, vectors and colours into the renderer's types, small queries about the document
// and the running host, and helpers that edit a node's description. Stateless; they run on the
// calling thread (the host's main thread, or a parse's thread over a document nobody changes
// meanwhile). The functions that change a document or run host commands belong on the main thread.
// The namespace belongs to the host access room: its functions are declared only in this room's C4d
// headers (this one, C4dObjectPaths.h, C4dImages.h, C4dValueDumps.h, C4dPolygonSelections.h,
// C4dMeshBuffers.h).
namespace pryden::C4dHelper {

// Typed parameter reads. A read the host refuses logs "C4DAtom::getParameter() failed" and goes on
// with the empty value; a value of another type logs "C4dHelper::get<Type>() type mismatch at id: "
// with the first level's id, " got type: " and the type code. The answer is then the neutral one:
// false, 0, empty text, (0, 0, 0). getInt and getInt64 take an empty value as 0 and getVec3 as the
// caller's default, without a type warning. A null atom reads as a refused read.
bool getBool(const kvhost::C4DAtom* atom, const kvhost::DescID& id);
std::int32_t getInt(const kvhost::C4DAtom* atom, const kvhost::DescID& id);
std::int64_t getInt64(const kvhost::C4DAtom* atom, const kvhost::DescID& id);
float getFloat(const kvhost::C4DAtom* atom, const kvhost::DescID& id);
std::string getString(const kvhost::C4DAtom* atom, const kvhost::DescID& id);
// The host vector as it is (not mirrored).
glm::vec3 getVec3(const kvhost::C4DAtom* atom, const kvhost::DescID& id, const glm::vec3& fallback);
// Reads for values that may be missing, without a log: the number under the id (a float, or a 32- or
// 64-bit integer), or the vector; none when it cannot be read or holds another type.
std::optional<double> readNumber(const kvhost::C4DAtom* atom, const kvhost::DescID& id);
std::optional<kvhost::Vector> readVector(const kvhost::C4DAtom* atom, const kvhost::DescID& id);

// The host's left-handed matrix in the renderer's right-handed frame: z mirrored on both sides
// (S·M·S with S = diag(1, 1, -1, 1)), narrowed to floats, never a negative zero.
glm::mat4 toRendererMatrix(const kvhost::Matrix& matrix);
glm::vec3 toVec3(const kvhost::Vector& vector);
// Colour modes 0 and 1 leave the colour as it is; 2 and above raise each component to the power
// 2.2 in single precision.
glm::vec3 toLinearColor(const glm::vec3& color, int mode);
// The three axes without the offset; with `normalise` each axis of unit length ((0, 0, 0) stays).
kvhost::Matrix rotationPart(const kvhost::Matrix& matrix, bool normalise);
// The length of axis v1, v2 or v3 (index 0 to 2; 0 for another index).
double axisScale(const kvhost::Matrix& matrix, int axis);
kvhost::Vector axisScales(const kvhost::Matrix& matrix);
// The orientation frames of the volume object: 0 +90° about Z, 1 -90° about Z, 2 none, 3 180°
// about Z, 4 -90° about X, 5 +90° about X, any other none. Built once per process.
const kvhost::Matrix& axisRotation(int code);
// Parameter 908 as (r, g, b, 1); opaque white when it cannot be read.
glm::vec4 getObjectColor(const kvhost::BaseObject* object);
// Local calendar time (the C library's time zone) as 100-nanosecond ticks since 1970-01-01 UTC.
std::int64_t toTimestamp(const kvhost::DateTime& dateTime);
// 13010 → 1, 13020 → 3, 13030 → 2, anything else 0.
int mapModeOption(kvhost::Int32 option);

// The document's colour mode from its linear-workflow switch (2101) and colour-profile switch
// (2102): 1 for 2101 = 1 with 2102 = 0, 2 for 2101 = 0 with 2102 not 0 (missing or of another type
// counts as not 0), 0 otherwise and for a null document.
int documentColorMode(const kvhost::BaseDocument* document);
// Whether the active render data's engine (5300) is this renderer's video post.
bool isPrydenRenderEngine(const kvhost::BaseDocument* document);
// Makes this renderer the document's render engine (a null document: the active one): inserts the
// renderer's video post at the head of the active render data's list when it has none (and sends it
// the menu-prepare message, on which it sets its default environment image), selects it in 5300
// and posts an update event. False without active render data, or when the video post cannot be
// made (nothing changed then); true also when it was selected already (nothing changed).
bool activatePrydenRenderEngine(kvhost::BaseDocument* document);
// Bit i set when the host reports running state i (0 animation ... 7 baking).
std::uint8_t getRunningStateMask();
// The host is the command-line program (version type 11).
bool isCommandLineHost();
// Whether the viewport may be rendered into: always for R21 and later; for R16 to R20 the world
// preference 1008 (on when there is no preference container or no entry).
bool viewportRenderingEnabled(kvhost::Int32 release = kvhost::kit::kRelease);
kvhost::BaseTag* getLastTag(const kvhost::BaseObject* object);
// Whether one of the render object's texture entries is a texture tag whose material is of
// `materialType`; then `material` and `tag` are set to the first such entry's.
bool findTextureTag(const kvhost::FrameObject* renderObject, kvhost::Int32 materialType,
                    const kvhost::VolumeData* volumeData, kvhost::BaseMaterial*& material, kvhost::TextureTag*& tag);
// Runs host command 12002 (live mode does so after it cloned the document); the command's answer.
bool sendHostCommand();
// Switches "Render Perfect" (1113) off on every parametric sphere of the document and prints which
// on the host console.
void disableRenderPerfectSpheres(kvhost::BaseDocument* document);

// Every entry of the container in its order, with its value (none for an entry without value).
using ContainerEntryCallback = std::function<void(kvhost::Int32 id, const kvhost::GeData* value)>;
void forEachContainerEntry(const kvhost::BaseContainer& container, const ContainerEntryCallback& callback);
// Entry id to the entry's debug text (geDataToString), and every entry printed to the console.
std::map<kvhost::Int32, kvhost::String> describeContainer(const kvhost::BaseContainer& container);
void printContainer(const kvhost::BaseContainer& container);

// Description edits of a node's own GetDDescription. Each answers false and changes nothing for a
// parameter the description lacks (and for a null description).
bool setParameterVisible(kvhost::BaseList2D* node, kvhost::Description* description, kvhost::Int32 id, bool visible);
// Every id in order, a missing one not stopping the others; true only when every id was found.
bool setParametersVisible(kvhost::BaseList2D* node, kvhost::Description* description,
                          const std::vector<kvhost::Int32>& ids, bool visible);
// The drop-down entries (sub-container 14) of the integer parameter `id`, handed to `edit`, whose
// answer is the answer; false without calling it when the host asked for another single parameter.
bool editCycleEntries(kvhost::Description* description, kvhost::Int32 id,
                      const std::function<bool(kvhost::BaseContainer&)>& edit);
// Whether the host asked the description for that one parameter.
bool isSingleDescId(const kvhost::Description* description, kvhost::Int32 id);
bool withParameterContainer(kvhost::BaseList2D* node, kvhost::Description* description, kvhost::Int32 id,
                            const std::function<void(kvhost::BaseContainer&)>& use);

}  // namespace pryden::C4dHelper
