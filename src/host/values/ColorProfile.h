#pragma once

#include "host/values/CustomDataType.h"
#include "host/values/DataTypes.h"
#include "host/values/String.h"

namespace kvhost {

// Which of the host's default profiles a colour profile is (ours; the conversions that later layers
// build read it). Custom profiles are Other.
enum class ColorProfileKind { Other, SRGB, SGray, LinearRGB, LinearGray };

// The kinds of text a colour profile carries (ours).
inline constexpr Int32 kProfileInfoDescription = 0;
inline constexpr Int32 kProfileInfoVendor = 1;
inline constexpr Int32 kProfileInfoModel = 2;
inline constexpr Int32 kProfileInfoCopyright = 3;

// The host's colour profile (custom data type 200000266). A new profile is the default sRGB one.
class ColorProfile : public CustomDataType {
public:
  static constexpr Int32 kTypeId = kCustomColorProfile;

  ColorProfile();

  // The host's four default profiles. Their description texts are "sRGB IEC61966-2.1", "sGray",
  // "Linear RGB" and "Linear Gray"; vendor "kvhost", model the description again, copyright
  // "No copyright, use freely".
  static const ColorProfile& GetDefaultSRGB();
  static const ColorProfile& GetDefaultSGray();
  static const ColorProfile& GetDefaultLinearRGB();
  static const ColorProfile& GetDefaultLinearGray();

  // One of the four texts by kind; any other kind gives the empty text.
  String GetInfo(Int32 kind) const;
  void SetInfo(Int32 kind, const String& text);

  ColorProfileKind kind() const { return m_kind; }
  void setKind(ColorProfileKind kind) { m_kind = kind; }

  Int32 GetTypeId() const override { return kTypeId; }
  std::unique_ptr<CustomDataType> clone() const override { return std::make_unique<ColorProfile>(*this); }
  bool isEqual(const CustomDataType& other) const override;

private:
  ColorProfile(ColorProfileKind kind, const char* description);

  ColorProfileKind m_kind = ColorProfileKind::SRGB;
  String m_texts[4];
};

}  // namespace kvhost
