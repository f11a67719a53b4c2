/*
 * Follows a file from the scripted selection dialog through opening, writing, closing and reading
 * back, on real files in a scratch folder. The host logs each opening in a shared list, failed
 * ones included, and the tests compare that list with what reached the disk. Selections must be
 * scripted before FileSelect asks for them, and the shared lists are reset between cases.
 */
#include "host/services/BaseFile.h"

#include <gtest/gtest.h>

#include <memory>

#include "detail/HostTest.h"
#include "host/services/HostInteractions.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace kvhost {
namespace {

using BaseFileTest = test::ScenarioTest;

// The array of 5 is four characters and the closing zero. The first character lands in the highest
// byte: "C4DC" is 0x43, 0x34, 0x44, 0x43 and gives 0x43344443.
constexpr Int32 fourCharacters(const char (&code)[5]) {
  return (code[0] << 24) | (code[1] << 16) | (code[2] << 8) | code[3];
}

// Lets unique_ptr return the file through Free, also when a failed ASSERT leaves the test early.
struct FileDeleter {
  void operator()(BaseFile* file) const { BaseFile::Free(file); }
};

TEST_F(BaseFileTest, AFileChosenForSavingHoldsExactlyTheBytesWritten) {
  kalvo::test::ScratchFolder folder;
  // The old content is longer than the new, so any of it left behind would show in the comparison.
  // The selection below names "report" without a suffix; the "txt" passed to FileSelect completes
  // it to this same file.
  folder.write("report.txt", "an older and much longer report");
  host.scriptFileSelection(Filename(String(folder.file("report").string())));
  Filename chosen;
  ASSERT_TRUE(FileSelect(chosen, kFileSelectAnyType, kFileSelectSave, "Save system info", "txt"));
  std::unique_ptr<BaseFile, FileDeleter> file(BaseFile::Alloc());
  ASSERT_TRUE(file->Open(chosen, kFileOpenWrite, kFileDialogAnswerOnly, kByteOrderBigEndian, fourCharacters("C4DC"),
                         fourCharacters("C4D1")));
  // The explicit length of 20 is needed because a plain C string would end at the zero byte. The
  // two writes split it into 8 and 12 bytes, and the second must continue where the first stopped.
  const std::string text("KALVO\n\tR\xc3\xa4port\n\0tail", 20);  // a zero byte inside, none at the end
  EXPECT_TRUE(file->WriteBytes(text.data(), 8));
  EXPECT_TRUE(file->WriteBytes(text.data() + 8, static_cast<Int>(text.size()) - 8));
  EXPECT_TRUE(file->WriteBytes(nullptr, 0));
  EXPECT_TRUE(file->Close());
  // Closing a second time fails, as no file is open any more.
  EXPECT_FALSE(file->Close());
  EXPECT_EQ(kalvo::test::ScratchFolder::read(folder.file("report.txt")), text);
  // Taken before the file is opened again for reading, so it holds the one opening for writing.
  const auto openings = BaseFile::openings();
  ASSERT_EQ(openings.size(), 1u);
  EXPECT_EQ(openings[0].path, chosen);
  EXPECT_EQ(openings[0].mode, kFileOpenWrite);
  EXPECT_EQ(openings[0].errorDialog, 2);
  EXPECT_EQ(openings[0].byteOrder, 1);
  EXPECT_EQ(openings[0].type, 0x43344443);
  EXPECT_EQ(openings[0].creator, 0x43344431);
  EXPECT_TRUE(openings[0].opened);
  EXPECT_EQ(openings[0].bytesWritten, static_cast<Int>(text.size()));
  // Read back through the file object.
  ASSERT_TRUE(file->Open(chosen, kFileOpenRead));
  char head[5] = {};
  EXPECT_EQ(file->ReadBytes(head, 5), 5);
  EXPECT_EQ(std::string(head, 5), "KALVO");
  // The file is open, but for reading, so the write is refused.
  EXPECT_FALSE(file->WriteBytes("x", 1));
}

TEST_F(BaseFileTest, FilesThatCannotBeOpenedAnswerFalseAndWriteNothing) {
  kalvo::test::ScratchFolder folder;
  struct Case {
    const char* what;
    Filename name;
    Int32 mode;
    Int32 errorDialog;
  };
  const Case cases[] = {
      {"a cancelled selection's empty name", Filename(), kFileOpenWrite, kFileDialogAnswerOnly},
      {"a folder that does not exist", Filename(String(folder.file("no/such/file.txt").string())), kFileOpenWrite,
       kFileDialogAnswerOnly},
      {"a file that does not exist, for reading", Filename(String(folder.file("missing.txt").string())),
       kFileOpenRead, kFileDialogAnswerOnly},
      {"an unknown mode", Filename(String(folder.file("x.txt").string())), 7, kFileDialogAnswerOnly},
      {"a folder, with the error dialog", Filename(String(folder.path().string())), kFileOpenWrite, kFileDialogShow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Openings and shown dialogs are kept by the host across cases; without the reset the counts
    // below would add up.
    HostScenario::resetHost();
    kalvo::test::LogCapture log;
    std::unique_ptr<BaseFile, FileDeleter> file(BaseFile::Alloc());
    EXPECT_FALSE(file->Open(c.name, c.mode, c.errorDialog));
    EXPECT_FALSE(file->WriteBytes("x", 1));
    EXPECT_EQ(file->ReadBytes(nullptr, 1), 0);
    EXPECT_TRUE(log.contains("[Host] BaseFile::Open")) << log.text();
    // A failed opening is still recorded, marked as not opened.
    ASSERT_EQ(BaseFile::openings().size(), 1u);
    EXPECT_FALSE(BaseFile::openings()[0].opened);
    const auto shown = HostInteractions::records();
    EXPECT_EQ(shown.size(), c.errorDialog == kFileDialogShow ? 1u : 0u);
  }
  // None of the attempts may leave a file or a folder behind.
  EXPECT_EQ(folder.entryCount(), 0u);
}

}  // namespace
}  // namespace kvhost
