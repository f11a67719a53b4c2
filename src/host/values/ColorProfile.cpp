/*
 * Builds each of the four default profiles on first use and hands it out by const reference, so a
 * new profile starts as its own copy of the sRGB one and can be changed without touching the
 * shared object.
 */
#include "host/values/ColorProfile.h"

namespace kvhost {

ColorProfile::ColorProfile(ColorProfileKind kind, const char* description) : m_kind(kind) {
  m_texts[kProfileInfoDescription] = description;
  m_texts[kProfileInfoVendor] = "kvhost";
  m_texts[kProfileInfoModel] = description;
  m_texts[kProfileInfoCopyright] = "No copyright, use freely";
}

// The shared profile is built by the private constructor, not by this one, so delegating to the
// copy constructor does not recurse.
ColorProfile::ColorProfile() : ColorProfile(GetDefaultSRGB()) {}

const ColorProfile& ColorProfile::GetDefaultSRGB() {
  static const ColorProfile profile(ColorProfileKind::SRGB, "sRGB IEC61966-2.1");
  return profile;
}

const ColorProfile& ColorProfile::GetDefaultSGray() {
  static const ColorProfile profile(ColorProfileKind::SGray, "sGray");
  return profile;
}

const ColorProfile& ColorProfile::GetDefaultLinearRGB() {
  static const ColorProfile profile(ColorProfileKind::LinearRGB, "Linear RGB");
  return profile;
}

const ColorProfile& ColorProfile::GetDefaultLinearGray() {
  static const ColorProfile profile(ColorProfileKind::LinearGray, "Linear Gray");
  return profile;
}

String ColorProfile::GetInfo(Int32 kind) const {
  return kind >= 0 && kind < 4 ? m_texts[kind] : String();
}

// A kind outside the four is ignored, which keeps the index inside the array.
void ColorProfile::SetInfo(Int32 kind, const String& text) {
  if (kind >= 0 && kind < 4) {
    m_texts[kind] = text;
  }
}

// The cast makes a value of another data type simply unequal; profiles with the same texts still
// differ when their kinds do.
bool ColorProfile::isEqual(const CustomDataType& other) const {
  const auto* profile = dynamic_cast<const ColorProfile*>(&other);
  if (profile == nullptr || profile->m_kind != m_kind) {
    return false;
  }
  for (int i = 0; i < 4; ++i) {
    if (!(profile->m_texts[i] == m_texts[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace kvhost
