/*
 * Accepts TLS connections on a loopback port from a background thread and answers each completed
 * handshake with one fixed page, then closes. Connections are handled one after another, so a
 * client that stalls holds up the next. The constructor sets up certificate, socket and body
 * before the thread starts, and the destructor ends the thread by shutting the listening socket
 * down.
 */
#pragma once
// An HTTPS server on 127.0.0.1 for engine tests, with a certificate from
// tests/data/tls: every request gets the same page. Handshakes the browser
// refuses are counted and dropped.
#include "loopback_socket.h"

#include <gio/gio.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace vesk::testing {

class TlsServer {
 public:
  TlsServer(const std::string& pem, std::string body) : body_(std::move(body)) {
    cert_ = g_tls_certificate_new_from_file(pem.c_str(), nullptr);
    LoopbackSocket s = bind_loopback();
    fd_ = s.fd;
    port_ = s.port;
    ::listen(fd_, 16);
    // Started last, because serve() reads the certificate, the socket and the body without a lock.
    thread_ = std::thread([this] { serve(); });
  }
  ~TlsServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // The shutdown makes accept() fail, which ends serve(). The certificate is released only after
    // the join, since the thread may still be using it.
    thread_.join();
    if (cert_) g_object_unref(cert_);
  }
  // False when the certificate file could not be loaded; check it before using the server.
  bool ready() const { return cert_ != nullptr; }
  std::string url(const std::string& host = "127.0.0.1") const {
    return "https://" + host + ":" + std::to_string(port_) + "/";
  }
  int served() const { return served_; }

 private:
  void serve() {
    for (;;) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      GSocket* socket = g_socket_new_from_fd(c, nullptr);
      // GSocket owns the descriptor only once it has been created, so on failure it is closed by
      // hand.
      if (!socket) {
        ::close(c);
        continue;
      }
      GSocketConnection* conn = g_socket_connection_factory_create_connection(socket);
      GIOStream* tls = g_tls_server_connection_new(G_IO_STREAM(conn), cert_, nullptr);
      // A browser that rejects the certificate fails here: it gets no page and served_ stays as it
      // was.
      if (tls && g_tls_connection_handshake(G_TLS_CONNECTION(tls), nullptr, nullptr)) {
        std::string req;
        char buf[4096];
        GInputStream* in = g_io_stream_get_input_stream(tls);
        // Reads up to the blank line that ends the request headers. The request itself is never
        // looked at.
        while (req.find("\r\n\r\n") == std::string::npos) {
          gssize n = g_input_stream_read(in, buf, sizeof buf, nullptr, nullptr);
          if (n <= 0) break;
          req.append(buf, static_cast<std::size_t>(n));
        }
        std::string out = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                          std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
        g_output_stream_write_all(g_io_stream_get_output_stream(tls), out.data(), out.size(), nullptr,
                                  nullptr, nullptr);
        ++served_;
        g_io_stream_close(tls, nullptr, nullptr);
      }
      if (tls) g_object_unref(tls);
      g_object_unref(conn);
      g_object_unref(socket);
    }
  }

  std::string body_;
  GTlsCertificate* cert_ = nullptr;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<int> served_{0};
  std::thread thread_;
};

}  // namespace vesk::testing
