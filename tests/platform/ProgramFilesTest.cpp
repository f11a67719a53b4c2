/*
 * Covers the two questions asked before an installed program is started: which folder holds the
 * programs, and whether a given file can be started. The folder comes from an environment variable
 * or from the value built into the program, and is empty when the variable is unusable. The file
 * check answers with a problem text, where an empty text means that nothing stands in the way.
 */
#include "platform/ProgramFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/ScopedVariable.h"
#include "support/ScratchFolder.h"

namespace quillo::platform {
namespace {

using kalvo::test::ScopedVariable;
using kalvo::test::ScratchFolder;

TEST(ProgramFiles, TheFolderIsTheConfiguredOneUnlessTheVariableNamesAnAbsoluteFolder) {
  {
    ScopedVariable unset("KALVO_PROGRAM_FOLDER", "");
    // The macro is the path fixed at build time; the string of the same name above it is the
    // environment variable.
    EXPECT_EQ(programFolder(), std::filesystem::path(KALVO_PROGRAM_FOLDER));
  }
  {
    ScopedVariable set("KALVO_PROGRAM_FOLDER", "/srv/programs");
    EXPECT_EQ(programFolder(), std::filesystem::path("/srv/programs"));
  }
  {
    // A relative folder would depend on where the host was started from.
    ScopedVariable relative("KALVO_PROGRAM_FOLDER", "programs");
    EXPECT_TRUE(programFolder().empty());
  }
}

TEST(ProgramFiles, OnlyAnAbsoluteExecutableRegularFileIsFitToStart) {
  ScratchFolder scratch;
  const auto program = scratch.write("Kalvo", "#!/bin/sh\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // The link's target is executable, so this path passes only if links are followed.
  const auto link = scratch.file("link");
  std::filesystem::create_symlink(program, link);
  const auto plain = scratch.write("plain", "text");
  std::filesystem::permissions(plain, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  struct Case {
    const char* name;
    std::filesystem::path path;
    std::string problem;  // empty: fit to start
  };
  // The explicit length 2 in the last row keeps the NUL byte. Built from a plain C string, the
  // text would stop before it and the row would test the valid executable.
  const Case cases[] = {
      {"executable", program, ""},
      {"link to an executable", link, ""},
      {"not executable", plain, plain.string() + " is not executable (Permission denied)"},
      {"folder", scratch.path(), scratch.path().string() + " is not a regular file"},
      {"missing", scratch.file("gone"), scratch.file("gone").string() + ": No such file or directory"},
      {"relative", "Kalvo", "Kalvo is not an absolute path"},
      {"empty", {}, "no program given"},
      {"NUL byte", std::filesystem::path(program.string() + std::string("\0x", 2)), "the program path holds a NUL byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(programFileProblem(c.path), c.problem);
  }
}

}  // namespace
}  // namespace quillo::platform
