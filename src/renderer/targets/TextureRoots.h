#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>


namespace pryden {

// The folders below which image names that arrive from outside (host paths over REST) may open
// files. A name is accepted only when, after canonicalisation (links and ".." resolved), it is a
// regular file below one of the roots; everything else is refused with a logged reason. Thread-safe:
// REST threads resolve while the render thread may add roots.
class TextureRoots {
public:
  // The user's home folder and the data folder (the data root as it is set when a name is checked).
  TextureRoots();
  // Exactly these roots; the data folder is not added.
  explicit TextureRoots(std::vector<std::filesystem::path> roots);

  // Another root (for example a registered texture folder); one already present is not added again.
  // Relative roots are refused (logged).
  void addRoot(const std::filesystem::path& root);
  // Exactly these roots from now on (the data folder no longer added); relative ones are refused.
  void setRoots(const std::vector<std::filesystem::path>& roots);
  // Every root in use now, the data folder included when it counts.
  std::vector<std::filesystem::path> getRoots() const;

  // The canonical path of the file a name means: a path, absolute or relative to the data folder,
  // or a "file://" URL of an absolute path. No value (logged, and the reason in `reason` when given)
  // for empty names, other schemes, invalid UTF-8, missing files, paths outside every root, and
  // anything not a regular file (folders, devices, FIFOs, sockets).
  std::optional<std::filesystem::path> resolve(const std::string& name, std::string* reason = nullptr) const;

  // What a name from outside comes to, told apart for a record that names it. Refused: it must
  // never be opened (outside every root, also through a link; not a file name; not UTF-8; a FIFO,
  // device or socket). Missing: below a root, but no file there opens (it does not exist, cannot be
  // read, or is a folder); said only of names below a root, so the answer tells nothing of files
  // elsewhere. Nothing is logged.
  enum class Verdict { Openable, Missing, Refused };
  struct Check {
    Verdict verdict = Verdict::Refused;
    // Openable: the canonical path.
    std::filesystem::path path;
    // Missing and Refused: why.
    std::string reason;
  };
  Check check(const std::string& name) const;

private:
  mutable std::mutex m_mutex;
  std::vector<std::filesystem::path> m_roots;
  bool m_includesDataRoot = false;
};

}  // namespace pryden
