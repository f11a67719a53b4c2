/*
 * Splits and rebuilds '/'-separated names by text search alone. Both suffix methods rely on
 * suffixDot, which accepts a dot only inside the file part, and the directory and file parts are
 * cut at the same last slash. Returned parts work out their browser flag anew from their own text,
 * while SetSuffix and += change the text and leave the flag as it was.
 */
#include "host/values/Filename.h"

namespace kvhost {
namespace {

std::string::size_type lastSlash(const std::string& text) { return text.rfind('/'); }

// Start of the file part and position of its suffix dot (npos without a suffix).
std::string::size_type suffixDot(const std::string& text) {
  const auto slash = lastSlash(text);
  const std::string::size_type fileStart = slash == std::string::npos ? 0 : slash + 1;
  const auto dot = text.rfind('.');
  // In "a.b/c" the dot at 1 lies before fileStart 4 and belongs to the directory; in "a/.profile"
  // dot and fileStart are both 2, a leading dot.
  if (dot == std::string::npos || dot < fileStart || dot == fileStart) {
    return std::string::npos;
  }
  return dot;
}

}  // namespace

bool Filename::isBrowserText(const String& text) { return text.utf8().rfind(kBrowserScheme, 0) == 0; }

String Filename::GetSuffix() const {
  const std::string& text = m_text.utf8();
  const auto dot = suffixDot(text);
  return dot == std::string::npos ? String() : String(text.substr(dot + 1));
}

void Filename::SetSuffix(const String& suffix) {
  std::string text = m_text.utf8();
  const auto dot = suffixDot(text);
  if (dot != std::string::npos) {
    text.erase(dot);
  }
  if (suffix.IsPopulated()) {
    text += "." + suffix.utf8();
  }
  m_text = String(text);
}

Filename Filename::GetDirectory() const {
  const std::string& text = m_text.utf8();
  const auto slash = lastSlash(text);
  if (slash == std::string::npos) {
    return Filename();
  }
  // For "/a" the slash is at 0 and substr would give an empty text, losing the root.
  return Filename(String(slash == 0 ? std::string("/") : text.substr(0, slash)));
}

Filename Filename::GetFile() const {
  const std::string& text = m_text.utf8();
  const auto slash = lastSlash(text);
  return Filename(String(slash == std::string::npos ? text : text.substr(slash + 1)));
}

Filename Filename::operator+(const Filename& component) const {
  Filename joined = *this;
  joined += component;
  return joined;
}

Filename& Filename::operator+=(const Filename& component) {
  const std::string& text = m_text.utf8();
  if (text.empty() || text.back() == '/') {
    m_text += component.m_text;
  } else {
    m_text += String("/") + component.m_text;
  }
  return *this;
}

}  // namespace kvhost
