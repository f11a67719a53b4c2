/*
 * Turns texture names into file paths by preparing pairs of folder and file name for the host's
 * GenerateTexturePath and taking what it finds. Folder parts inside a name are first moved over to
 * the search folder, a step that all the lookups share. findTextureFile goes through several
 * documents and the global paths, while resolveFilenameParameter starts from a name stored in a
 * container and may answer from the caller's cache, using the hash of the global paths to notice a
 * change. The only state kept between calls is that cache, and it is written without a lock.
 */
#include "plugin/hostaccess/TextureLookup.h"

#include <algorithm>

#include "base/data/Hash.h"
#include "host/nodes/BaseDocument.h"
#include "host/services/TexturePaths.h"
#include "host/values/BaseContainer.h"
#include "plugin/core/StringHelper.h"

namespace pryden {

void splitRelativePath(kvhost::Filename& name, kvhost::Filename& folder) {
  std::string text = StringHelper::toStdString(name);
  std::replace(text.begin(), text.end(), '\\', '/');
  std::vector<std::string> components;
  std::size_t start = 0;
  // The bound is inclusive so that a last component exists for every input: an empty text gives
  // one empty string, and "maps/" gives "maps" and "". The call to back() below relies on this.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('/', start), text.size());
    components.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // With the folder "proj" and the name "tex\wood/a.png", the folder gains "tex" and "wood" and
  // the name becomes "a.png". A leading slash yields only an empty component, so such a name is
  // also taken as relative to the folder.
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    if (!components[i].empty()) {
      folder += kvhost::Filename(kvhost::String(components[i]));
    }
  }
  name = kvhost::Filename(kvhost::String(components.back()));
}

bool resolveTexturePath(const kvhost::Filename& documentPath, const kvhost::Filename& name,
                        const kvhost::Filename& suggestedFolder, kvhost::Filename& result,
                        kvhost::NetRenderService* service, kvhost::BaseThread* thread) {
  if (name.IsEmpty()) {
    return false;
  }
  kvhost::Filename file = name;
  kvhost::Filename folder = suggestedFolder;
  splitRelativePath(file, folder);
  return kvhost::GenerateTexturePath(documentPath, file, folder, &result, service, thread);
}

bool findTextureFile(const std::vector<const kvhost::BaseDocument*>& documents, const kvhost::Filename& name,
                     const kvhost::Filename* suggestedFolder, kvhost::Filename& result,
                     kvhost::NetRenderService* service, kvhost::BaseThread* thread) {
  if (name.IsEmpty()) {
    return false;
  }
  kvhost::Filename splitName = name;
  kvhost::Filename splitFolder;
  if (suggestedFolder != nullptr) {
    splitFolder = *suggestedFolder;
    splitRelativePath(splitName, splitFolder);
  }
  const auto search = [&](const kvhost::Filename& documentPath, const kvhost::Filename& file,
                          const kvhost::Filename& folder) {
    return kvhost::GenerateTexturePath(documentPath, file, folder, &result, service, thread);
  };
  // Only neighbours are compared, so A, A, B, A is searched as A, B, A. The flag lets a null
  // document at the front through, which would otherwise equal the initial null; it is searched
  // with an empty document path.
  const kvhost::BaseDocument* previous = nullptr;
  bool first = true;
  for (const kvhost::BaseDocument* document : documents) {
    if (!first && document == previous) {
      continue;
    }
    first = false;
    previous = document;
    const kvhost::Filename documentPath = document != nullptr ? document->GetDocumentPath() : kvhost::Filename();
    // Both values are set anew in each round, because the split of the round before has shortened
    // the name and extended the folder.
    if (suggestedFolder == nullptr) {
      splitName = name;
      splitFolder = documentPath;
      splitRelativePath(splitName, splitFolder);
    }
    if (search(documentPath, splitName, splitFolder) ||
        search(documentPath, name, suggestedFolder != nullptr ? *suggestedFolder : kvhost::Filename())) {
      return true;
    }
    for (const kvhost::TexturePath& global : kvhost::GetGlobalTexturePaths()) {
      if (global.enabled && search(documentPath, name, global.path)) {
        return true;
      }
    }
  }
  return false;
}

std::uint64_t globalTexturePathsHash() {
  std::uint64_t hash = 0;
  for (const kvhost::TexturePath& path : kvhost::GetGlobalTexturePaths()) {
    if (path.enabled) {
      quillo::data::hashCombine(hash, std::string_view(StringHelper::toStdString(path.path)));
    } else {
      // The 0 holds the place of a disabled path, so switching a path on or off changes the hash,
      // while editing the text of a disabled one does not.
      quillo::data::hashCombine(hash, std::int32_t{0});
    }
  }
  return hash;
}

std::string resolveFilenameParameter(const TextureResolveContext& context, const kvhost::BaseDocument* document,
                                     const kvhost::BaseContainer* container, kvhost::Int32 id) {
  if (container == nullptr) {
    return {};
  }
  const kvhost::Filename stored = container->GetFilename(id);
  if (stored.IsEmpty()) {
    return {};
  }
  TexturePathCache* cache = context.cache;
  switch (context.mode) {
    case 0:
    case 4: break;
    case 1:
    case 2: return cache != nullptr ? cache->lastResolved : std::string();
    default: {
      if (cache == nullptr) {
        return {};
      }
      const std::string name = StringHelper::toStdString(stored);
      const std::uint64_t hash = globalTexturePathsHash();
      const bool changed = name != cache->lastName || hash != cache->pathsHash;
      // Stored before the search and whatever its outcome, so a file that was not found is not
      // searched for again until the name or the paths change.
      cache->lastName = name;
      cache->pathsHash = hash;
      if (!changed) {
        return cache->lastResolved;
      }
      break;
    }
  }
  kvhost::Filename file = stored;
  kvhost::Filename folder;
  splitRelativePath(file, folder);
  kvhost::Filename found;
  const kvhost::Filename documentPath = document != nullptr ? document->GetDocumentPath() : kvhost::Filename();
  const std::string resolved =
      StringHelper::toStdString(kvhost::GenerateTexturePath(documentPath, file, folder, &found) ? found : stored);
  if (cache != nullptr) {
    cache->lastResolved = resolved;
  }
  return resolved;
}

}  // namespace pryden
