/*
 * Wraps a C stream for one file at a time and logs each attempt to open one. Open stores the log
 * entry's key in m_record, and WriteBytes uses it to bring the entry's byte count up to date. The
 * mode kept by Open decides whether reads or writes are let through, and the log is shared by all
 * file objects.
 */
#include "host/services/BaseFile.h"

#include "host/detail/RecordLog.h"
#include "host/services/HostInteractions.h"
#include "logging/Log.h"

namespace kvhost {
namespace {

// Never deleted, so the log stays usable while static objects are destroyed at exit.
detail::RecordLog<FileOpening>& records() {
  static auto* held = new detail::RecordLog<FileOpening>();
  return *held;
}

}  // namespace

BaseFile* BaseFile::Alloc() { return new BaseFile(); }

void BaseFile::Free(BaseFile*& file) {
  delete file;
  file = nullptr;
}

BaseFile::~BaseFile() { Close(); }

Bool BaseFile::Open(const Filename& name, Int32 mode, Int32 errorDialog, Int32 byteOrder, Int32 type, Int32 creator) {
  // Lets an object be opened again without leaking its stream; after a failed Open nothing is
  // open.
  Close();
  FileOpening opening{name, mode, errorDialog, byteOrder, type, creator, false, 0};
  const std::string path = name.GetString().utf8();
  const char* how = mode == kFileOpenWrite ? "wb" : mode == kFileOpenRead ? "rb" : nullptr;
  if (how != nullptr && !path.empty()) {
    m_file = std::fopen(path.c_str(), how);
  }
  opening.opened = m_file != nullptr;
  // Recorded before the failure check, so failed attempts are in the log too.
  m_record = records().add(std::move(opening));
  if (m_file == nullptr) {
    LOG(WARNING) << "[Host] BaseFile::Open " << path << " in mode " << mode << " failed";
    if (errorDialog == kFileDialogShow) {
      MessageDialog(String("Cannot open the file ") + name.GetString());
    }
    return false;
  }
  m_mode = mode;
  m_written = 0;
  return true;
}

Bool BaseFile::Close() {
  if (m_file == nullptr) {
    return false;
  }
  // fclose writes out buffered bytes, so a late write error shows up here. The stream is gone
  // either way, hence the pointer is cleared regardless.
  const bool closed = std::fclose(m_file) == 0;
  m_file = nullptr;
  m_mode = 0;
  return closed;
}

Bool BaseFile::WriteBytes(const void* data, Int count) {
  if (m_file == nullptr || m_mode != kFileOpenWrite || count < 0 || (data == nullptr && count > 0)) {
    return false;
  }
  const std::size_t written = count > 0 ? std::fwrite(data, 1, static_cast<std::size_t>(count), m_file) : 0;
  m_written += static_cast<Int>(written);
  // Stores the running total since Open, including the bytes of a short write that answers false.
  records().update(m_record, [&](FileOpening& opening) { opening.bytesWritten = m_written; });
  return written == static_cast<std::size_t>(count);
}

Int BaseFile::ReadBytes(void* data, Int count) {
  if (m_file == nullptr || m_mode != kFileOpenRead || data == nullptr || count <= 0) {
    return 0;
  }
  return static_cast<Int>(std::fread(data, 1, static_cast<std::size_t>(count), m_file));
}

std::vector<FileOpening> BaseFile::openings() { return records().all(); }

void BaseFile::reset() { records().clear(); }

}  // namespace kvhost
