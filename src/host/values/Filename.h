#pragma once

#include "host/values/String.h"

namespace kvhost {

// The host's file name: a text whose components are separated by '/'. Backslashes are kept as
// given and are no separators (texture names written on Windows keep theirs).
//
// A name beginning "preset://" is a path in the host's content browser: such a name carries the
// browser flag (IsBrowserUrl) from the start, and any name can be given or stripped of it.
class Filename {
public:
  Filename() = default;
  Filename(const String& text) : m_text(text), m_browserUrl(isBrowserText(text)) {}  // NOLINT
  Filename(const char* text) : Filename(String(text)) {}                             // NOLINT

  const String& GetString() const { return m_text; }
  void SetString(const String& text) {
    m_text = text;
    m_browserUrl = isBrowserText(text);
  }
  Bool IsBrowserUrl() const { return m_browserUrl; }
  void SetBrowserUrl(Bool browserUrl) { m_browserUrl = browserUrl; }
  static constexpr const char* kBrowserScheme = "preset://";
  Bool IsPopulated() const { return m_text.IsPopulated(); }
  Bool IsEmpty() const { return m_text.IsEmpty(); }

  // The text after the last '.' of the file part; empty when the file part has no '.' (a leading
  // '.' as in ".profile" does not start a suffix).
  String GetSuffix() const;
  // Replaces the suffix, or appends "." and the suffix; an empty suffix removes it.
  void SetSuffix(const String& suffix);
  // Everything before the last '/'; "/" for a file directly under the root; empty without a '/'.
  Filename GetDirectory() const;
  // Everything after the last '/' (the whole text without a '/'; empty after a trailing '/').
  Filename GetFile() const;

  // Appends a component: joined with one '/' unless this name is empty or already ends in '/'.
  Filename operator+(const Filename& component) const;
  Filename& operator+=(const Filename& component);

  bool operator==(const Filename& other) const { return m_text == other.m_text; }

private:
  static bool isBrowserText(const String& text);

  String m_text;
  bool m_browserUrl = false;
};

}  // namespace kvhost
