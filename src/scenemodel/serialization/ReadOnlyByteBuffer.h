#pragma once

// For the .cpp files that hand cpprestsdk a body of their own (the HTTP bodies of the streams, the
// REST listener's request bodies): include it there only, so the library's stream headers stay out
// of every other header.

#include <cstddef>
#include <cstdint>
#include <ios>

#include <cpprest/astreambuf.h>

namespace pryden::shared {

// What a read-only, unseekable cpprest byte stream buffer answers besides its reads: no
// positions, no buffer sizes, no writes. A body source derives from it and supplies the reads.
class ReadOnlyByteBuffer : public concurrency::streams::details::streambuf_state_manager<std::uint8_t> {
public:
  ReadOnlyByteBuffer() : streambuf_state_manager(std::ios_base::in) {}

  bool can_seek() const override { return false; }
  size_t buffer_size(std::ios_base::openmode) const override { return 0; }
  void set_buffer_size(size_t, std::ios_base::openmode) override {}
  pos_type getpos(std::ios_base::openmode) const override { return static_cast<pos_type>(traits::eof()); }
  pos_type seekpos(pos_type, std::ios_base::openmode) override { return static_cast<pos_type>(traits::eof()); }
  pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override {
    return static_cast<pos_type>(traits::eof());
  }

private:
  pplx::task<bool> _sync() override { return pplx::task_from_result(true); }
  pplx::task<int_type> _putc(std::uint8_t) override { return pplx::task_from_result<int_type>(traits::eof()); }
  pplx::task<size_t> _putn(const std::uint8_t*, size_t) override { return pplx::task_from_result<size_t>(0); }
  std::uint8_t* _alloc(size_t) override { return nullptr; }
  void _commit(size_t) override {}
};

}  // namespace pryden::shared
