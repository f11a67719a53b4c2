#include "support/LoopbackHttpServer.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <sstream>

#include <sys/socket.h>
#include <unistd.h>

#include "support/LoopbackSocket.h"

namespace kalvo::test {

namespace {

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : m_handler(std::move(handler)) {
  m_listener = listenOnLoopback(m_port);
  if (m_listener < 0) {
    return;
  }
  m_thread = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  {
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

void LoopbackHttpServer::serve() {
  while (!m_stopping) {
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
  Request request;
  while (!m_stopping && waitReadable(connection, 500)) {
    const ssize_t n = recv(connection, buffer, sizeof(buffer), 0);
    if (n <= 0) {
      return;  // a client that gave up (or spoke TLS and hung up)
    }
    data.append(buffer, static_cast<std::size_t>(n));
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
        request.headers[name] = value;
      }
      if (const auto it = request.headers.find("content-length"); it != request.headers.end()) {
        contentLength = std::stoul(it->second);
      }
    }
    if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength) {
      request.body = data.substr(headerEnd + 4, contentLength);
      const auto response = m_handler(request);
      {
        std::unique_lock lock(m_mutex);
        m_requests.push_back(request);
        if (response.delayMs > 0) {
          m_stopped.wait_for(lock, std::chrono::milliseconds(response.delayMs), [this] { return m_stopping.load(); });
        }
      }
      const std::string reply = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) +
                                "\r\nContent-Type: application/json\r\nContent-Length: " +
                                std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n" + response.body;
      send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
      return;
    }
  }
}

}  // namespace kalvo::test
