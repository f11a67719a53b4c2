/*
 * A small blocking HTTP/1.1 client on plain sockets, so that tests control the exact bytes sent.
 * requestText builds the request, HttpConnection sends it and parses the reply, and sendRequest
 * does both on a connection of its own. Bytes received beyond one reply stay in m_pending for the
 * next read(), which lets a connection carry several requests. Socket errors are not thrown: they
 * show as false, or as a reply whose status was never set.
 */
#include "detail/RawHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstring>

namespace kalvo::test {

namespace {

std::string lower(std::string text) {
  // tolower is undefined for negative values, hence the unsigned char parameter.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

std::string HttpReply::header(const std::string& name) const {
  // read() stores names in lower case, so the name asked for is lowered as well. An absent header
  // and an empty one both give an empty string.
  const auto found = headers.find(lower(name));
  return found == headers.end() ? std::string{} : found->second;
}

HttpConnection::HttpConnection(std::uint16_t port, Family family) {
  m_socket = ::socket(family == Family::IPv4 ? AF_INET : AF_INET6, SOCK_STREAM, 0);
  // Ten seconds without data end a recv, so a silent server fails the test instead of hanging it.
  timeval timeout{10, 0};
  ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  // Sends small pieces at once instead of waiting to merge them.
  int one = 1;
  ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  const sockaddr_in address = loopback(port);
  sockaddr_in6 address6{};
  address6.sin6_family = AF_INET6;
  address6.sin6_port = htons(port);
  address6.sin6_addr = in6addr_loopback;
  const int connected =
      family == Family::IPv4
          ? ::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address)
          : ::connect(m_socket, reinterpret_cast<const sockaddr*>(&address6), sizeof address6);
  if (connected != 0) {
    ::close(m_socket);
    // Marks the connection as failed, so the destructor does not close the descriptor a second
    // time.
    m_socket = -1;
  }
}

HttpConnection::~HttpConnection() {
  if (m_socket >= 0) {
    ::close(m_socket);
  }
}

bool HttpConnection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // The kernel may take only part of the bytes, so the loop sends the rest. MSG_NOSIGNAL turns a
    // write to a closed peer into an error instead of a signal that would end the process.
    const ssize_t sent = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

HttpReply HttpConnection::read() {
  HttpReply reply;
  // Adds whatever has arrived to m_pending; false means a closed connection, an error or the
  // timeout.
  auto fill = [this]() {
    char buffer[65536];
    const ssize_t got = ::recv(m_socket, buffer, sizeof buffer, 0);
    if (got <= 0) {
      return false;
    }
    m_pending.append(buffer, static_cast<std::size_t>(got));
    return true;
  };
  std::size_t headerEnd;
  while ((headerEnd = m_pending.find("\r\n\r\n")) == std::string::npos) {
    if (!fill()) {
      return reply;
    }
  }
  const std::string head = m_pending.substr(0, headerEnd);
  m_pending.erase(0, headerEnd + 4);
  std::size_t lineEnd = head.find("\r\n");
  const std::string statusLine = head.substr(0, lineEnd);
  const auto space = statusLine.find(' ');
  if (space == std::string::npos) {
    return reply;
  }
  const int status = std::atoi(statusLine.c_str() + space + 1);
  while (lineEnd != std::string::npos) {
    const std::size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    // The last header line has no line break after it, because head stops before the blank line.
    const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      // When a header is repeated, the last value wins.
      reply.headers[lower(line.substr(0, colon))] = value;
    }
  }
  // Without a Content-Length the body counts as empty, and bytes that follow stay in m_pending.
  const std::size_t length = reply.has("content-length") ? std::stoul(reply.header("content-length")) : 0;
  while (m_pending.size() < length) {
    if (!fill()) {
      return reply;
    }
  }
  reply.body = m_pending.substr(0, length);
  m_pending.erase(0, length);
  // Set last, so a reply cut off in its headers or body keeps the default status.
  reply.status = status;
  return reply;
}

// Reads and discards data until the peer closes, which shows as a recv of 0 or an error.
bool HttpConnection::waitClosed(int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  char buffer[65536];
  while (std::chrono::steady_clock::now() < deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd entry{m_socket, POLLIN, 0};
    // Less than a millisecond left rounds down to 0, and poll would then return at once and spin;
    // hence at least 1.
    if (::poll(&entry, 1, static_cast<int>(std::max<long>(left, 1))) <= 0) {
      continue;
    }
    const ssize_t got = ::recv(m_socket, buffer, sizeof buffer, 0);
    if (got <= 0) {
      return true;
    }
  }
  return false;
}

std::string requestText(const RequestSpec& spec, std::uint16_t port) {
  std::string text = spec.method + " " + spec.path + " HTTP/1.1\r\n";
  // A host of "-" leaves the header out, and an empty one stands for the loopback address with the
  // port.
  if (spec.host != "-") {
    text += "Host: " + (spec.host.empty() ? "127.0.0.1:" + std::to_string(port) : spec.host) + "\r\n";
  }
  bool hasLength = false;
  for (const auto& [name, value] : spec.headers) {
    text += name + ": " + value + "\r\n";
    hasLength = hasLength || lower(name) == "content-length" || lower(name) == "transfer-encoding";
  }
  // PUT and POST state a length even for an empty body. A length or transfer encoding given by the
  // caller is left as it is, even if it does not fit the body.
  if (!hasLength && (!spec.body.empty() || spec.method == "PUT" || spec.method == "POST")) {
    text += "Content-Length: " + std::to_string(spec.body.size()) + "\r\n";
  }
  text += "\r\n";
  text += spec.body;
  return text;
}

bool hasIpv6Loopback() {
  const int probe = ::socket(AF_INET6, SOCK_STREAM, 0);
  if (probe < 0) {
    return false;
  }
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  // Creating an IPv6 socket can succeed on a machine that has no ::1 address, so only binding to
  // it settles the question.
  const bool bound = ::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(probe);
  return bound;
}

HttpReply sendRequest(std::uint16_t port, const RequestSpec& spec, HttpConnection::Family family) {
  HttpConnection connection(port, family);
  if (!connection.isOpen() || !connection.send(requestText(spec, port))) {
    return {};
  }
  return connection.read();
}

std::string drain(std::streambuf& stream) {
  std::string bytes;
  char piece[65536];
  for (;;) {
    // sgetn returns less than asked for near the end and 0 once nothing is left.
    const auto got = stream.sgetn(piece, sizeof piece);
    if (got <= 0) {
      return bytes;
    }
    bytes.append(piece, static_cast<std::size_t>(got));
  }
}

std::uint16_t findFreePort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 lets the kernel pick an unused port, which getsockname then reads back.
  sockaddr_in address = loopback(0);
  ::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(probe);
  return ntohs(address.sin_port);
}

// Keeps listening on its port until destroyed, so that nothing else can bind the same address and
// port meanwhile.
PortBlocker::PortBlocker() {
  m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = loopback(0);
  ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::listen(m_socket, 1);
  socklen_t size = sizeof address;
  ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size);
  m_port = ntohs(address.sin_port);
}

PortBlocker::~PortBlocker() { ::close(m_socket); }

}  // namespace kalvo::test
