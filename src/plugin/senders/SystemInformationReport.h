#pragma once

#include <string>

namespace web::json {
class value;
}

namespace pryden::shared {

// The renderer's system information as the text the plug-in shows: one block per key the object
// holds ("KALVO Standalone Version", "VRAM (MB)", the GL texts and limits, the extension and
// shader-version lists), and always the block of the seven texture-unit limits ("-1" for one
// that is absent). "vram" comes in KiB and is shown in MiB, "unknown" when it is all ones (or
// negative). Empty when the information is not an object (null: a renderer without render API).
// A member of the wrong JSON type is left out with a warning; null members are left out silently.
std::u16string formatSystemInformation(const web::json::value& information);

}  // namespace pryden::shared
