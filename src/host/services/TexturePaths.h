#pragma once

#include <vector>

#include "host/values/Filename.h"

namespace kvhost {

class BaseThread;
class NetRenderService;

// One of the host's global texture paths: a folder and whether the search uses it.
struct TexturePath {
  Filename path;
  Bool enabled = true;

  bool operator==(const TexturePath&) const = default;
};

// The host's global texture paths, in the host's order (what its preferences list); empty until the
// test host sets them.
std::vector<TexturePath> GetGlobalTexturePaths();

// The host's texture-path search: finds the image file a document names, on the real file system.
// The order (ours):
//   1. An empty name finds nothing.
//   2. An absolute name that is a file is found as it is; otherwise its last component is searched
//      as a relative name below.
//   3. A relative name (backslashes count as separators, as in names written on Windows) is looked
//      for in, in turn: the suggested folder (a relative one below the document's folder); the
//      document's folder; the folder "tex" in the
//      document's folder; every enabled global texture path in its order. The first regular file
//      wins.
// A relative name that climbs out of the folder it is looked for in ("../" past the folder) is not
// looked for there (logged once per search): a name taken from a document reaches only below the
// folders the search was given. On success `result` is the found file's path and the answer true;
// otherwise `result` is left as it was. The render service and the thread are taken and not used.
// Safe from any thread.
Bool GenerateTexturePath(const Filename& documentPath, const Filename& fileName, const Filename& suggestedFolder,
                         Filename* result, NetRenderService* service = nullptr, BaseThread* thread = nullptr);

// One call of GenerateTexturePath as the host recorded it (ours): what was asked and whether it
// found a file.
struct TextureSearch {
  Filename documentPath;
  Filename fileName;
  Filename suggestedFolder;
  Bool found = false;
  bool operator==(const TextureSearch&) const = default;
};

// Ours: the test host sets the global texture paths and reads the searches back in the order they
// were made (from every thread).
class TexturePaths {
public:
  static void set(std::vector<TexturePath> paths);
  static std::vector<TextureSearch> searches();
  static void clearSearches();
  // No global paths and no searches.
  static void reset();
};

}  // namespace kvhost
