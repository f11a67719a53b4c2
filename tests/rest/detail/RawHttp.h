#pragma once

#include <cstdint>
#include <map>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace kalvo::test {

// One HTTP response as a raw client sees it. Header names are lower-cased.
struct HttpReply {
  int status = 0;
  std::map<std::string, std::string> headers;
  std::string body;

  bool has(const std::string& name) const { return headers.contains(name); }
  std::string header(const std::string& name) const;
};

// A loopback TCP connection that writes requests byte for byte as given, so tests can send what a
// well-behaved client never would (foreign Host headers, TRACE, malformed numbers).
class HttpConnection {
public:
  enum class Family { IPv4, IPv6 };
  explicit HttpConnection(std::uint16_t port, Family family = Family::IPv4);
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  bool isOpen() const { return m_socket >= 0; }
  // For poll(): readable once an answer (or the end) arrives.
  int descriptor() const { return m_socket; }
  bool send(std::string_view bytes);
  // Status 0 when the connection ended or timed out before a whole response arrived.
  HttpReply read();
  // Whether the server ends the connection within the time (bytes still arriving are dropped).
  bool waitClosed(int milliseconds);

private:
  int m_socket = -1;
  std::string m_pending;
};

struct RequestSpec {
  RequestSpec(std::string method, std::string path, std::string host = {},
              std::vector<std::pair<std::string, std::string>> headers = {}, std::string body = {})
      : method(std::move(method)), path(std::move(path)), host(std::move(host)), headers(std::move(headers)),
        body(std::move(body)) {}

  std::string method = "GET";
  std::string path = "/";
  // Empty: "127.0.0.1:<port>"; "-": no Host header at all.
  std::string host;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

std::string requestText(const RequestSpec& spec, std::uint16_t port);
// One request on a fresh connection.
HttpReply sendRequest(std::uint16_t port, const RequestSpec& spec,
                      HttpConnection::Family family = HttpConnection::Family::IPv4);
// Whether this system has the IPv6 loopback address at all.
bool hasIpv6Loopback();

// Everything a stream buffer sends, read out of it (a binary body to send).
std::string drain(std::streambuf& stream);

// A port no socket listens on right now.
std::uint16_t findFreePort();

// A socket that holds a loopback port the way another program would.
class PortBlocker {
public:
  PortBlocker();
  ~PortBlocker();
  std::uint16_t port() const { return m_port; }

private:
  int m_socket = -1;
  std::uint16_t m_port = 0;
};

}  // namespace kalvo::test
