#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kalvo::test {

// The status codes docs/rest.md gives, route by route: the answers every route may give, and for
// each route template (a "### `/pryden/v1/...`" heading) the codes of its requests by method
// (the numbers in the last column of its table) and for the methods without rows (a line that
// begins "Other methods", as "Other methods: 405.").
class RestDocument {
public:
  struct Route {
    std::string pathTemplate;
    std::map<std::string, std::set<int>> codesByMethod;
    std::set<int> otherMethodCodes;
  };

  // Reads the document; empty (no routes) when it cannot be read.
  static RestDocument read(const std::string& file);
  // docs/rest.md of the source tree (KALVO_TEST_DATA or the build's source folder).
  static std::string defaultFile();

  const std::set<int>& commonCodes() const { return m_commonCodes; }
  const std::vector<Route>& routes() const { return m_routes; }

  // The codes the document allows for a request: the common ones and those of every route whose
  // template matches the path (its query left out), for the method or as another method.
  std::set<int> allowedCodes(const std::string& method, const std::string& path) const;

private:
  std::set<int> m_commonCodes;
  std::vector<Route> m_routes;
};

// The answers the tests saw from the program's own endpoints, for the document check that runs
// when the test program ends (a test that sees an undocumented answer fails there). Thread-safe.
void recordAnswer(const std::string& method, const std::string& path, int status);

}  // namespace kalvo::test
