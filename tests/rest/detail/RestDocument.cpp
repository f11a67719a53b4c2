/*
 * Turns the Markdown tables of the REST routes into sets of permitted status codes and holds the
 * answers seen by tests against them. While tests run, recordAnswer() gathers method, path and
 * status in one process-wide set behind a mutex. A googletest environment, registered during
 * static initialisation, reads the document at tear-down and asks allowedCodes() about each
 * recorded answer. The reader goes line by line with the current section as its state, so a table
 * row counts towards the heading or introductory line above it.
 */
#include "detail/RestDocument.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <tuple>

#include <gtest/gtest.h>

#include "base/data/Text.h"
#include "rest/RestRoute.h"

namespace kalvo::test {

namespace {

// The numbers 100 to 599 of a text, code spans (`...`) left out.
std::set<int> statusCodes(const std::string& text) {
  // The space put in place of a code span keeps its neighbours apart, so digits on either side
  // cannot join into a new number.
  static const std::regex codeSpan("`[^`]*`");
  // The word boundaries demand a number standing alone: "405." gives 405, while "2021" gives
  // nothing.
  static const std::regex code("\\b[1-5][0-9][0-9]\\b");
  const std::string plain = std::regex_replace(text, codeSpan, " ");
  std::set<int> codes;
  for (std::sregex_iterator it(plain.begin(), plain.end(), code), end; it != end; ++it) {
    codes.insert(std::stoi(it->str()));
  }
  return codes;
}

// The cells of a table row "| a | b | c |".
std::vector<std::string> cells(const std::string& line) {
  // Starts past the leading bar and keeps a cell only once a bar closes it, so text after the last
  // bar is dropped. Spaces and backticks stay in the cells, and a bar inside backticks does not
  // split.
  std::vector<std::string> out;
  std::string cell;
  bool inCode = false;
  for (std::size_t i = 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '`') {
      inCode = !inCode;
    }
    if (c == '|' && !inCode) {
      out.push_back(cell);
      cell.clear();
    } else {
      cell += c;
    }
  }
  return out;
}

struct Recorded {
  std::string method;
  std::string path;
  int status;
  // With all three fields in the order, an answer repeated by many tests is stored and checked
  // once.
  bool operator<(const Recorded& other) const {
    return std::tie(method, path, status) < std::tie(other.method, other.path, other.status);
  }
};

std::mutex& recordedMutex() {
  static std::mutex mutex;
  return mutex;
}

std::set<Recorded>& recordedAnswers() {
  static std::set<Recorded> answers;
  return answers;
}

// Checks what the tests of this program saw against the document when the program ends.
class DocumentedAnswersCheck final : public ::testing::Environment {
public:
  void TearDown() override {
    std::set<Recorded> answers;
    {
      std::lock_guard lock(recordedMutex());
      answers = recordedAnswers();
    }
    if (answers.empty()) {
      return;
    }
    const std::string file = RestDocument::defaultFile();
    const RestDocument document = RestDocument::read(file);
    // Stops at an unreadable document; otherwise the answers would fail one by one below and bury
    // the cause.
    ASSERT_FALSE(document.routes().empty()) << "cannot read " << file;
    for (const Recorded& answer : answers) {
      const auto allowed = document.allowedCodes(answer.method, answer.path);
      EXPECT_TRUE(allowed.contains(answer.status))
          << answer.method << " " << answer.path << " was answered " << answer.status
          << ", which docs/rest.md does not list for its route";
    }
  }
};

[[maybe_unused]] ::testing::Environment* const documentCheck =
    ::testing::AddGlobalTestEnvironment(new DocumentedAnswersCheck);

}  // namespace

RestDocument RestDocument::read(const std::string& file) {
  RestDocument document;
  std::ifstream in(file);
  std::string line;
  static const std::regex heading("^### `(/pryden/v1[^`]*)`");
  enum class Section { None, Common, Route };
  Section section = Section::None;
  while (std::getline(in, line)) {
    std::smatch match;
    if (std::regex_search(line, match, heading)) {
      document.m_routes.push_back({match[1], {}, {}});
      section = Section::Route;
      continue;
    }
    if (line.rfind("Answers every route may give", 0) == 0) {
      section = Section::Common;
      continue;
    }
    // A "### " line has '#' as its third character, so it does not end a section here.
    if (line.rfind("## ", 0) == 0) {
      section = Section::None;
      continue;
    }
    if (section == Section::Route && line.rfind("Other methods", 0) == 0) {
      const auto codes = statusCodes(line);
      document.m_routes.back().otherMethodCodes.insert(codes.begin(), codes.end());
      continue;
    }
    if (line.empty() || line[0] != '|' || line.rfind("|---", 0) == 0) {
      continue;
    }
    const auto row = cells(line);
    if (row.size() < 2) {
      continue;
    }
    if (section == Section::Common) {
      const auto codes = statusCodes(row[0]);
      document.m_commonCodes.insert(codes.begin(), codes.end());
    } else if (section == Section::Route) {
      static const std::regex request("`([A-Z]+) /pryden/v1");
      // Header rows name no request and are passed over. The row "| `GET /pryden/v1/x` | text |
      // 200, 404 |" adds 200 and 404 under GET, and further GET rows of the route add to the same
      // set.
      if (std::regex_search(row[0], match, request)) {
        const auto codes = statusCodes(row.back());
        document.m_routes.back().codesByMethod[match[1]].insert(codes.begin(), codes.end());
      }
    }
  }
  return document;
}

std::string RestDocument::defaultFile() {
  if (const char* root = std::getenv("KALVO_TEST_DATA"); root != nullptr && *root != '\0') {
    return std::string(root) + "/docs/rest.md";
  }
#ifdef KALVO_SOURCE_DIR
  return std::string(KALVO_SOURCE_DIR) + "/docs/rest.md";
#else
  return "docs/rest.md";
#endif
}

std::set<int> RestDocument::allowedCodes(const std::string& method, const std::string& path) const {
  std::set<int> allowed = m_commonCodes;
  const std::u16string plainPath = quillo::data::stringToWString(path.substr(0, path.find('?')));
  for (const Route& route : m_routes) {
    if (!pryden::shared::RestRoute(quillo::data::stringToWString(route.pathTemplate)).match(plainPath).isMatch()) {
      continue;
    }
    // Rows for the method win over the "Other methods" line. With GET listed as 200 and other
    // methods as 405, GET may give 200 and PUT 405, besides the common codes; a path that matches
    // no template has the common codes alone.
    if (const auto found = route.codesByMethod.find(method); found != route.codesByMethod.end()) {
      allowed.insert(found->second.begin(), found->second.end());
    } else {
      allowed.insert(route.otherMethodCodes.begin(), route.otherMethodCodes.end());
    }
  }
  return allowed;
}

void recordAnswer(const std::string& method, const std::string& path, int status) {
  std::lock_guard lock(recordedMutex());
  recordedAnswers().insert({method, path, status});
}

}  // namespace kalvo::test
