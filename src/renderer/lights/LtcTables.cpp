/*
 * Keeps the two LTC layers as flat float vectors and moves them to and from a checksummed binary
 * file. Loading reads the whole file into memory and hands it to parse, which checks the header,
 * the size, the checksum and the float values in that order before it builds an object. Saving
 * goes the other way through serialize, which writes the same byte offsets that parse reads, so a
 * change to the layout has to be made in both. Failures of file input are logged and returned as
 * empty, while wrong vector sizes or texel coordinates throw.
 */
#include "renderer/lights/LtcTables.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "base/data/Hash.h"
#include "logging/Log.h"

namespace pryden {

// Integers and floats are copied between memory and file bytes without swapping, which matches the
// file only on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "the table file is stored little-endian");

namespace {

constexpr char kMagic[4] = {'K', 'L', 'T', 'C'};

// Copies instead of casting the pointer, since a byte buffer promises neither the alignment nor
// the type of an integer.
std::uint32_t readU32(const std::byte* p) {
  std::uint32_t v = 0;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

std::uint64_t readU64(const std::byte* p) {
  std::uint64_t v = 0;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

void writeU32(std::byte* p, std::uint32_t v) { std::memcpy(p, &v, sizeof(v)); }
void writeU64(std::byte* p, std::uint64_t v) { std::memcpy(p, &v, sizeof(v)); }

std::array<float, 4> texel(const std::vector<float>& layer, int x, int y) {
  // Without the range check x = 64 would quietly read the first texel of the next row.
  if (x < 0 || y < 0 || x >= LtcTables::kSize || y >= LtcTables::kSize) {
    throw std::out_of_range("LTC texel outside the 64 x 64 table");
  }
  // Row-major index of the texel's first channel: x = 3, y = 2 gives (2 * 64 + 3) * 4 = 524.
  const std::size_t i = (std::size_t(y) * LtcTables::kSize + x) * LtcTables::kChannels;
  return {layer[i], layer[i + 1], layer[i + 2], layer[i + 3]};
}

}  // namespace

LtcTables::LtcTables() : m_inverseMatrices(kLayerFloats, 0.0f), m_magnitudeFresnel(kLayerFloats, 0.0f) {}

LtcTables::LtcTables(std::vector<float> inverseMatrices, std::vector<float> magnitudeFresnel)
    : m_inverseMatrices(std::move(inverseMatrices)), m_magnitudeFresnel(std::move(magnitudeFresnel)) {
  // Tests the members, because the parameters have already been moved from. The fixed size is what
  // lets texel and serialize index and copy without checks of their own.
  if (m_inverseMatrices.size() != kLayerFloats || m_magnitudeFresnel.size() != kLayerFloats) {
    throw std::invalid_argument("LTC tables need 64 x 64 x 4 floats per layer");
  }
}

std::optional<LtcTables> LtcTables::load(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::error_code error;
  // The error_code overload reports a missing file through error instead of throwing.
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (!file || error) {
    LOG(WARNING) << "[LtcTables] Could not open the LTC table file " << path.string();
    return std::nullopt;
  }
  // Rejected before the buffer is allocated, so a huge file costs no memory. A file that is too
  // short passes on to parse, which names the reason.
  if (size > kFileBytes) {
    LOG(WARNING) << "[LtcTables] Oversized LTC table file " << path.string() << ": " << size << " bytes (expected "
                 << kFileBytes << ")";
    return std::nullopt;
  }
  std::vector<std::byte> bytes(static_cast<std::size_t>(size));
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A read that delivers fewer bytes than requested sets the fail state, for instance when the
  // file shrank after its size was taken.
  if (!file) {
    LOG(WARNING) << "[LtcTables] Could not read the LTC table file " << path.string();
    return std::nullopt;
  }
  return parse(bytes, path.string());
}

std::optional<LtcTables> LtcTables::parse(std::span<const std::byte> bytes, const std::string& source) {
  // Has to come first: the reads below reach up to byte 31 of the header.
  if (bytes.size() < kHeaderBytes) {
    LOG(WARNING) << "[LtcTables] Truncated LTC table file " << source << ": " << bytes.size()
                 << " bytes, the header alone needs " << kHeaderBytes;
    return std::nullopt;
  }
  if (std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) {
    LOG(WARNING) << "[LtcTables] Not an LTC table file " << source << ": wrong magic (expected \"KLTC\")";
    return std::nullopt;
  }
  const std::uint32_t version = readU32(bytes.data() + 4);
  if (version != kVersion) {
    LOG(WARNING) << "[LtcTables] Unsupported LTC table version " << version << " in " << source << " (expected "
                 << kVersion << ")";
    return std::nullopt;
  }
  const std::uint32_t width = readU32(bytes.data() + 8);
  const std::uint32_t height = readU32(bytes.data() + 12);
  const std::uint32_t layers = readU32(bytes.data() + 16);
  const std::uint32_t channels = readU32(bytes.data() + 20);
  if (width != kSize || height != kSize || layers != kLayers || channels != kChannels) {
    LOG(WARNING) << "[LtcTables] Unexpected LTC table layout in " << source << ": " << width << " x " << height << ", "
                 << layers << " layers, " << channels << " channels (expected 64 x 64, 2 layers, 4 channels)";
    return std::nullopt;
  }
  // The layout is known to match by now, so the size must be exactly 32 + 2 * 16384 * 4 = 131104
  // bytes. The payload copies below rely on it.
  if (bytes.size() != kFileBytes) {
    LOG(WARNING) << "[LtcTables] " << (bytes.size() < kFileBytes ? "Truncated" : "Oversized") << " LTC table file "
                 << source << ": " << bytes.size() << " bytes (expected " << kFileBytes << ")";
    return std::nullopt;
  }
  const std::span<const std::byte> payload = bytes.subspan(kHeaderBytes);
  // Covers the payload only; the header fields were each compared with their expected values
  // above.
  const std::uint64_t checksum = quillo::data::sipHash24(payload.data(), payload.size(), 0, 0);
  if (checksum != readU64(bytes.data() + 24)) {
    LOG(WARNING) << "[LtcTables] Checksum mismatch in the LTC table file " << source;
    return std::nullopt;
  }
  std::vector<float> layer0(kLayerFloats);
  std::vector<float> layer1(kLayerFloats);
  std::memcpy(layer0.data(), payload.data(), kLayerFloats * sizeof(float));
  std::memcpy(layer1.data(), payload.data() + kLayerFloats * sizeof(float), kLayerFloats * sizeof(float));
  // A matching checksum shows only that the payload is what was hashed, and serialize hashes
  // non-finite floats like any others, so the values are tested separately.
  for (int layer = 0; layer < kLayers; ++layer) {
    const std::vector<float>& values = layer == 0 ? layer0 : layer1;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (!std::isfinite(values[i])) {
        LOG(WARNING) << "[LtcTables] Non-finite value in the LTC table file " << source << ": layer " << layer
                     << ", texel " << i / kChannels << ", channel " << i % kChannels;
        return std::nullopt;
      }
    }
  }
  return LtcTables(std::move(layer0), std::move(layer1));
}

std::vector<std::byte> LtcTables::serialize() const {
  std::vector<std::byte> bytes(kFileBytes);
  std::memcpy(bytes.data(), kMagic, sizeof(kMagic));
  writeU32(bytes.data() + 4, kVersion);
  writeU32(bytes.data() + 8, kSize);
  writeU32(bytes.data() + 12, kSize);
  writeU32(bytes.data() + 16, kLayers);
  writeU32(bytes.data() + 20, kChannels);
  std::byte* payload = bytes.data() + kHeaderBytes;
  std::memcpy(payload, m_inverseMatrices.data(), kLayerFloats * sizeof(float));
  std::memcpy(payload + kLayerFloats * sizeof(float), m_magnitudeFresnel.data(), kLayerFloats * sizeof(float));
  // Comes last because it hashes the payload, which both layers must have filled by then.
  writeU64(bytes.data() + 24, quillo::data::sipHash24(payload, kFileBytes - kHeaderBytes, 0, 0));
  return bytes;
}

bool LtcTables::save(const std::filesystem::path& path) const {
  const std::vector<std::byte> bytes = serialize();
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so a write error such as a full disk may show only after
  // it. A failed open ends in the same check, as the stream is then already in the fail state.
  file.close();
  if (!file) {
    LOG(WARNING) << "[LtcTables] Could not write the LTC table file " << path.string();
    return false;
  }
  return true;
}

std::array<float, 4> LtcTables::getInverseMatrixTexel(int x, int y) const { return texel(m_inverseMatrices, x, y); }

std::array<float, 4> LtcTables::getMagnitudeFresnelTexel(int x, int y) const {
  return texel(m_magnitudeFresnel, x, y);
}

std::vector<float> LtcTables::getLayers() const {
  // Layer 0 goes first, which makes the array index in the texture equal to the layer number in
  // the file: 2 * 16384 = 32768 floats in all.
  std::vector<float> layers(m_inverseMatrices);
  layers.insert(layers.end(), m_magnitudeFresnel.begin(), m_magnitudeFresnel.end());
  return layers;
}

}  // namespace pryden
