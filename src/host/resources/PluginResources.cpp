/*
 * Loads a plug-in's resource folder in a fixed order: the string table, then the descriptions,
 * then the dialogs. Each file is read whole into memory and handed to its parser, and the parser's
 * fault gets the file's path put in front. The first failure abandons the object being filled, so
 * a caller gets either the complete set or a null pointer.
 */
#include "host/resources/PluginResources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "logging/Log.h"

namespace kvhost {
namespace {

namespace fs = std::filesystem;

// Binary mode hands the bytes over unchanged; the line splitter deals with carriage returns
// itself. `text` is replaced only when the file could be opened.
bool readFile(const fs::path& path, std::string& text, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path.string() + ": cannot be read";
    return false;
  }
  std::ostringstream content;
  content << in.rdbuf();
  text = content.str();
  return true;
}

// The regular files with `suffix` in `folder`, sorted by name (none when the folder is missing);
// false when the folder exists but cannot be listed.
bool filesIn(const fs::path& folder, const std::string& suffix, std::vector<fs::path>& files, std::string& error) {
  std::error_code code;
  if (!fs::exists(folder, code)) {
    return true;
  }
  fs::directory_iterator it(folder, code);
  if (code) {
    error = folder.string() + ": cannot be listed (" + code.message() + ")";
    return false;
  }
  for (const fs::directory_entry& entry : it) {
    // The error code overload keeps an entry whose type cannot be determined from throwing; it is
    // passed over. The suffix has to match exactly, including its case.
    if (entry.is_regular_file(code) && entry.path().extension() == suffix) {
      files.push_back(entry.path());
    }
  }
  // Directory order is unspecified, so sorting fixes which of several faulty files is reported.
  std::sort(files.begin(), files.end());
  return true;
}

}  // namespace

// Wraps read() so that its many early returns share one place for logging the refusal.
std::unique_ptr<PluginResources> PluginResources::load(const Filename& pluginFolder, std::string& error) {
  auto resources = read(pluginFolder, error);
  if (!resources) {
    LOG(WARNING) << "[Host] the resources of " << pluginFolder.GetString().utf8() << " are refused: " << error;
  }
  return resources;
}

std::unique_ptr<PluginResources> PluginResources::read(const Filename& pluginFolder, std::string& error) {
  const fs::path res = fs::path(pluginFolder.GetString().utf8()) / "res";
  auto resources = std::unique_ptr<PluginResources>(new PluginResources());
  std::string text;
  const fs::path stringsFile = res / "strings.txt";
  std::error_code code;
  if (!fs::is_regular_file(stringsFile, code)) {
    error = stringsFile.string() + ": no string resources";
    return nullptr;
  }
  if (!readFile(stringsFile, text, error)) {
    return nullptr;
  }
  std::string fault;
  auto strings = StringTable::parse(text, fault);
  if (!strings) {
    error = stringsFile.string() + ": " + fault;
    return nullptr;
  }
  resources->m_strings = std::move(*strings);

  std::vector<fs::path> files;
  if (!filesIn(res / "description", ".desc", files, error)) {
    return nullptr;
  }
  for (const fs::path& file : files) {
    if (!readFile(file, text, error)) {
      return nullptr;
    }
    const String name(file.stem().string());
    auto description = DescriptionResource::parse(name, text, fault);
    if (!description) {
      error = file.string() + ": " + fault;
      return nullptr;
    }
    // No check for duplicates is needed: the files come from one folder with one suffix, so their
    // stems differ. Dialog ids come from the file contents and can clash.
    resources->m_descriptions[name] = std::make_shared<const DescriptionResource>(std::move(*description));
  }

  // filesIn appends, so without this the description files would be parsed again as dialogs.
  files.clear();
  if (!filesIn(res / "dialogs", ".dlg", files, error)) {
    return nullptr;
  }
  for (const fs::path& file : files) {
    if (!readFile(file, text, error)) {
      return nullptr;
    }
    auto dialog = DialogResource::parse(text, fault);
    if (!dialog) {
      error = file.string() + ": " + fault;
      return nullptr;
    }
    // Taken before the dialog is moved from in the next statement, because the message below still
    // needs it.
    const Int32 id = dialog->id();
    if (!resources->m_dialogs.emplace(id, std::make_shared<const DialogResource>(std::move(*dialog))).second) {
      error = file.string() + ": the dialog id " + std::to_string(id) + " is given by another file too";
      return nullptr;
    }
  }
  return resources;
}

}  // namespace kvhost
