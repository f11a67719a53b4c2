// The README against the program it describes.

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "app/StandaloneNetworkListener.h"
#include "base/data/Text.h"
#include "engine/PrydenApi.h"
#include "rest/CommandRestEndpoint.h"
#include "rest/RestRouter.h"
#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/RenderRequestBroker.h"
#include "scenemodel/SceneUpdateQueue.h"
#include "support/ScratchFolder.h"

namespace pryden {
namespace {

std::string sourceFile(const std::string& name) {
  return kalvo::test::ScratchFolder::read(std::filesystem::path(std::getenv("KALVO_TEST_DATA")) / name);
}

std::vector<std::string> segmentsOf(const std::string& path) {
  std::vector<std::string> segments;
  std::string segment;
  std::istringstream in(path.substr(0, path.find('?')));
  while (std::getline(in, segment, '/')) {
    segments.push_back(segment);
  }
  if (!path.empty() && path.substr(0, path.find('?')).back() == '/') {
    segments.emplace_back();
  }
  return segments;
}

// One "### `<template>`" section of docs/rest.md and the requests of its table ("METHOD path").
struct DocumentedRoute {
  std::string pathTemplate;
  std::vector<std::pair<std::string, std::string>> requests;
};

std::vector<DocumentedRoute> documentedRoutes(const std::string& text) {
  std::vector<DocumentedRoute> routes;
  std::istringstream lines(text.substr(text.find("\n## Routes\n"), text.find("\n## Binary bodies\n") -
                                                                       text.find("\n## Routes\n")));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("### `", 0) == 0 && line.back() == '`') {
      routes.push_back({line.substr(5, line.size() - 6), {}});
    } else if (line.rfind("| `", 0) == 0 && !routes.empty()) {
      const std::string request = line.substr(3, line.find('`', 3) - 3);
      const auto space = request.find(' ');
      if (space != std::string::npos) {
        routes.back().requests.emplace_back(request.substr(0, space), request.substr(space + 1));
      }
    }
  }
  return routes;
}

// The program's route table, debug routes included, over a facade without an engine.
struct RouteTable {
  shared::SceneUpdateQueue mainQueue;
  shared::SceneUpdateQueue previewQueue;
  shared::RenderRequestBroker broker;
  shared::ApplicationRepository repository;
  shared::PrydenApi api{&mainQueue, &previewQueue, &broker, &repository, nullptr};
  std::unique_ptr<shared::RestRouter> router = [this] {
    NetworkRouteOptions options;
    options.isDebugUiEnabled = true;
    return StandaloneNetworkListener::buildRouteTable(&api, options);
  }();
};

TEST(UserDocumentsTest, TheRestDocumentHasEveryRouteOfTheTableInItsOrderAndNoOther) {
  const auto documented = documentedRoutes(sourceFile("docs/rest.md"));
  RouteTable table;
  std::vector<std::string> inTable;
  for (std::size_t i = 0; i < table.router->size(); ++i) {
    inTable.push_back(quillo::data::wstringToString(table.router->routeAt(i).pathTemplate()));
  }
  std::vector<std::string> inDocument;
  for (const auto& route : documented) {
    inDocument.push_back(route.pathTemplate);
    EXPECT_FALSE(route.requests.empty()) << "no request listed under " << route.pathTemplate;
  }
  EXPECT_EQ(inDocument, inTable);
}

TEST(UserDocumentsTest, TheRestDocumentListsEveryActionOfTheCommandRoutesAndNoOther) {
  const auto documented = documentedRoutes(sourceFile("docs/rest.md"));
  RouteTable table;
  std::size_t checked = 0;
  for (std::size_t i = 0; i < table.router->size() && i < documented.size(); ++i) {
    const auto* commands = dynamic_cast<const shared::RouteCommandRestEndpoint*>(table.router->endpointAt(i));
    const std::string pathTemplate = quillo::data::wstringToString(table.router->routeAt(i).pathTemplate());
    const auto templateSegments = segmentsOf(pathTemplate);
    const auto action = std::find(templateSegments.begin(), templateSegments.end(), "{action}");
    if (commands == nullptr || action == templateSegments.end() || documented[i].pathTemplate != pathTemplate) {
      continue;
    }
    SCOPED_TRACE(pathTemplate);
    std::set<std::string> registered;
    for (const auto& name : commands->commandNames()) {
      registered.insert(quillo::data::wstringToString(name));
    }
    // The GET actions of this route's shape; other methods' words are the endpoint's own.
    std::set<std::string> listed;
    for (const auto& [method, path] : documented[i].requests) {
      const auto segments = segmentsOf(path);
      const auto at = static_cast<std::size_t>(action - templateSegments.begin());
      if (method == "GET" && segments.size() == templateSegments.size() && !segments[at].empty()) {
        listed.insert(segments[at]);
      }
    }
    EXPECT_EQ(listed, registered);
    ++checked;
  }
  EXPECT_GE(checked, 5u) << "status, the scene actions, images and the debug routes";
}

TEST(UserDocumentsTest, TheReadmeListsTheOptionsAsKalvoHelpPrintsThem) {
  const std::string readme = sourceFile("README.md");
  const auto section = readme.find("\n## The program's options\n");
  ASSERT_NE(section, std::string::npos);
  const auto open = readme.find("\n```\n", section);
  const auto close = readme.find("\n```\n", open + 5);
  ASSERT_NE(close, std::string::npos);
  const std::string shown = readme.substr(open + 5, close - open - 4);

  const std::string usage = usageText();
  const auto first = usage.find("  -port ");
  const auto last = usage.find("  -h, --help");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(shown, usage.substr(first, usage.find('\n', last) + 1 - first));
}

}  // namespace
}  // namespace pryden
