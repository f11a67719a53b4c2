// Whole requests as a client may send them (method, target, headers, body) through the router and
// every scene-record, upload and debug endpoint, against an in-memory repository holding one scene.
// One input is up to eight requests separated by a line "=====". Each request is "METHOD TARGET",
// header lines, an empty line and the body; "@SCENE" in a target stands for the scene's UUID and
// "@UPLOAD" for the "Location" of the last upload opened. Nothing may crash, and whatever is
// answered, the repository keeps only records stored under their own assigned ids.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <cpprest/http_msg.h>

#include "FuzzInput.h"
#include "base/data/Text.h"
#include "rest/ApplicationRepositoryGate.h"
#include "rest/DebugRestEndpoint.h"
#include "rest/RecordRoutes.h"
#include "rest/RestRoute.h"
#include "rest/RestRouter.h"
#include "rest/UploadManager.h"
#include "rest/UploadRestEndpoint.h"
#include "rest/detail/RouteDispatch.h"
#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/SceneRepository.h"

namespace {

using namespace pryden::shared;

// Fixed, so every input that names "@SCENE" reaches the same scene, which is emptied and created
// again before the requests run.
const quillo::data::Uuid sceneId = quillo::data::uuidFromString("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");

// mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and afterwards
// the pattern itself is the path of the new folder. Without a folder there is nothing to serve, so
// failure ends the process.
std::filesystem::path makeFolder(const char* name) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::abort();
  }
  return pattern;
}

// The gate and the upload endpoint hold lambdas that capture this object's address, so a World
// must not be copied or moved. Members initialize in declaration order, which makes the
// repository, gate and both folders ready before the constructor body registers routes on the
// router.
struct World {
  ApplicationRepository repository;
  std::shared_ptr<ApplicationRepositoryGate> gate =
      std::make_shared<ApplicationRepositoryGate>([this] { return &repository; });
  std::filesystem::path viewer = makeFolder("kalvo-fuzz-viewer");
  std::filesystem::path traces = makeFolder("kalvo-fuzz-traces");
  RestRouter router;

  World() {
    // Each temporary stream closes at the end of its statement, so both files are fully written
    // before any route can read them.
    std::ofstream(viewer / "index.html") << "<html></html>";
    std::ofstream(traces / "trace_1.json") << "{\"traceEvents\":[]}";
    addRecordRoutes(router, gate, [] { return std::u16string(u"/pryden/v1/"); });
    router.addRoute(RestRoute(u"/pryden/v1/uploads/{uploadId}"),
                    std::make_unique<UploadRestEndpoint>([this] { return &repository; }));
    addDebugRoutes(router, true, viewer, traces);
  }
};

// Global because the exit handler below captures nothing and has to find the folders through it.
World* made = nullptr;

World& world() {
  if (made == nullptr) {
    made = new World();  // lives until the process ends; only its folders are removed then
    std::atexit([] {
      // With an error code, remove_all reports a failed removal here instead of throwing out of an
      // exit handler.
      std::error_code ignored;
      std::filesystem::remove_all(made->viewer, ignored);
      std::filesystem::remove_all(made->traces, ignored);
    });
  }
  return *made;
}

struct Request {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// Never rejects input: missing parts become defaults or stay empty. For example, "PUT /a\nX:
// 1\n\nhi" gives method "PUT", target "/a", one header X with value "1" and body "hi".
std::vector<Request> parseRequests(std::string_view input) {
  std::vector<Request> requests;
  constexpr std::string_view separator = "\n=====\n";
  while (!input.empty() && requests.size() < 8) {
    const auto end = input.find(separator);
    // Without a separator, end is npos and substr takes everything left as the last request.
    std::string_view text = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view{} : input.substr(end + separator.size());
    Request request;
    const auto lineEnd = text.find('\n');
    const std::string_view first = text.substr(0, lineEnd);
    text = lineEnd == std::string_view::npos ? std::string_view{} : text.substr(lineEnd + 1);
    const auto space = first.find(' ');
    request.method = std::string(first.substr(0, space));
    // The target is all that follows the first space, further spaces included. A line of just
    // "GET" gives that method and the target "/".
    request.target = space == std::string_view::npos ? std::string("/") : std::string(first.substr(space + 1));
    while (!text.empty()) {
      const auto next = text.find('\n');
      const std::string_view line = text.substr(0, next);
      text = next == std::string_view::npos ? std::string_view{} : text.substr(next + 1);
      // The text has already moved past the empty line, so what is left is the body, newlines
      // included.
      if (line.empty()) {
        break;
      }
      const auto colon = line.find(':');
      // Lines without a colon, or with nothing before it, are dropped rather than ending the
      // headers.
      if (colon != std::string_view::npos && colon > 0) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') {
          value.remove_prefix(1);
        }
        request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
      }
    }
    request.body = std::string(text);
    requests.push_back(std::move(request));
  }
  return requests;
}

