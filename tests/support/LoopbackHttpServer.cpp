/*
 * Runs a small HTTP/1.1 server on one background thread, which polls the listener, reads one
 * request, asks the handler for a response and sends it before it accepts the next connection. The
 * destructor sets the stop flag, wakes a running pause and joins the thread before it closes the
 * listener. The mutex guards the recorded requests and the reply count, which tests read from
 * their own threads.
 */
#include "support/LoopbackHttpServer.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <optional>
#include <sstream>

#include <sys/socket.h>
#include <unistd.h>

#include "support/LoopbackSocket.h"

namespace kalvo::test {

namespace {

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
  }
}

// The decoded body once `data` holds the whole chunked body (up to the empty last chunk); none
// while it is still incomplete.
std::optional<std::string> decodeChunked(const std::string& data, std::size_t begin) {
  std::string body;
  std::size_t at = begin;
  for (;;) {
    const auto lineEnd = data.find("\r\n", at);
    if (lineEnd == std::string::npos) {
      return std::nullopt;
    }
    // The size line is hexadecimal: "1a" announces 26 bytes. Parsing stops at the first character
    // that is no hex digit, so an extension after ';' is ignored.
    const std::size_t size = std::stoul(data.substr(at, lineEnd - at), nullptr, 16);
    at = lineEnd + 2;
    if (size == 0) {
      return body;
    }
    // The chunk's data and its closing CRLF must both be here. For "5\r\nhello\r\n" read from 0,
    // `at` is 3 and 10 bytes are needed; the next size line then starts at 10.
    if (data.size() < at + size + 2) {
      return std::nullopt;
    }
    body.append(data, at, size);
    at += size + 2;
  }
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : m_handler(std::move(handler)) {
  m_listener = listenOnLoopback(m_port);
  // Without a listener no thread starts, and the destructor has nothing to join or close.
  if (m_listener < 0) {
    return;
  }
  m_thread = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  {
    // Changing the flag under the mutex keeps pause() from checking it, missing the wake-up and
    // then waiting out its full time.
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_stopped.notify_all();
  if (m_thread.joinable()) {
    m_thread.join();
  }
  if (m_listener >= 0) {
    close(m_listener);
  }
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

int LoopbackHttpServer::repliesSent() const {
  std::lock_guard lock(m_mutex);
  return m_repliesSent;
}

bool LoopbackHttpServer::pause(int milliseconds) {
  std::unique_lock lock(m_mutex);
  // wait_for returns the predicate's value: true when the server is stopping, false when the time
  // ran out. Hence the negation.
  return !m_stopped.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_stopping.load(); });
}

void LoopbackHttpServer::serve() {
  while (!m_stopping) {
    // The short wait lets the loop look at the stop flag about every 20 ms while no client
    // connects.
    if (!waitReadable(m_listener, 20)) {
      continue;
    }
    const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection >= 0) {
      handle(connection);
      close(connection);
    }
  }
}

void LoopbackHttpServer::handle(int connection) {
  std::string data;
  char buffer[4096];
  std::size_t headerEnd = std::string::npos;
  std::size_t contentLength = 0;
  bool isChunked = false;
  Request request;
  // A client that stays silent for 500 ms before its request is complete ends the loop, and
  // serve() closes the connection without a reply.
  while (!m_stopping && waitReadable(connection, 500)) {
    const ssize_t n = recv(connection, buffer, sizeof(buffer), 0);
    if (n <= 0) {
      return;  // a client that gave up (or spoke TLS and hung up)
    }
    data.append(buffer, static_cast<std::size_t>(n));
    // The head is parsed once, when its closing blank line first appears. The search covers
    // everything received so far because that marker may be split between two reads.
    if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
      std::istringstream head(data.substr(0, headerEnd));
      std::string line;
      std::getline(head, line);
      std::istringstream requestLine(line);
      requestLine >> request.method >> request.target;
      while (std::getline(head, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        auto name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        auto value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        // A repeated header keeps only its last value.
        request.headers[name] = value;
      }
      if (const auto it = request.headers.find("content-length"); it != request.headers.end()) {
        contentLength = std::stoul(it->second);
      }
      if (const auto it = request.headers.find("transfer-encoding"); it != request.headers.end()) {
        isChunked = it->second.find("chunked") != std::string::npos;
      }
    }
    if (headerEnd == std::string::npos) {
      continue;
    }
    if (isChunked) {
      auto body = decodeChunked(data, headerEnd + 4);
      if (!body) {
        continue;
      }
      request.body = std::move(*body);
    } else if (data.size() >= headerEnd + 4 + contentLength) {
      // Without a Content-Length the expected length is 0, so a plain GET is complete as soon as
      // its head is. Bytes beyond the declared length are dropped.
      request.body = data.substr(headerEnd + 4, contentLength);
    } else {
      continue;
    }
    // The handler runs on the server thread without the mutex held, so it may itself call
    // requests() or repliesSent().
    const auto response = m_handler(request);
    {
      // Recorded before the reply goes out, so a client that has its answer also finds its request
      // in requests().
      std::lock_guard lock(m_mutex);
      m_requests.push_back(request);
    }
    if (response.delayMs > 0) {
      // A stop only shortens this wait; the reply is still begun afterwards.
      pause(response.delayMs);
    }
    reply(connection, response);
    return;
  }
}

void LoopbackHttpServer::reply(int connection, const Response& response) {
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) + "\r\n";
  if (!response.contentType.empty()) {
    head += "Content-Type: " + response.contentType + "\r\n";
  }
  for (const auto& [name, value] : response.headers) {
    head += name + ": " + value + "\r\n";
  }
  head += "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n";
  const bool inPieces = response.pieceBytes > 0 && response.pieceDelayMs > 0;
  if (!inPieces) {
    head += response.body;
  }
  // A reply is counted before its last bytes go out: a client that holds the whole body then always
  // finds it counted, and one that returned early still finds it uncounted.
  auto countReply = [this] {
    std::lock_guard lock(m_mutex);
    ++m_repliesSent;
  };
  // A reply sent whole, or one without a body, is finished by the send below. The others are
  // counted at their last piece.
  if (!inPieces || response.body.empty()) {
    countReply();
  }
  // Without MSG_NOSIGNAL, writing to a client that has hung up would raise SIGPIPE, which by
  // default ends the whole test process.
  send(connection, head.data(), head.size(), MSG_NOSIGNAL);
  for (std::size_t at = 0; inPieces && at < response.body.size(); at += response.pieceBytes) {
    if (!pause(response.pieceDelayMs)) {
      return;
    }
    // A body of 10 bytes in pieces of 4 goes out as 4, 4 and 2; the last piece reaches the end and
    // counts the reply.
    const std::size_t size = std::min(response.pieceBytes, response.body.size() - at);
    if (at + size == response.body.size()) {
      countReply();
    }
    send(connection, response.body.data() + at, size, MSG_NOSIGNAL);
  }
}

}  // namespace kalvo::test
