/*
 * Checks the binary file format of the lookup tables: what is saved loads back equal, and damaged
 * input gives an empty result with a warning instead of tables. Damaged images go through
 * temporary files, while the non-finite case is parsed from memory. The fixture's log capture is
 * how the tests tell one refusal from another. A last test loads the committed tables and compares
 * a few cells with known integrals.
 */
#include "renderer/lights/LtcTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "detail/CommittedLtcTables.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {


// Quarters and whole numbers of this size are exact in a float, so the tests can compare with ==.
LtcTables numberedTables() {
  std::vector<float> inverse(LtcTables::kLayerFloats);
  std::vector<float> magnitude(LtcTables::kLayerFloats);
  for (std::size_t i = 0; i < inverse.size(); ++i) {
    inverse[i] = static_cast<float>(i) * 0.25f;
    magnitude[i] = -static_cast<float>(i);
  }
  return LtcTables(std::move(inverse), std::move(magnitude));
}

class LtcTablesTest : public ::testing::Test {
protected:
  // The stream closes on return, so its bytes are flushed before the caller loads the path. An
  // empty vector still leaves a file of zero bytes, which the case "empty" needs.
  std::filesystem::path writeFile(const std::string& name, const std::vector<std::byte>& bytes) const {
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / ("LtcTablesTest_" + name);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  kalvo::test::LogCapture log;
};

TEST_F(LtcTablesTest, RoundTripsThroughAFile) {
  const LtcTables tables = numberedTables();
  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "LtcTablesTest_roundtrip.bin";
  ASSERT_TRUE(tables.save(path));
  EXPECT_EQ(std::filesystem::file_size(path), LtcTables::kFileBytes);
  const std::optional<LtcTables> loaded = LtcTables::load(path);
  ASSERT_TRUE(loaded.has_value()) << log.text();
  EXPECT_EQ(*loaded, tables);
  // Texel (x, y) sits at row y, column x.
  EXPECT_EQ(loaded->getInverseMatrixTexel(3, 2)[1], static_cast<float>((2 * 64 + 3) * 4 + 1) * 0.25f);
  // The inverse layer comes first, so float 5 of the second half is magnitude[5] = -5.
  const std::vector<float> layers = loaded->getLayers();
  ASSERT_EQ(layers.size(), 2 * LtcTables::kLayerFloats);
  EXPECT_EQ(layers[LtcTables::kLayerFloats + 5], -5.0f);
}

TEST_F(LtcTablesTest, RefusesDamagedFiles) {
  const std::vector<std::byte> good = numberedTables().serialize();
  // Overwrites one 32-bit header field at a byte offset in a fresh copy, so the cases do not
  // affect each other.
  auto with = [&](std::size_t offset, std::uint32_t value) {
    std::vector<std::byte> bytes = good;
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
    return bytes;
  };
  std::vector<std::byte> flipped = good;
  // One payload bit changes while the size and header stay valid, so it takes the checksum to give
  // the damage away.
  flipped[LtcTables::kHeaderBytes + 1000] ^= std::byte{0x01};
  std::vector<std::byte> longer = good;
  longer.push_back(std::byte{0});

  const struct {
    const char* name;
    std::vector<std::byte> bytes;
    std::string message;
  } cases[] = {
      {"empty", {}, "Truncated LTC table file"},
      {"header cut", std::vector<std::byte>(good.begin(), good.begin() + 20), "20 bytes, the header alone needs 32"},
      {"payload cut", std::vector<std::byte>(good.begin(), good.end() - 4), "Truncated LTC table file"},
      {"longer", longer, "Oversized LTC table file"},
      {"much longer", std::vector<std::byte>(3 * good.size()), "393312 bytes (expected 131104)"},
      {"magic", with(0, 0x4354454Bu), "wrong magic (expected \"KLTC\")"},
      {"version", with(4, 2), "Unsupported LTC table version 2"},
      {"width", with(8, 32), "32 x 64, 2 layers, 4 channels (expected 64 x 64, 2 layers, 4 channels)"},
      {"layers", with(16, 1), "64 x 64, 1 layers, 4 channels"},
      {"checksum", flipped, "Checksum mismatch in the LTC table file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this a message from the previous case could satisfy the checks below.
    log.clear();
    const std::filesystem::path path = writeFile(c.name, c.bytes);
    EXPECT_FALSE(LtcTables::load(path).has_value());
    EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "[LtcTables] ")) << log.text();
    EXPECT_TRUE(log.contains(c.message)) << log.text();
    EXPECT_TRUE(log.contains(path.string())) << log.text();
  }
}

