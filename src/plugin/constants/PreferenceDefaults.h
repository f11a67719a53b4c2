#pragma once

#include <string>
#include <string_view>

#include "host/values/DateTime.h"
#include "host/values/Filename.h"
#include "plugin/core/PluginLogging.h"

namespace kvhost {
class BaseContainer;
class GeData;
}  // namespace kvhost

// The defaults, the choice list and the check that the preference table's rows use. Any thread,
// except where a function says it reads the host's clock or hardware facts (they are safe on any
// thread too).
namespace pryden {

// The messages the page shows for a refused standalone path.
inline constexpr const char* kStandalonePathTypeMessage = "Invalid parameter type for Pryden standalone path";
inline constexpr const char* kStandalonePathProgramMessage = "Only executable files are allowed for Pryden standalone path";

// The standalone program where an installation puts it: the program folder (platform's
// programFolder), "KALVO" and "Kalvo" ("Kalvo.exe" on Windows), when that is a file that opens for
// reading; otherwise the empty file name. Looked at on every call.
kvhost::Filename defaultStandalonePath();

// Whether a new value of the standalone path may be stored: empty when it may, else the message the
// page shows. A value that is not a file name is refused with kStandalonePathTypeMessage; the empty
// file name is accepted (it clears the setting); any other name only when the platform finds it fit
// to start (programFileProblem: an absolute path of a regular file this user may execute), so the
// renderer start launches exactly what was accepted. A refused name is logged with the reason and
// answered kStandalonePathProgramMessage.
std::string validateStandalonePath(const kvhost::GeData& value);

// The number of threads that rasterise material shaders by default, from the host's hardware
// thread count n: 1 when n is unknown or below 2; n - 4 when n is above 10; otherwise n - 1, and one
// less again when n is above 6; never below 1.
kvhost::Int32 defaultShaderRenderThreadCount();

// Fills the choices of the thread-count parameter: 1, then every even number from 2 up to the
// host's hardware thread count, each with its decimal text. Answers true.
bool threadCountChoices(kvhost::BaseContainer& choices);

// The update-channel choice a build starts with: 2 for the release-channel word "Preview", 4 for
// any other.
kvhost::Int32 defaultUpdateChannel(std::string_view channelWord = kPluginReleaseChannel);

// The text a date and time is stored as: the host's formatter with the date pattern "DD.MM.YYYY"
// and the time pattern "HH::MM:SS".
kvhost::String formatPreferenceDate(const kvhost::DateTime& value);
// The date and time of such a text; 2000-01-01 00:00:00 for a text the host's parser does not read
// whole.
kvhost::DateTime parsePreferenceDate(const kvhost::String& text);

}  // namespace pryden
