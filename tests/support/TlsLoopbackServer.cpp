/*
 * Serves HTTPS on loopback with a key and certificate made at start-up, and counts the handshakes
 * its clients complete. One thread takes a connection, does the handshake, reads once, sends a
 * fixed JSON reply and moves on. If the context or the listener cannot be made, the port is set to
 * 0 and no thread starts. The destructor joins the thread before it releases the listener and the
 * context, since the thread uses both.
 */
#include "support/TlsLoopbackServer.h"

#include <cstdint>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "support/LoopbackSocket.h"

namespace kalvo::test {

namespace {

SSL_CTX* makeContext() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  if (key == nullptr || certificate == nullptr) {
    // Both functions accept null, so whichever of the two was made is released.
    EVP_PKEY_free(key);
    X509_free(certificate);
    return nullptr;
  }
  // The version field counts from zero: 2 means X.509 v3.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  // The offsets are seconds from now, so the certificate is valid at once and expires an hour
  // after it was made.
  X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer and subject are the same and the certificate's own key signs it, which makes it
  // self-signed. The signature covers the fields set before it, so signing has to come last.
  X509_set_issuer_name(certificate, name);
  X509_set_pubkey(certificate, key);
  X509_sign(certificate, key, EVP_sha256());
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (context != nullptr &&
      (SSL_CTX_use_certificate(context, certificate) != 1 || SSL_CTX_use_PrivateKey(context, key) != 1)) {
    SSL_CTX_free(context);
    context = nullptr;
  }
  // The context holds its own references to the certificate and key, so this only gives up the
  // local ones.
  X509_free(certificate);
  EVP_PKEY_free(key);
  return context;
}

}  // namespace

TlsLoopbackServer::TlsLoopbackServer() {
  m_context = makeContext();
  m_listener = listenOnLoopback(m_port);
  if (m_context == nullptr || m_listener < 0) {
    m_port = 0;
    return;
  }
  m_thread = std::thread([this] { serve(); });
}

TlsLoopbackServer::~TlsLoopbackServer() {
  m_stopping = true;
  if (m_thread.joinable()) {
    m_thread.join();
  }
  if (m_listener >= 0) {
    close(m_listener);
  }
  SSL_CTX_free(static_cast<SSL_CTX*>(m_context));
}

bool TlsLoopbackServer::handshakeWithoutVerification() const {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(m_port));
  bool done = false;
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    // With checks on, the self-signed certificate would end the handshake. Success here shows that
    // the server works, so a refusal by another client is not caused by a dead server.
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    done = SSL_connect(ssl) == 1;
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (done) {
      SSL_write(ssl, request.data(), static_cast<int>(request.size()));
      char buffer[512];
      SSL_read(ssl, buffer, sizeof(buffer));
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    SSL_CTX_free(context);
  }
  if (fd >= 0) {
    close(fd);
  }
  return done;
}

void TlsLoopbackServer::serve() {
  while (!m_stopping) {
    if (!waitReadable(m_listener, 20)) {
      continue;
    }
    const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      continue;
    }
    // Connections are served one at a time, so a silent client can hold up the others for only two
    // seconds per receive.
    timeval timeout{2, 0};
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(m_context));
    SSL_set_fd(ssl, connection);
    // A client that rejects the certificate breaks off the handshake, so it is neither counted nor
    // answered.
    if (SSL_accept(ssl) == 1) {
      ++m_handshakes;
      char buffer[4096];
      if (SSL_read(ssl, buffer, sizeof(buffer)) > 0) {
        const std::string body = R"({"data":{"SessionTicket":"t"}})";
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
      }
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    close(connection);
  }
}

}  // namespace kalvo::test
