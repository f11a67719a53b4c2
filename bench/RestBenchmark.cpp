#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <cpprest/http_msg.h>

#include "detail/RawHttp.h"
#include "base/cg/Geometry.h"
#include "base/data/Uuid.h"
#include "rest/ApplicationRepositoryGate.h"
#include "rest/PrydenRestListener.h"
#include "rest/RecordRoutes.h"
#include "rest/RestRouter.h"
#include "rest/UploadHandlerInterface.h"
#include "rest/UploadRestEndpoint.h"
#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/Submesh.h"
#include "scenemodel/serialization/MeshBinarySerializer.h"
#include "scenemodel/serialization/MeshBinaryStreamBuffer.h"

namespace {

using namespace pryden::shared;
using Clock = std::chrono::steady_clock;

constexpr std::size_t bodySize = 50 * 1000 * 1000;

// Receives into one buffer that outlives the uploads, so the figures show the transfer and not
// the allocation of a fresh 50 MB buffer.
class ReusedBufferHandler : public UploadHandlerInterface {
public:
  explicit ReusedBufferHandler(std::vector<std::uint8_t>& buffer) : m_buffer(buffer) {}
  bool handOver() override { return true; }
  void preparePayload(std::uint64_t byteSize) override { m_buffer.resize(byteSize); }
  bool hasPayload() const override { return !m_buffer.empty(); }
  std::uint8_t* payload() override { return m_buffer.data(); }

private:
  std::vector<std::uint8_t>& m_buffer;
};

struct UploadServer {
  ApplicationRepository repository;
  std::uint16_t port = kalvo::test::findFreePort();
  PrydenRestListener listener{"http://localhost:" + std::to_string(port) + "/pryden/v1/"};

  UploadServer() {
    auto router = std::make_unique<RestRouter>();
    router->addRoute(RestRoute(u"/pryden/v1/uploads/{uploadId}"),
                     std::make_unique<UploadRestEndpoint>([this] { return &repository; }));
    listener.setRouter(std::move(router));
    if (!listener.startListen()) {
      std::abort();
    }
  }
  ~UploadServer() { (void)listener.tearDown(); }
};

std::string putHead(std::uint16_t port, quillo::data::Identifier id, std::size_t size) {
  return "PUT /pryden/v1/uploads/" + id.toString() + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nContent-Type: application/octet-stream\r\nContent-Range: bytes 0-" + std::to_string(size - 1) + "/" +
         std::to_string(size) + "\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n";
}

// A plain loopback server that reads one Content-Length body into a buffer and answers 201: what
// the same bytes cost without an HTTP library in between.
class RawSink {
public:
  explicit RawSink(std::size_t capacity = bodySize) : m_buffer(capacity) {
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_socket, 4);
    socklen_t size = sizeof address;
    ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
  }
  ~RawSink() {
    m_stop = true;
    ::shutdown(m_socket, SHUT_RDWR);
    ::close(m_socket);
    m_thread.join();
  }
  std::uint16_t port() const { return m_port; }

private:
  void serve() {
    while (!m_stop) {
      const int client = ::accept(m_socket, nullptr, nullptr);
      if (client < 0) {
        return;
      }
      std::string head;
      char c;
      while (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0) {
        if (::recv(client, &c, 1, 0) != 1) {
          break;
        }
        head += c;
      }
      const auto at = head.find("Content-Length: ");
      const std::size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
      std::size_t got = 0;
      while (got < length) {
        const ssize_t n = ::recv(client, m_buffer.data() + got, std::min(length - got, m_buffer.size() - got), 0);
        if (n <= 0) {
          break;
        }
        got += static_cast<std::size_t>(n);
      }
      const char reply[] = "HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n";
      (void)::send(client, reply, sizeof reply - 1, MSG_NOSIGNAL);
      ::close(client);
    }
  }

