#pragma once

// The analytics data files: user-only (folders 0700, files 0600), never followed through a link,
// and only ever read back when they are regular files of this user.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kalvo::analytics::detail {

// The whole file, or none when it is missing, not a regular file of this user, or larger than
// the few kilobytes an analytics file holds.
std::optional<std::string> readTextFile(const std::filesystem::path& file);

// Creates or truncates the file (mode 0600, narrowed when it was wider) and writes the text.
// False, with a logged reason, when that fails.
bool writeTextFile(const std::filesystem::path& file, const std::string& text);

// The file's text when it is there and `accept` takes it; otherwise the producer's text, which is
// then written to the file (a failed write leaves it to the next start).
std::string readOrCreateFile(const std::filesystem::path& file, const std::function<std::string()>& producer,
                             const std::function<bool(const std::string&)>& accept);

// Creates the folder (0700) and any missing parent of it below `existingBase` (0700 too); the
// base itself is created with the usual mode when missing. False, with a logged reason, when a
// folder cannot be made or is not private to this user.
bool ensurePrivateFolders(const std::filesystem::path& existingBase, const std::filesystem::path& below);

// Appends one line to the file (created 0600); false with `error` set on failure.
bool appendLine(const std::filesystem::path& file, const std::string& line, std::string& error);

// Whether the file can be opened for appending (created 0600 when missing).
bool canAppend(const std::filesystem::path& file, std::string& error);

}  // namespace kalvo::analytics::detail
