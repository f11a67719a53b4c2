#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <cpprest/http_msg.h>

#include "base/cg/Geometry.h"
#include "scenemodel/serialization/ChunkStream.h"
#include "scenemodel/serialization/MeshBinarySerializer.h"
#include "scenemodel/serialization/MeshBinaryStreamBuffer.h"
#include "scenemodel/serialization/StreamSerializer.h"
#include "scenemodel/serialization/detail/HttpBody.h"

namespace {

using pryden::shared::ChunkEntry;
using pryden::shared::ChunkStream;
using pryden::shared::MeshBinaryStreamBuffer;
using pryden::shared::SerializationDataType;
using pryden::shared::StreamSerializer;

// Reading a vertex array body out of an in-memory request into a fresh geometry: the body
// reader writes straight into the array, so this is one copy out of cpprest's buffer.
void BM_ReadMeshBody(benchmark::State& state) {
  quillo::cg::Geometry source;
  auto& vertices = source.resizeVertices(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < vertices.size(); ++i) vertices[i] = glm::vec3(static_cast<float>(i));
  std::vector<unsigned char> body;
  {
    auto stream = MeshBinaryStreamBuffer::forSending(source, 1, SerializationDataType::Vertices);
    body.resize(MeshBinaryStreamBuffer::headerSize + stream->getPayloadSize());
    stream->sgetn(reinterpret_cast<char*>(body.data()), static_cast<std::streamsize>(body.size()));
  }
  for (auto _ : state) {
    state.PauseTiming();
    web::http::http_request request(web::http::methods::PUT);
    request.set_body(body);
    request.headers().set_content_type("application/octet-stream");
    auto target = std::make_shared<quillo::cg::Geometry>();
    StreamSerializer serializer(MeshBinaryStreamBuffer::forReceiving(target));
    state.ResumeTiming();
    benchmark::DoNotOptimize(serializer.readHttpRequest(request));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_ReadMeshBody)->Arg(1 << 16)->Arg(1 << 22)->Unit(benchmark::kMillisecond);

std::shared_ptr<pryden::shared::Submesh> meshWithVertices(std::size_t count) {
  auto mesh = std::make_shared<pryden::shared::Submesh>();
  mesh->id = 1;
  auto& vertices = mesh->geometry.resizeVertices(count);
  for (std::size_t i = 0; i < vertices.size(); ++i) vertices[i] = glm::vec3(static_cast<float>(i));
  return mesh;
}

// The submesh binding: a vertex array streamed into a request body and received into a scratch
// submesh's own geometry, whose hashes are then recomputed.
void BM_MeshSerializerRoundTrip(benchmark::State& state) {
  const auto source = meshWithVertices(static_cast<std::size_t>(state.range(0)));
  pryden::shared::MeshBinarySerializer out(source, SerializationDataType::Vertices);
  for (auto _ : state) {
    web::http::http_request request(web::http::methods::PUT);
    benchmark::DoNotOptimize(out.writeHttpRequest(request));
    pryden::shared::MeshBinarySerializer in(std::make_shared<pryden::shared::Submesh>());
    benchmark::DoNotOptimize(in.readHttpRequest(request));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.getPayloadSize()));
}
BENCHMARK(BM_MeshSerializerRoundTrip)->Arg(1 << 16)->Arg(1 << 22)->Unit(benchmark::kMillisecond);

// A large array sent in parts of 4 MiB: each part is a body over the array in place, read out
// whole as the HTTP layer would.
void BM_MeshRangeParts(benchmark::State& state) {
  const auto source = meshWithVertices(static_cast<std::size_t>(state.range(0)));
  pryden::shared::MeshBinarySerializer out(source, SerializationDataType::Vertices);
  constexpr std::uint64_t part = 4u << 20;
  for (auto _ : state) {
    for (std::uint64_t from = 0; from < out.getPayloadSize(); from += part) {
      web::http::http_request request(web::http::methods::PUT);
      benchmark::DoNotOptimize(out.writeRangeHttpRequest(request, from, from + part));
      benchmark::DoNotOptimize(pryden::shared::detail::readBodyBytes(request, part));
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.getPayloadSize()));
}
BENCHMARK(BM_MeshRangeParts)->Arg(1 << 22)->Unit(benchmark::kMillisecond);

class CountingHandler final : public pryden::shared::IChunkHandler {
public:
  explicit CountingHandler(std::uint32_t count) : m_count(count) {}
  void beginTaking() override {}
  void beginGiving() override {}
  std::uint32_t getEntryMagic() const override { return 0x54534e49; }  // "INST"
  std::uint32_t getEntrySize() const override { return 180; }
  std::uint32_t getEntryCount() const override { return m_count; }
  ChunkEntry takeEntry() override { return ChunkEntry(180, 7); }
  ChunkEntry newEntry() override { return ChunkEntry(180); }
  void giveEntry(ChunkEntry entry) override { benchmark::DoNotOptimize(entry.data()); }

private:
  std::uint32_t m_count;
};

// A chunk stream round trip of instance-sized entries through a request body.
void BM_ChunkRoundTrip(benchmark::State& state) {
  const auto count = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    web::http::http_request request(web::http::methods::PUT);
    StreamSerializer out(std::make_shared<ChunkStream>(std::make_shared<CountingHandler>(count)));
    benchmark::DoNotOptimize(out.writeHttpRequest(request));
    StreamSerializer in(std::make_shared<ChunkStream>(std::make_shared<CountingHandler>(0)));
    benchmark::DoNotOptimize(in.readHttpRequest(request));
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ChunkRoundTrip)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
