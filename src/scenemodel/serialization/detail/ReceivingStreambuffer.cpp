/*
 * Drives a receive as a state machine over the put area. When the area is full the next byte goes
 * to overflow(), which opens the header region, later has the header checked, and then moves from
 * one body region to the next. xsputn() copies whole blocks and leaves just those crossings to
 * overflow(). completeReceive() settles the last region, since no further byte comes to do it. A
 * failure while bytes are arriving ends in reject(), after which no byte is accepted.
 */
#include "scenemodel/serialization/detail/ReceivingStreambuffer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "logging/Log.h"
#include "scenemodel/serialization/detail/ByteCopy.h"

namespace pryden::shared::detail {

void ReceivingStreambuffer::openRegion(std::span<std::uint8_t> region) {
  auto* begin = reinterpret_cast<char*>(region.data());
  setp(begin, begin + region.size());
}

// A body of unknown length passes here, which leaves the count to endBody().
bool ReceivingStreambuffer::holdsAnnouncedBody(std::uint64_t announcedBytes) {
  const auto body = expectedBodySize();
  if (!body || *body == announcedBytes) {
    return true;
  }
  return refuse("header announces a body of " + std::to_string(announcedBytes) + " bytes, the body holds " +
                std::to_string(*body));
}

bool ReceivingStreambuffer::refuse(const std::string& reason) {
  LOG(WARNING) << "[" << m_name << "] " << reason;
  m_refusalReason = "[" + std::string(m_name) + "] " + reason;
  return false;
}

ReceivingStreambuffer::int_type ReceivingStreambuffer::reject() {
  m_hasFailed = true;
  m_phase = Phase::Finished;
  discardReceived();
  // With no put area left, the next write lands in overflow(), which refuses it in the Finished
  // phase.
  setp(nullptr, nullptr);
  return traits_type::eof();
}

ReceivingStreambuffer::int_type ReceivingStreambuffer::overflow(int_type c) {
  // An eof argument carries no byte, so nothing is opened or stored and the non-eof answer means
  // success.
  if (traits_type::eq_int_type(c, traits_type::eof())) {
    return traits_type::not_eof(c);
  }
  if (isSending() || m_phase == Phase::Finished) {
    return traits_type::eof();
  }
  if (m_phase == Phase::Idle) {
    const auto header = beginReceive();
    if (header.empty()) {
      return reject();
    }
    m_phase = Phase::Header;
    openRegion(header);
  } else {
    // The current region is full and another byte has arrived.
    if (!m_isHeaderAccepted) {
      if (!acceptHeader()) {
        return reject();
      }
      m_isHeaderAccepted = true;
    }
    const auto region = nextBodyRegion();
    if (region.empty()) {
      return reject();
    }
    m_phase = Phase::Body;
    openRegion(region);
  }
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize ReceivingStreambuffer::xsputn(const char* bytes, std::streamsize count) {
  std::streamsize done = 0;
  while (done < count) {
    const auto room = static_cast<std::size_t>(epptr() - pptr());
    if (room == 0) {
      // overflow() stores the byte itself, hence the single step of done. With a header region of
      // 12 bytes and a write of 20, byte 1 opens the header, 11 are copied, byte 13 has the header
      // checked and opens the body, and the last 7 are copied if they fit.
      if (traits_type::eq_int_type(overflow(traits_type::to_int_type(bytes[done])), traits_type::eof())) {
        break;
      }
      ++done;
      continue;
    }
    const auto step = std::min(room, static_cast<std::size_t>(count - done));
    copyBytes(pptr(), bytes + done, step);
    commitReceived(step);
    done += static_cast<std::streamsize>(step);
  }
  return done;
}

bool ReceivingStreambuffer::completeReceive() {
  if (m_hasFailed) {
    return false;
  }
  if (isSending()) {
    throw std::logic_error(std::string(m_name) + "::completeReceive on a sending stream");
  }
  std::size_t unfilled = 0;
  switch (m_phase) {
    case Phase::Finished:
      // m_hasFailed stays unset and nothing is discarded, because the content may already be with
      // its owner.
      return refuse("receive was already completed");
    case Phase::Idle:
      (void)refuse(std::string(emptyBodyReason()));
      m_hasFailed = true;
      return false;
    case Phase::Header:
      if (pptr() != epptr()) {
        (void)refuse("body ends inside the header after " + std::to_string(pptr() - pbase()) + " of " +
                     std::to_string(epptr() - pbase()) + " bytes");
        reject();
        return false;
      }
      // A body that ends with its header never triggers the check in overflow(), which needs one
      // byte more.
      if (!m_isHeaderAccepted) {
        if (!acceptHeader()) {
          reject();
          return false;
        }
        m_isHeaderAccepted = true;
      }
      break;
    case Phase::Body:
      unfilled = static_cast<std::size_t>(epptr() - pptr());
      break;
  }
  if (!endBody(unfilled)) {
    reject();
    return false;
  }
  // The area is closed before handOver(), so no later write can reach memory that has been given
  // away.
  setp(nullptr, nullptr);
  m_phase = Phase::Finished;
  handOver();
  return true;
}

}  // namespace pryden::shared::detail
