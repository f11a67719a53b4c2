#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <cpprest/http_msg.h>

#include "base/cg/Geometry.h"
#include "base/cg/Image.h"
#include "scenemodel/RenderComposition.h"
#include "scenemodel/serialization/ChunkStream.h"
#include "scenemodel/serialization/ImageStreamBuffer.h"
#include "scenemodel/serialization/MeshBinarySerializer.h"
#include "scenemodel/serialization/MeshBinaryStreamBuffer.h"
#include "scenemodel/serialization/RenderCompositionData.h"
#include "scenemodel/serialization/StreamSerializer.h"
#include "scenemodel/serialization/detail/HttpBody.h"

namespace {

using pryden::shared::ChunkEntry;
using pryden::shared::ChunkStream;
using pryden::shared::ImageStreamBuffer;
using pryden::shared::MeshBinaryStreamBuffer;
using pryden::shared::SerializationDataType;
using pryden::shared::StreambufferInterface;
using pryden::shared::StreamSerializer;

// Where the bytes of a received body end up. Fresh: every allocation of 32 KiB or more is mapped
// anew, so a copy pays for first touching its pages, as a new array does once the allocator has
// handed memory back. Reused: the allocator neither maps nor trims, so an array freed in one
// iteration comes back warm in the next. Set per benchmark, so neither depends on the order.
void useDestinations(bool reused) {
  if (reused) {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
  } else {
    mallopt(M_MMAP_MAX, 65536);
    mallopt(M_MMAP_THRESHOLD, 32 << 10);
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
    malloc_trim(0);
  }
}

const char* destinationLabel(bool reused) { return reused ? "reused" : "fresh"; }

// The baseline of the body benchmarks: one memcpy of the body's size into a destination of the
// same kind.
void BM_BodyMemcpy(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const bool reused = state.range(1) != 0;
  useDestinations(reused);
  const std::vector<std::uint8_t> source(size, 7);
  std::unique_ptr<std::uint8_t[]> destination;
  if (reused) {
    destination.reset(new std::uint8_t[size]);
    std::memset(destination.get(), 0, size);
  }
  for (auto _ : state) {
    if (!reused) {
      state.PauseTiming();
      destination.reset();
      state.ResumeTiming();
      destination.reset(new std::uint8_t[size]);
    }
    std::memcpy(destination.get(), source.data(), size);
    benchmark::DoNotOptimize(destination.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
  state.SetLabel(destinationLabel(reused));
}

std::vector<unsigned char> sentBody(StreambufferInterface& stream, std::size_t size) {
  std::vector<unsigned char> body(size);
  const auto got = stream.sgetn(reinterpret_cast<char*>(body.data()), static_cast<std::streamsize>(body.size()));
  body.resize(static_cast<std::size_t>(got));
  return body;
}

// Receiving `body` from an in-memory request through `makeStream`'s stream, timed from the first
// byte read to the handed-over record; building the request and freeing the last record are not.
template <typename MakeStream>
void receiveBodies(benchmark::State& state, const std::vector<unsigned char>& body, std::size_t payload,
                   MakeStream makeStream) {
  const bool reused = state.range(1) != 0;
  useDestinations(reused);
  std::optional<web::http::http_request> request;
  std::optional<StreamSerializer> serializer;
  std::shared_ptr<void> received;
  for (auto _ : state) {
    state.PauseTiming();
    serializer.reset();
    received.reset();
    request.emplace(web::http::methods::PUT);
    request->set_body(body);
    request->headers().set_content_type("application/octet-stream");
    auto [stream, record] = makeStream();
    received = std::move(record);
    serializer.emplace(std::move(stream));
    state.ResumeTiming();
    if (!serializer->readHttpRequest(*request)) {
      state.SkipWithError("the body was refused");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(payload));
  state.SetLabel(destinationLabel(reused));
}

// A vertex array body received into a new geometry.
void BM_ReceiveMeshBody(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0)) / 12;
  quillo::cg::Geometry source;
  auto& vertices = source.resizeVertices(count);
  for (std::size_t i = 0; i < vertices.size(); ++i) vertices[i] = glm::vec3(static_cast<float>(i));
  auto sending = MeshBinaryStreamBuffer::forSending(source, 1, SerializationDataType::Vertices);
  const auto body = sentBody(*sending, MeshBinaryStreamBuffer::headerSize + sending->getPayloadSize());
  receiveBodies(state, body, count * 12, [] {
    auto target = std::make_shared<quillo::cg::Geometry>();
    return std::pair<std::shared_ptr<StreambufferInterface>, std::shared_ptr<void>>(
        MeshBinaryStreamBuffer::forReceiving(target), target);
  });
}

// An RGBA8 image body received into a new image (the stream makes the image; the benchmark keeps
// the stream, and with it the image, until the next iteration).
void BM_ReceiveImageBody(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  auto image = std::make_shared<quillo::cg::Image>();
  image->width = 1024;
  image->height = static_cast<std::int32_t>(size / 4 / 1024);
  image->depth = 1;
  image->channelCount = 4;
  image->bitsPerPixel = 32;
  image->imageDataType = quillo::cg::ImageDataType::Int8;
  if (!image->allocateData(image->expectedDataSize())) {
    state.SkipWithError("no memory for the source image");
    return;
  }
  std::memset(image->data(), 0x5a, image->dataSize());
  auto sending = ImageStreamBuffer::forSending(image);
  const auto body = sentBody(*sending, sending->getPayloadSize());
  receiveBodies(state, body, image->dataSize(), [] {
    auto stream = ImageStreamBuffer::forReceiving();
    return std::pair<std::shared_ptr<StreambufferInterface>, std::shared_ptr<void>>(stream, stream);
  });
}

// 64 KiB, 4 MiB and 48 MiB, each into a fresh (0) and a reused (1) destination.
void bodySizes(benchmark::internal::Benchmark* b) {
  for (const std::int64_t size : {std::int64_t{64} << 10, std::int64_t{4} << 20, std::int64_t{48} << 20}) {
    for (const std::int64_t reused : {0, 1}) {
      b->Args({size, reused});
    }
  }
  b->ArgNames({"bytes", "reused"})->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_BodyMemcpy)->Apply(bodySizes);
BENCHMARK(BM_ReceiveMeshBody)->Apply(bodySizes);
BENCHMARK(BM_ReceiveImageBody)->Apply(bodySizes);

// A small render composition (a 2 x 2 image) read from a request: the body reader's cost for a
// payload far below its limit, then the same for a bare 64-byte body; each with the allocator in
// both regimes (what the reader allocates may be mapped anew or handed back warm).
std::shared_ptr<pryden::shared::RenderComposition> smallComposition() {
  auto image = std::make_unique<quillo::cg::Image>();
  image->width = 2;
  image->height = 2;
  image->depth = 1;
  image->channelCount = 4;
  image->bitsPerPixel = 32;
  image->imageDataType = quillo::cg::ImageDataType::Int8;
  if (image->allocateData(16)) {
    std::memset(image->data(), 0x11, 16);
  }
  auto composition = std::make_shared<pryden::shared::RenderComposition>(quillo::data::Uuid{}, std::move(image));
  return composition;
}

void BM_ReadCompositionPayload(benchmark::State& state) {
  pryden::shared::RenderCompositionData out;
  if (!out.setComposition(smallComposition())) {
    state.SkipWithError("composition refused");
    return;
  }
  const auto bytes = out.toBytes();
  const bool reused = state.range(0) != 0;
  useDestinations(reused);
  std::optional<web::http::http_request> request;
  std::optional<pryden::shared::RenderCompositionData> in;
  for (auto _ : state) {
    state.PauseTiming();
    request.emplace(web::http::methods::PUT);
    request->set_body(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    request->headers().set_content_type("application/octet-stream");
    in.emplace();
    state.ResumeTiming();
    benchmark::DoNotOptimize(in->readHttpRequest(*request));
  }
  state.counters["payload_bytes"] = static_cast<double>(bytes.size());
  state.SetLabel(destinationLabel(reused));
}
BENCHMARK(BM_ReadCompositionPayload)->Arg(0)->Arg(1)->ArgName("reused")->Unit(benchmark::kMicrosecond);

void BM_ReadSmallBody(benchmark::State& state) {
  const std::vector<unsigned char> body(static_cast<std::size_t>(state.range(0)), 3);
  const bool reused = state.range(1) != 0;
  useDestinations(reused);
  std::optional<web::http::http_request> request;
  std::optional<std::optional<std::vector<std::uint8_t>>> bytes;
  for (auto _ : state) {
    state.PauseTiming();
    bytes.reset();
    request.emplace(web::http::methods::PUT);
    request->set_body(body);
    state.ResumeTiming();
    bytes.emplace(pryden::shared::detail::readBodyBytes(
        *request, pryden::shared::RenderCompositionData::headerLength + pryden::shared::RenderCompositionData::maxPayloadSize));
  }
  state.SetLabel(destinationLabel(reused));
}
BENCHMARK(BM_ReadSmallBody)->Args({64, 0})->Args({64, 1})->ArgNames({"bytes", "reused"})->Unit(benchmark::kMicrosecond);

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
