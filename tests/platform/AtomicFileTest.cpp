/*
 * Checks that writeFileAtomically puts either the complete new contents or the untouched old ones
 * under a name, and explains a refusal through its error argument. Each test works in a scratch
 * folder of its own and counts the folder's entries afterwards, so a temporary file left beside
 * the target shows up as one entry too many. A failure in the middle of a write is staged through
 * the optional last argument, a function that takes over the writing step.
 */
#include "platform/AtomicFile.h"

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/ScratchFolder.h"

namespace quillo::platform {
namespace {

class AtomicFileTest : public testing::Test {
protected:
  static std::string read(const std::filesystem::path& file) { return kalvo::test::ScratchFolder::read(file); }
  std::size_t entries() const { return m_scratch.entryCount(); }

  kalvo::test::ScratchFolder m_scratch;
  // Refers into m_scratch, so it must stay declared after it: members are initialised in the order
  // of declaration.
  const std::filesystem::path& m_folder = m_scratch.path();
};

TEST_F(AtomicFileTest, ReplacesTheFileWhole) {
  const auto file = m_folder / "settings.json";
  std::string error;
  ASSERT_TRUE(writeFileAtomically(file, "first", error)) << error;
  ASSERT_TRUE(writeFileAtomically(file, "second, longer", error)) << error;
  EXPECT_EQ(read(file), "second, longer");
  // Empty data is valid and empties the file; the entry count of 1 shows that the file was not
  // removed instead.
  ASSERT_TRUE(writeFileAtomically(file, "", error)) << error;
  EXPECT_EQ(read(file), "");
  EXPECT_EQ(entries(), 1u);
}

// A write that fails part way (after writing some bytes) leaves the old file and no temporary.
TEST_F(AtomicFileTest, AFailedWriteKeepsTheOldFile) {
  const auto file = m_folder / "settings.json";
  std::string error;
  ASSERT_TRUE(writeFileAtomically(file, "the old contents", error));
  const FileWriteStep halfThenFail = [](int fd, std::string_view data) {
    // 16 of the 32 bytes reach the file, so the failure comes after real output.
    EXPECT_EQ(::write(fd, data.data(), data.size() / 2), static_cast<ssize_t>(data.size() / 2));
    // Set after the write, which may change errno itself; the message expected below ends with the
    // text for this value.
    errno = ENOSPC;
    return false;
  };
  EXPECT_FALSE(writeFileAtomically(file, "the new contents, never complete", error, halfThenFail));
  EXPECT_EQ(error, file.string() + ": cannot write the temporary file (No space left on device)");
  EXPECT_EQ(read(file), "the old contents");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, RefusesWhatItCannotReplace) {
  std::string error;
  EXPECT_FALSE(writeFileAtomically("", "x", error));
  EXPECT_EQ(error, "no file name given");
  EXPECT_FALSE(writeFileAtomically(m_folder / "missing" / "settings.json", "x", error));
  EXPECT_NE(error.find("cannot create a temporary file beside it"), std::string::npos) << error;
  // A folder in the way is not replaced by a file.
  std::filesystem::create_directory(m_folder / "taken");
  // Makes "taken" a folder with contents, whose survival is checked after the refusal.
  std::filesystem::create_directory(m_folder / "taken" / "inner");
  EXPECT_FALSE(writeFileAtomically(m_folder / "taken", "x", error));
  EXPECT_NE(error.find("cannot replace the file"), std::string::npos) << error;
  EXPECT_TRUE(std::filesystem::is_directory(m_folder / "taken" / "inner"));
  EXPECT_EQ(entries(), 1u);
}

}  // namespace
}  // namespace quillo::platform
