#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rest/RestRouteResult.h"

namespace pryden::shared {

// The pieces between "/" characters: a leading "/" gives an empty first piece, "//" an empty
// piece between, a single trailing "/" no piece, an empty text no piece at all.
std::vector<std::u16string> splitPath(std::u16string_view text);

struct RestRouteSegmentPart {
  enum class Kind : std::uint8_t { Literal = 0, Placeholder = 1 };
  Kind kind = Kind::Literal;
  // For a placeholder: the character that ends its value (the first one after its "}"), 0 when the
  // placeholder ends the piece.
  char16_t delimiter = 0;
  std::u16string text;
};

// One piece of a template. The two flags give the kind: neither, empty (before the leading "/");
// literal only, a literal piece; placeholder only, a "{name}" piece; both, mixed ("{id}.json").
struct RestRouteSegment {
  bool hasLiteral = false;
  bool hasPlaceholder = false;
  // The literal text or the placeholder's name; empty for the empty and mixed kinds.
  std::u16string text;
  std::vector<RestRouteSegmentPart> parts;

  bool isEmpty() const { return !hasLiteral && !hasPlaceholder; }
  bool isLiteral() const { return hasLiteral && !hasPlaceholder; }
  bool isPlaceholder() const { return !hasLiteral && hasPlaceholder; }
  bool isMixed() const { return hasLiteral && hasPlaceholder; }
};

// A parsed path template such as "/pryden/v1/scenes/{sceneId}/{action}". Templates are fixed texts
// of the route table; one with unbalanced braces is a programming error and is never registered.
class RestRoute {
public:
  explicit RestRoute(std::u16string_view pathTemplate);

  // Literals compare exactly (letter case matters); the path is used as sent, not percent-decoded.
  RestRouteResult match(std::u16string_view path) const;

  const std::vector<RestRouteSegment>& segments() const { return m_segments; }
  const std::u16string& pathTemplate() const { return m_template; }

  static RestRouteSegment parseSegment(const std::u16string& piece);

private:
  static bool matchMixedSegment(const std::u16string& piece, const RestRouteSegment& segment,
                                RestRouteResult& result);

  std::u16string m_template;
  std::vector<RestRouteSegment> m_segments;
};

}  // namespace pryden::shared