// The search resumes behind the inserted value, so a value containing the token is not expanded
// again. The token must not be empty, since an empty one would match at every position.
void replaceAll(std::string& text, std::string_view token, const std::string& value) {
  for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size())) {
    text.replace(at, token.size(), value);
  }
}

std::string lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

template <typename Map>
void requireOwnIds(const Map& map) {
  for (const auto& [id, record] : map) {
    FUZZ_REQUIRE(record != nullptr);
    FUZZ_REQUIRE(record->id == id);
    FUZZ_REQUIRE(id.isAssigned());
  }
}

// Covers every scene in the repository. Camera and render settings are single optional records
// with no map key, so only their id being assigned is checked. The caller holds the gate's lock.
void requireSound(const ApplicationRepository& repository) {
  for (const auto& [id, scene] : repository.getScenes()) {
    const auto& description = scene->getDescription();
    requireOwnIds(description.getLights());
    requireOwnIds(description.getVolumes());
    requireOwnIds(description.getMaterials());
    requireOwnIds(description.getInstances());
    requireOwnIds(description.getMeshes());
    FUZZ_REQUIRE(!description.getCamera() || description.getCamera()->id.isAssigned());
    FUZZ_REQUIRE(!description.getRenderSettings() || description.getRenderSettings()->id.isAssigned());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kalvo::fuzz::quietLogging();
  // The World outlives each input, so the scene is replaced here to keep records of one input from
  // leaking into the next. The braces release the lock before any request is routed.
  World& w = world();
  {
    const auto locked = w.gate->lock();
    (void)w.repository.removeScene(sceneId);
    (void)w.repository.getOrCreateScene(sceneId);
  }
  UploadLimits limits;
  // 1 MiB for one upload and 4 MiB for all open ones together.
  limits.maxUploadBytes = 1 << 20;
  limits.maxOpenUploadBytes = 4 << 20;
  UploadManager uploads(limits);
  // Gives "@UPLOAD" a well-formed path even before any upload was opened.
  std::string lastUpload = "/pryden/v1/uploads/1";

  for (auto& spec : parseRequests(std::string_view(reinterpret_cast<const char*>(data), size))) {
    replaceAll(spec.target, "@SCENE", quillo::data::uuidToString(sceneId));
    // Expanded just before the request runs, so it sees the location answered to an earlier
    // request of the same input.
    replaceAll(spec.target, "@UPLOAD", lastUpload);
    AsyncRequestData::Type type;
    if (spec.method == "GET") {
      type = AsyncRequestData::Type::Get;
    } else if (spec.method == "PUT") {
      type = AsyncRequestData::Type::Put;
    } else if (spec.method == "POST") {
      type = AsyncRequestData::Type::Post;
    } else if (spec.method == "DELETE") {
      type = AsyncRequestData::Type::Delete;
    } else {
      continue;  // the listener answers every other method itself
    }
    web::http::http_request request{web::http::method(spec.method)};
    std::u16string path;
    try {
      request.set_request_uri(web::uri(spec.target));
      // Routing gets the path alone; the request keeps the whole target, query included.
      path = quillo::data::stringToWString(request.request_uri().path());
    } catch (const std::exception&) {
      continue;  // the HTTP library or the listener refuses such a target before any route
    }
    // Must come before the headers, because set_body fills in Content-Type and Content-Length
    // itself and the input's own values have to win.
    request.set_body(std::vector<unsigned char>(spec.body.begin(), spec.body.end()));
    std::set<std::string> named;
    for (const auto& [name, value] : spec.headers) {
      // The first use of a name, in any letter case, drops what set_body put there. Repeats skip
      // the removal, so add joins them: "A: 1" then "a: 2" becomes "1, 2".
      if (named.insert(lower(name)).second) {
        request.headers().remove(name);
      }
      request.headers().add(name, value);
    }

    const auto routed = detail::routeRequest(w.router, type, path, request, uploads);
    const int status = routed.response.status_code();
    // An endpoint that starts answering with another status needs it added here.
    static const std::set<int> answers = {200, 201, 206, 400, 404, 405, 409, 413, 415, 500};
    FUZZ_REQUIRE(answers.contains(status));
    const auto& headers = routed.response.headers();
    if (const auto location = headers.find("Location"); location != headers.end()) {
      // rfind from position 0 is a prefix test, so any Location answered must be an upload path.
      FUZZ_REQUIRE(location->second.rfind("/pryden/v1/uploads/", 0) == 0);
      lastUpload = location->second;
    }
    FUZZ_REQUIRE(uploads.openBytes() <= limits.maxOpenUploadBytes);
    // Held to the end of this pass while the maps are walked, and released before the next request
    // is routed.
    const auto locked = w.gate->lock();
    requireSound(w.repository);
  }
  return 0;
}
