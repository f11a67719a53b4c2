/*
 * Opens loopback listeners, whose descriptors the caller must close, and waits on descriptors with
 * poll.
 */
#include "support/LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kalvo::test {

int listenOnLoopback(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // Port 0 in the zeroed address lets bind choose; getsockname then reads the choice back.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

bool waitReadable(int fd, int milliseconds) {
  pollfd entry{fd, POLLIN, 0};
  // Timeout (0) and error (-1) both give false; a hang-up gives true.
  return poll(&entry, 1, milliseconds) > 0;
}

}  // namespace kalvo::test
