#pragma once

namespace kalvo::test {

// A listening TCP socket on 127.0.0.1 at a port of the system's choosing; -1 on failure.
int listenOnLoopback(int& port);
// Whether the descriptor becomes readable within the time.
bool waitReadable(int fd, int milliseconds);

}  // namespace kalvo::test
