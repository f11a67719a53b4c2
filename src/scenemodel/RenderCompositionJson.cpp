/*
 * Converts a render result to and from JSON: the scene id, the information text, the render target
 * and a description of the image. Pixels are not written here; only the image's declared size is,
 * so a parsed composition can report a data size with no pixels behind it. The ticket and the
 * trace statistics are not written either and keep their initial values after parsing.
 */
#include "scenemodel/RenderCompositionJson.h"

#include "scenemodel/JsonSettingParser.h"

namespace pryden::shared {

using web::json::value;

namespace {

value writeImage(const quillo::cg::Image& image) {
  value out = makeObject();
  out["Width"] = value::number(static_cast<std::uint32_t>(image.width));
  out["Height"] = value::number(static_cast<std::uint32_t>(image.height));
  out["Depth"] = value::number(static_cast<std::uint32_t>(image.depth));
  out["ColorSpace"] = value::number(static_cast<std::int32_t>(image.colorSpace));
  out["Gamma"] = writeFloat(image.gamma);
  out["ChannelCount"] = value::number(static_cast<std::uint32_t>(image.channelCount));
  out["BitsPerPixel"] = value::number(static_cast<std::uint32_t>(image.bitsPerPixel));
  out["ImageDataType"] = value::number(static_cast<std::int32_t>(image.imageDataType));
  out["isRgbInversed"] = value::boolean(image.isRgbInversed);
  out["DataSize"] = writeUInt64(image.dataSize());
  return out;
}

void readImage(quillo::cg::Image& image, const value& object) {
  readInt(image.width, object, "Width");
  readInt(image.height, object, "Height");
  readInt(image.depth, object, "Depth");
  readEnum(image.colorSpace, object, "ColorSpace");
  readFloat(image.gamma, object, "Gamma");
  readInt(image.channelCount, object, "ChannelCount");
  readInt(image.bitsPerPixel, object, "BitsPerPixel");
  std::int32_t dataType = static_cast<std::int32_t>(image.imageDataType);
  readInt(dataType, object, "ImageDataType");
  // Narrowed to 8 bits before it becomes an ImageDataType, so only the low byte counts: 257 would
  // be taken as 1.
  image.imageDataType = static_cast<quillo::cg::ImageDataType>(static_cast<std::uint8_t>(dataType));
  readBool(image.isRgbInversed, object, "isRgbInversed");
  std::uint64_t dataSize = 0;
  readUInt64(dataSize, object, "DataSize");
  image.setDataSize(dataSize);
}

// The id is written as an unsigned 32-bit number; read back what a negative id became, so every
// id survives the round trip, and take a signed number as it is.
void readTargetId(std::int32_t& dst, const value& object) {
  const value& member = fieldOrNull(object, "TargetId");
  // For example, -1 is written as 4294967295, which fits uint32 but not int32, and the cast turns
  // it back into -1; 5 fits int32 and goes to readInt, as does a member that is not a number.
  // is_number has to be tested first, since as_number throws for other types.
  if (member.is_number() && member.as_number().is_integral() && !member.as_number().is_int32() &&
      member.as_number().is_uint32()) {
    dst = static_cast<std::int32_t>(member.as_number().to_uint32());
    return;
  }
  readInt(dst, object, "TargetId");
}

}  // namespace

value writeRenderComposition(const RenderComposition& composition) {
  value out = makeObject();
  out["Id"] = writeUuid(composition.id);
  out["Info"] = toJsonString(composition.info);
  out["MultiPassType"] = value::number(composition.target.type);
  out["TargetId"] = value::number(static_cast<std::uint32_t>(composition.target.id));
  if (composition.image) {
    out["Image"] = writeImage(*composition.image);
  }
  return makeEnvelope(JsonKeys::RenderComposition, std::move(out));
}

std::shared_ptr<RenderComposition> parseRenderComposition(value& document) {
  const auto object = indexedEnvelope(document, JsonKeys::RenderComposition);
  // An envelope whose object is empty counts as no composition, just like a missing one.
  if (!object || !hasContent(*object)) {
    return {};
  }
  auto composition = std::make_shared<RenderComposition>(quillo::data::nilUuid(), nullptr);
  readUuid(composition->id, *object, "Id");
  readString(composition->info, *object, "Info");
  readInt(composition->target.type, *object, "MultiPassType");
  readTargetId(composition->target.id, *object);
  const value& image = fieldOrNull(*object, "Image");
  // A null Image leaves the pointer empty, while any other value that is not an object is refused
  // with an exception.
  if (!image.is_null()) {
    if (!image.is_object()) {
      throw web::json::json_exception("not an object");
    }
    composition->image = std::make_unique<quillo::cg::Image>();
    readImage(*composition->image, image);
  }
  return composition;
}

std::shared_ptr<RenderComposition> parseRenderComposition(std::string_view utf8) {
  // Not const, because the overload above takes a modifiable reference.
  auto document = parseJsonText(utf8);
  return document ? parseRenderComposition(*document) : nullptr;
}

}  // namespace pryden::shared