TEST_F(LtcTablesTest, RefusesNonFiniteValues) {
  std::vector<float> inverse(LtcTables::kLayerFloats, 1.0f);
  std::vector<float> magnitude(LtcTables::kLayerFloats, 1.0f);
  // Texel 70 is row 1, column 6. serialize() writes the NaN as it is, so the refusal has to come
  // from parse().
  magnitude[4 * 70 + 2] = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::byte> bytes = LtcTables(inverse, magnitude).serialize();
  EXPECT_FALSE(LtcTables::parse(bytes, "memory").has_value());
  EXPECT_TRUE(log.contains("[LtcTables] Non-finite value in the LTC table file memory: layer 1, texel 70, channel 2"))
      << log.text();
}

TEST_F(LtcTablesTest, ReportsAMissingFile) {
  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "LtcTablesTest_none.bin";
  // A file left by an earlier run would hide the missing-file path; remove() does not mind if
  // there is none.
  std::filesystem::remove(path);
  EXPECT_FALSE(LtcTables::load(path).has_value());
  EXPECT_TRUE(log.contains("[LtcTables] Could not open the LTC table file " + path.string())) << log.text();
}

TEST_F(LtcTablesTest, WrongSizedLayersAreAProgrammingError) {
  // Bad files are reported through an empty optional, wrong arguments by exceptions: a layer must
  // have kLayerFloats floats, and a texel index must stay below 64.
  EXPECT_THROW(LtcTables(std::vector<float>(10), std::vector<float>(LtcTables::kLayerFloats)), std::invalid_argument);
  EXPECT_THROW(LtcTables().getInverseMatrixTexel(64, 0), std::out_of_range);
}

// The committed tables: the magnitude column is the split-sum integral of the same BRDF
// (height-correlated GGX, A + B), the horizon term is 1 for a full upper hemisphere and 0 below.
TEST_F(LtcTablesTest, CommittedTablesLoad) {
  const std::optional<LtcTables> tables = LtcTables::load(test::committedLtcTablesPath());
  ASSERT_TRUE(tables.has_value()) << log.text();
  // Along a roughness row, linearly between the two view cells around cos(theta), as a sampler does.
  auto integralAt = [&](int roughnessCell, double cosTheta) {
    const double y = std::sqrt(1.0 - cosTheta) * 63.0;
    // For cos(theta) = 0.5, y = 44.55 blends rows 44 and 45 with weight 0.55 on the latter. The
    // cap at 62 keeps row below + 1 inside the table when cos(theta) = 0 gives y = 63; then f is 1
    // and row 63 alone counts.
    const int below = std::min(static_cast<int>(y), 62);
    const double f = y - below;
    return (1.0 - f) * tables->getMagnitudeFresnelTexel(roughnessCell, below)[0] +
           f * tables->getMagnitudeFresnelTexel(roughnessCell, below + 1)[0];
  };
  const struct {
    int roughnessCell;
    double cosTheta;
    double integral;
  } references[] = {{63, 1.0, 0.307}, {0, 1.0, 1.0}, {63, 0.5, 0.451}};
  for (const auto& r : references) {
    SCOPED_TRACE(r.roughnessCell);
    EXPECT_NEAR(integralAt(r.roughnessCell, r.cosTheta), r.integral, 3e-3);
  }
  EXPECT_NEAR(tables->getMagnitudeFresnelTexel(63, 63)[3], 1.0f, 1e-3f);
  EXPECT_NEAR(tables->getMagnitudeFresnelTexel(0, 20)[3], 0.0f, 1e-6f);
  // Normal incidence: an isotropic lobe, M^-1 = diag(1, 1, m22).
  const std::array<float, 4> normal = tables->getInverseMatrixTexel(32, 0);
  // Row 0 is cos(theta) = 1. Channels 1 and 2 are the off-diagonal elements, which symmetry about
  // the normal makes zero.
  EXPECT_FLOAT_EQ(normal[0], 1.0f);
  EXPECT_FLOAT_EQ(normal[1], 0.0f);
  EXPECT_FLOAT_EQ(normal[2], 0.0f);
  EXPECT_GT(normal[3], 0.0f);
}

}  // namespace
}  // namespace pryden