  int m_socket = -1;
  std::uint16_t m_port = 0;
  std::vector<std::uint8_t> m_buffer;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// The counters of a listener run beside a raw one over the same bytes: MB/s of each and
// listener / raw.
void reportAgainstRaw(benchmark::State& state, double megabytes, double listenerSeconds, double rawSeconds) {
  state.counters["listener_MB/s"] = megabytes / listenerSeconds;
  state.counters["raw_MB/s"] = megabytes / rawSeconds;
  state.counters["ratio"] = rawSeconds / listenerSeconds;
}

double sendBody(std::uint16_t port, const std::string& head, const std::string& body, int expectedStatus) {
  const auto start = Clock::now();
  kalvo::test::HttpConnection connection(port);
  if (!connection.send(head) || !connection.send(body) || connection.read().status != expectedStatus) {
    std::abort();
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A 50 MB body PUT through the listener into an upload buffer, and the same bytes over a raw
// loopback socket, alternating in one run. Counters: MB/s of each and listener / raw.
void BM_Put50MB(benchmark::State& state) {
  UploadServer server;
  RawSink raw;
  std::vector<std::uint8_t> buffer;
  const std::string body(bodySize, 'k');
  double listenerSeconds = 0;
  double rawSeconds = 0;
  for (auto _ : state) {
    const auto id = server.listener.uploads().createUpload(std::make_unique<ReusedBufferHandler>(buffer), bodySize);
    const double seconds = sendBody(server.port, putHead(server.port, id, bodySize), body, 201);
    listenerSeconds += seconds;
    rawSeconds += sendBody(raw.port(), putHead(raw.port(), id, bodySize), body, 201);
    state.SetIterationTime(seconds);
  }
  reportAgainstRaw(state, static_cast<double>(bodySize) * static_cast<double>(state.iterations()) / 1e6,
                   listenerSeconds, rawSeconds);
  state.SetBytesProcessed(static_cast<std::int64_t>(bodySize) * state.iterations());
}
BENCHMARK(BM_Put50MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Where the time of the listener goes: the same body to an endpoint that reads it in one of
// several ways, or not at all (then only the library's own receiving is measured).
class BodyEndpoint : public RestEndpointInterface {
public:
  explicit BodyEndpoint(int mode) : m_mode(mode), m_buffer(bodySize) {}
  std::shared_ptr<AsyncRequestData> createRequestData(AsyncRequestData::Type) override { return nullptr; }
  web::http::http_response handleRequest(const AsyncRequestData::Type&, web::http::http_request& request,
                                         const RestRouteResult&, UploadManager&,
                                         const std::shared_ptr<AsyncRequestData>&) override {
    auto body = request.body().streambuf();
    if (m_mode == 1) {
      std::size_t got = 0;
      while (got < bodySize) {
        const std::size_t n = body.getn(m_buffer.data() + got, bodySize - got).get();
        if (n == 0) break;
        got += n;
      }
    }
    return web::http::http_response(201);
  }

private:
  int m_mode;
  std::vector<std::uint8_t> m_buffer;
};

void BM_Put50MBReadingModes(benchmark::State& state) {
  const std::uint16_t port = kalvo::test::findFreePort();
  PrydenRestListener listener("http://localhost:" + std::to_string(port) + "/pryden/v1/");
  auto router = std::make_unique<RestRouter>();
  router->addRoute(RestRoute(u"/pryden/v1/body"), std::make_unique<BodyEndpoint>(static_cast<int>(state.range(0))));
  listener.setRouter(std::move(router));
  if (!listener.startListen()) std::abort();
  const std::string body(bodySize, 'k');
  const std::string head = "PUT /pryden/v1/body HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                           "\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(bodySize) +
                           "\r\n\r\n";
  double seconds = 0;
  for (auto _ : state) {
    const double s = sendBody(port, head, body, 201);
    seconds += s;
    state.SetIterationTime(s);
  }
  state.counters["MB/s"] = static_cast<double>(bodySize) * static_cast<double>(state.iterations()) / 1e6 / seconds;
  (void)listener.tearDown();
}
// 0: not read by the endpoint; 1: getn into the final buffer.
BENCHMARK(BM_Put50MBReadingModes)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// 10,000 small GETs (an upload's progress) from 64 keep-alive connections at once.
void BM_SmallGets(benchmark::State& state) {
  constexpr int connections = 64;
  constexpr int requests = 10000;
  UploadServer server;
  std::vector<std::uint8_t> buffer;
  const auto id = server.listener.uploads().createUpload(std::make_unique<ReusedBufferHandler>(buffer), 1024);
  const std::string request = "GET /pryden/v1/uploads/" + id.toString() + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                              std::to_string(server.port) + "\r\n\r\n";
  std::vector<double> latencies;
  double wallSeconds = 0;
  for (auto _ : state) {
    std::vector<std::vector<double>> perConnection(connections);
    std::atomic<int> next{0};
    const auto start = Clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < connections; ++c) {
      clients.emplace_back([&, c] {
        kalvo::test::HttpConnection connection(server.port);
        while (next.fetch_add(1) < requests) {
          const auto sent = Clock::now();
          if (!connection.send(request) || connection.read().status != 206) {
            std::abort();
          }
          perConnection[c].push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
        }
      });
    }
    for (auto& client : clients) {
      client.join();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    wallSeconds += seconds;
    state.SetIterationTime(seconds);
    for (const auto& list : perConnection) {
      latencies.insert(latencies.end(), list.begin(), list.end());
    }
  }
  std::sort(latencies.begin(), latencies.end());
  state.counters["req/s"] = static_cast<double>(latencies.size()) / wallSeconds;
  state.counters["p50_us"] = latencies[latencies.size() / 2];
  state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
}
BENCHMARK(BM_SmallGets)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Takes a resumable array into a fresh array of its own, as the mesh route's handler does, and
// drops it at hand-over.
class FreshArrayHandler : public UploadHandlerInterface {
public:
  bool handOver() override { return m_array != nullptr; }
  void preparePayload(std::uint64_t byteSize) override {
    m_array = std::make_shared<quillo::cg::Geometry::Vec3Array>(static_cast<std::size_t>(byteSize / 12));
  }
  bool hasPayload() const override { return m_array != nullptr; }
  std::uint8_t* payload() override { return reinterpret_cast<std::uint8_t*>(m_array->data()); }

private:
  std::shared_ptr<quillo::cg::Geometry::Vec3Array> m_array;
};

// The mesh route's receiving without its hash and store: a direct body decoded into a fresh array,
// a resumable one opened into a FreshArrayHandler.
class ReceiveOnlyMeshEndpoint : public RestEndpointInterface {
public:
  std::shared_ptr<AsyncRequestData> createRequestData(AsyncRequestData::Type) override { return nullptr; }
  web::http::http_response handleRequest(const AsyncRequestData::Type&, web::http::http_request& request,
                                         const RestRouteResult&, UploadManager& uploads,
                                         const std::shared_ptr<AsyncRequestData>&) override {
    if (request.request_uri().query().find("uploadType=resumable") != std::string::npos) {
      const auto opened = uploads.openAnnounced(request.headers().find("X-Upload-Content-Length")->second, 12,
                                                std::make_unique<FreshArrayHandler>());
      web::http::http_response response(opened.status == 0 ? 200 : 500);
      response.headers().add("Location", "/pryden/v1/uploads/" + opened.id.toString());
      return response;
    }
    auto scratch = std::make_shared<Submesh>();
    MeshBinarySerializer serializer(scratch, SerializationDataType::Vertices);
    return web::http::http_response(serializer.readHttpRequest(request) ? 201 : 400);
  }
};

// The record routes and the upload route as the program registers them, over a repository
// holding one scene; or, without the store, the mesh route's receiving alone.
struct MeshServer {
  quillo::data::Uuid sceneId = quillo::data::uuidFromString("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
  ApplicationRepository repository;
  std::shared_ptr<ApplicationRepositoryGate> gate =
      std::make_shared<ApplicationRepositoryGate>([this] { return &repository; });
  std::uint16_t port = kalvo::test::findFreePort();
  PrydenRestListener listener{"http://localhost:" + std::to_string(port) + "/pryden/v1/"};

  explicit MeshServer(bool isStored) {
    (void)repository.getOrCreateScene(sceneId);
    auto router = std::make_unique<RestRouter>();
    if (isStored) {
      addRecordRoutes(*router, gate, [] { return std::u16string(u"/pryden/v1/"); });
    } else {
      router->addRoute(RestRoute(u"/pryden/v1/scenes/{sceneId}/meshes/{meshId}/{action}"),
                       std::make_unique<ReceiveOnlyMeshEndpoint>());
    }
    router->addRoute(RestRoute(u"/pryden/v1/uploads/{uploadId}"),
                     std::make_unique<UploadRestEndpoint>([this] { return &repository; }));
    listener.setRouter(std::move(router));
    if (!listener.startListen()) {
      std::abort();
    }
  }
  ~MeshServer() { (void)listener.tearDown(); }

  std::string meshPath(std::uint64_t submeshId) const {
    return "/pryden/v1/scenes/" + quillo::data::uuidToString(sceneId) + "/meshes/1/vertices?submeshId=" +
           std::to_string(submeshId);
  }
  void forget(std::uint64_t submeshId) {
    const auto locked = gate->lock();
    if (const auto scene = locked.findScene(sceneId)) {
      (void)scene->deleteMesh(quillo::data::Identifier{submeshId});
    }
  }
};

constexpr std::size_t arrayBytes = std::size_t{48} << 20;

// The "MESH" body of a vertex array of arrayBytes whose first vertex tells the iterations apart.
std::string meshBody(std::uint64_t submeshId, float mark) {
  quillo::cg::Geometry geometry;
  auto& vertices = geometry.resizeVertices(arrayBytes / 12);
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    vertices[i] = glm::vec3(static_cast<float>(i % 1000), mark, 1.0f);
  }
  auto stream = MeshBinaryStreamBuffer::forSending(geometry, quillo::data::Identifier{submeshId},
                                                   SerializationDataType::Vertices);
  std::string body(MeshBinaryStreamBuffer::headerSize + arrayBytes, '\0');
  const auto got = stream->sgetn(body.data(), static_cast<std::streamsize>(body.size()));
  body.resize(static_cast<std::size_t>(got));
  return body;
}

std::string rawHead(std::uint16_t port, std::size_t size) {
  return "PUT /raw HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nContent-Length: " +
         std::to_string(size) + "\r\n\r\n";
}

// A 48 MiB vertex array through the mesh route, the way a client sends it: direct (one PUT of the
// "MESH" body) or resumable (the opening PUT, then the array in one piece to the upload route),
// timed from the first request byte to the last answer; received into a fresh array of its own and
// stored into the scene (hashed while it arrives, then taken over), or received only. Each iteration alternates with
// the same bytes over a raw loopback socket pair into a reused buffer. Counters: MB/s of each and
// listener / raw.
void BM_MeshArray48MiB(benchmark::State& state) {
  const bool isResumable = state.range(0) != 0;
  const bool isStored = state.range(1) != 0;
  MeshServer server(isStored);
  RawSink raw(MeshBinaryStreamBuffer::headerSize + arrayBytes);
  double listenerSeconds = 0;
  double rawSeconds = 0;
  std::uint64_t submeshId = 1;
  for (auto _ : state) {
    ++submeshId;
    const std::string body = meshBody(submeshId, static_cast<float>(submeshId));
    const std::string_view payload = std::string_view(body).substr(MeshBinaryStreamBuffer::headerSize);
    double seconds = 0;
    if (!isResumable) {
      const std::string head = "PUT " + server.meshPath(submeshId) + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                               std::to_string(server.port) +
                               "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\n\r\n";
      seconds = sendBody(server.port, head, body, 201);
    } else {
      const auto start = Clock::now();
      kalvo::test::HttpConnection connection(server.port);
      const std::string open = "PUT " + server.meshPath(submeshId) + "&uploadType=resumable HTTP/1.1\r\nHost: 127.0.0.1:" +
                               std::to_string(server.port) + "\r\nX-Upload-Content-Length: " +
                               std::to_string(payload.size()) + "\r\nContent-Length: 0\r\n\r\n";
      if (!connection.send(open)) {
        std::abort();
      }
      const auto opened = connection.read();
      if (opened.status != 200 || opened.header("Location").empty()) {
        std::abort();
      }
      const std::string put = "PUT " + opened.header("Location") + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                              std::to_string(server.port) +
                              "\r\nContent-Type: application/octet-stream\r\nContent-Range: bytes 0-" +
                              std::to_string(payload.size() - 1) + "/" + std::to_string(payload.size()) +
                              "\r\nContent-Length: " + std::to_string(payload.size()) + "\r\n\r\n";
      if (!connection.send(put) || !connection.send(payload) || connection.read().status != 201) {
        std::abort();
      }
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    listenerSeconds += seconds;
    rawSeconds += sendBody(raw.port(), rawHead(raw.port(), body.size()), body, 201);
    state.SetIterationTime(seconds);
    server.forget(submeshId);
  }
  reportAgainstRaw(state, static_cast<double>(arrayBytes) * static_cast<double>(state.iterations()) / 1e6,
                   listenerSeconds, rawSeconds);
  state.SetLabel(std::string(isResumable ? "resumable" : "direct") + (isStored ? ", into the scene" : ", received only"));
}
BENCHMARK(BM_MeshArray48MiB)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->ArgNames({"resumable", "stored"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// A 48 MiB vertex array as a resumable upload the way the plug-in's sender sends it: the opening
// PUT, then the array in pieces of the given size (256 KiB is the sender's, 0 the whole array in
// one piece), one after the other on one kept-alive connection, each answered 206 until the last
// one stores the array into the scene (201). Each iteration alternates with the same bytes in one
// body over a raw loopback socket pair into a reused buffer. Counters: MB/s of each and
// listener / raw.
void BM_ResumablePieces(benchmark::State& state) {
  const std::size_t pieceBytes =
      state.range(0) == 0 ? arrayBytes : static_cast<std::size_t>(state.range(0)) << 10;
  MeshServer server(true);
  RawSink raw(arrayBytes);
  double listenerSeconds = 0;
  double rawSeconds = 0;
  std::uint64_t submeshId = 1;
  std::size_t requests = 0;
  for (auto _ : state) {
    ++submeshId;
    const std::string body = meshBody(submeshId, static_cast<float>(submeshId));
    const std::string_view payload = std::string_view(body).substr(MeshBinaryStreamBuffer::headerSize);
    const auto start = Clock::now();
    kalvo::test::HttpConnection connection(server.port);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port) + "\r\n";
    if (!connection.send("PUT " + server.meshPath(submeshId) + "&uploadType=resumable HTTP/1.1\r\n" + host +
                         "X-Upload-Content-Length: " + std::to_string(payload.size()) + "\r\nContent-Length: 0\r\n\r\n")) {
      std::abort();
    }
    const auto opened = connection.read();
    if (opened.status != 200 || opened.header("Location").empty()) {
      std::abort();
    }
    for (std::size_t offset = 0; offset < payload.size(); offset += pieceBytes) {
      const std::size_t count = std::min(pieceBytes, payload.size() - offset);
      const std::string head = "PUT " + opened.header("Location") + " HTTP/1.1\r\n" + host +
                               "Content-Type: application/octet-stream\r\nContent-Range: bytes " +
                               std::to_string(offset) + "-" + std::to_string(offset + count - 1) + "/" +
                               std::to_string(payload.size()) + "\r\nContent-Length: " + std::to_string(count) +
                               "\r\n\r\n";
      const int expected = offset + count == payload.size() ? 201 : 206;
      if (!connection.send(head) || !connection.send(payload.substr(offset, count)) ||
          connection.read().status != expected) {
        std::abort();
      }
      ++requests;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    listenerSeconds += seconds;
    rawSeconds += sendBody(raw.port(), rawHead(raw.port(), payload.size()), std::string(payload), 201);
    state.SetIterationTime(seconds);
    server.forget(submeshId);
  }
  reportAgainstRaw(state, static_cast<double>(arrayBytes) * static_cast<double>(state.iterations()) / 1e6,
                   listenerSeconds, rawSeconds);
  state.counters["pieces"] = static_cast<double>(requests) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ResumablePieces)
    ->Arg(256)
    ->Arg(4096)
    ->Arg(0)
    ->ArgNames({"pieceKiB"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
