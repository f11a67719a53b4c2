#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/values/Filename.h"

namespace kvhost {
class BaseContainer;
class BaseDocument;
class BaseThread;
class NetRenderService;
}  // namespace kvhost

// Texture files found the way the host finds them: through its texture-path search, against the
// document's folders and the host's global texture paths. Names taken from documents are split at
// both slashes and backslashes, so a document that names a texture in a neighbouring folder keeps
// working; the host's search does not look above the folders it is given. Any thread.
namespace pryden {

// What the caller of resolveFilenameParameter keeps between calls: the last name asked for, the
// hash of the global texture paths then, and the last resolved path (UTF-8).
struct TexturePathCache {
  std::string lastName;
  std::uint64_t pathsHash = 0;
  std::string lastResolved;
};

// How resolveFilenameParameter resolves: mode 0 and 4 always; 1 and 2 never (the cache's last
// resolved path); any other mode only when the name or the global texture paths changed since the
// cache saw them (nothing without a cache). The cache is the caller's (none allowed).
struct TextureResolveContext {
  int mode = 0;
  TexturePathCache* cache = nullptr;
};

// Every component of `name` but the last (split at '/' and '\', empty ones skipped) appended to
// `folder`; `name` becomes the last component.
void splitRelativePath(kvhost::Filename& name, kvhost::Filename& folder);

// The host's search for `name` split against a copy of the suggested folder; false for an empty
// name.
bool resolveTexturePath(const kvhost::Filename& documentPath, const kvhost::Filename& name,
                        const kvhost::Filename& suggestedFolder, kvhost::Filename& result,
                        kvhost::NetRenderService* service = nullptr, kvhost::BaseThread* thread = nullptr);

// The name searched for each document in turn (a document equal to the one just tried is skipped):
// split against the suggested folder (or, without one, the document's folder), then unsplit in the
// suggested folder, then unsplit in each enabled global texture path. The first find answers true.
bool findTextureFile(const std::vector<const kvhost::BaseDocument*>& documents, const kvhost::Filename& name,
                     const kvhost::Filename* suggestedFolder, kvhost::Filename& result,
                     kvhost::NetRenderService* service = nullptr, kvhost::BaseThread* thread = nullptr);

// The file name stored under `id`, resolved as the context's mode says (the stored name itself
// when the search finds nothing); empty for a null container or an empty name.
std::string resolveFilenameParameter(const TextureResolveContext& context, const kvhost::BaseDocument* document,
                                     const kvhost::BaseContainer* container, kvhost::Int32 id);

// A hash of the host's global texture paths in their order (an enabled path by its text, a
// disabled one as a 0).
std::uint64_t globalTexturePathsHash();

}  // namespace pryden
