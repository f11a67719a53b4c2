#pragma once

#include <cstdio>
#include <vector>

#include "host/values/Filename.h"

namespace kvhost {

// Open modes of BaseFile::Open (2 is the host's write; read is ours).
inline constexpr Int32 kFileOpenRead = 1;
inline constexpr Int32 kFileOpenWrite = 2;
// Error-dialog modes (ours but 2, which the plug-in passes): 1 shows the failure in the host's
// message dialog, every other mode reports it through the answers only.
inline constexpr Int32 kFileDialogShow = 1;
inline constexpr Int32 kFileDialogAnswerOnly = 2;
// Byte orders (the host's numbers, names ours); the file object writes bytes as given, so the order
// only matters to the host's typed writes, which this host does not have.
inline constexpr Int32 kByteOrderBigEndian = 1;
inline constexpr Int32 kByteOrderLittleEndian = 2;

// One Open of a file object as the host recorded it, with the bytes written through it.
struct FileOpening {
  Filename path;
  Int32 mode = 0;
  Int32 errorDialog = 0;
  Int32 byteOrder = 0;
  Int32 type = 0;     // a four-character code ('C4DC')
  Int32 creator = 0;  // a four-character code ('C4D1')
  Bool opened = false;
  Int bytesWritten = 0;
};

// The host's file object: really reads and writes the file it opens. Open for writing makes the
// file anew (an existing one is emptied); a failed Open (an empty name, a folder that does not
// exist, a file that cannot be made or read, an unknown mode) answers false and, with error-dialog
// mode 1, shows "Cannot open the file <path>" in the message dialog. Writes answer false when the
// file is not open for writing or the bytes cannot be written. Every Open is recorded
// (BaseFile::openings). Main thread; one file object is used by one thread.
class BaseFile {
public:
  static BaseFile* Alloc();
  // Closes the file first.
  static void Free(BaseFile*& file);
  ~BaseFile();
  BaseFile(const BaseFile&) = delete;
  BaseFile& operator=(const BaseFile&) = delete;

  Bool Open(const Filename& name, Int32 mode = kFileOpenRead, Int32 errorDialog = kFileDialogAnswerOnly,
            Int32 byteOrder = kByteOrderBigEndian, Int32 type = 0, Int32 creator = 0);
  // False when nothing was open or the last bytes could not be written.
  Bool Close();
  Bool WriteBytes(const void* data, Int count);
  // The bytes read (fewer at the file's end); 0 when the file is not open for reading.
  Int ReadBytes(void* data, Int count);

  // Ours.
  static std::vector<FileOpening> openings();
  static void reset();

private:
  BaseFile() = default;

  std::FILE* m_file = nullptr;
  Int32 m_mode = 0;
  std::size_t m_record = 0;
  Int m_written = 0;
};

}  // namespace kvhost
