#pragma once
// A TCP socket bound to a free port of 127.0.0.1, for the engine tests'
// servers (and for a port known to have nobody behind it).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vesk::testing {

struct LoopbackSocket {
  int fd = -1;
  int port = 0;
};

// Bound, not yet listening.
inline LoopbackSocket bind_loopback() {
  LoopbackSocket s;
  s.fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s.fd, reinterpret_cast<sockaddr*>(&a), &len);
  s.port = ntohs(a.sin_port);
  return s;
}

}  // namespace vesk::testing
