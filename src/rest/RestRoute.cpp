/*
 * Turns a path template into a list of typed segments once, when the route is built, and compares
 * request paths with it piece by piece. Both sides go through splitPath, so their pieces line up
 * by index. A mixed segment is broken into literal and placeholder parts at parse time, and
 * matching walks these parts along the piece from left to right. Placeholder values land in the
 * RestRouteResult as they are found.
 */
#include "rest/RestRoute.h"

#include "base/data/Text.h"

namespace pryden::shared {

std::vector<std::u16string> splitPath(std::u16string_view text) { return quillo::data::splitWString(text, u'/'); }

namespace {

struct PlaceholderSplit {
  std::u16string before;
  std::u16string name;
  std::u16string after;
};

// The text before the first "{", the name up to the first "}" after it, and the rest.
PlaceholderSplit splitAtPlaceholder(const std::u16string& text) {
  const auto open = text.find(u'{');
  if (open == std::u16string::npos) {
    return {text, {}, {}};
  }
  const auto close = text.find(u'}', open);
  if (close == std::u16string::npos) {
    return {text.substr(0, open), text.substr(open + 1), {}};
  }
  return {text.substr(0, open), text.substr(open + 1, close - open - 1), text.substr(close + 1)};
}

}  // namespace

RestRouteSegment RestRoute::parseSegment(const std::u16string& piece) {
  RestRouteSegment segment;
  if (piece.empty()) {
    return segment;
  }
  const auto open = piece.find(u'{');
  if (open == std::u16string::npos) {
    segment.hasLiteral = true;
    segment.text = piece;
    return segment;
  }
  const auto close = piece.find(u'}');
  // One placeholder must span the whole piece to count as plain. In "{a}{b}" the first "}" comes
  // before the end, so the piece goes on to the mixed form.
  if (open == 0 && close == piece.size() - 1) {
    segment.hasPlaceholder = true;
    segment.text = piece.substr(1, piece.size() - 2);
    return segment;
  }
  segment.hasLiteral = true;
  segment.hasPlaceholder = true;
  std::u16string rest = piece;
  // "{id}.json" gives the placeholder "id" with the delimiter "." and then, from the rest ".json",
  // a literal. The delimiter stays in the rest, so it is matched as part of that literal.
  while (!rest.empty()) {
    PlaceholderSplit split = splitAtPlaceholder(rest);
    if (!split.before.empty()) {
      segment.parts.push_back({RestRouteSegmentPart::Kind::Literal, 0, split.before});
    }
    if (split.before.size() == rest.size()) {
      break;  // no placeholder left
    }
    const char16_t delimiter = split.after.empty() ? char16_t{0} : split.after.front();
    segment.parts.push_back({RestRouteSegmentPart::Kind::Placeholder, delimiter, split.name});
    rest = split.after;
  }
  return segment;
}

RestRoute::RestRoute(std::u16string_view pathTemplate) : m_template(pathTemplate) {
  for (const auto& piece : splitPath(pathTemplate)) {
    m_segments.push_back(parseSegment(piece));
  }
}

bool RestRoute::matchMixedSegment(const std::u16string& piece, const RestRouteSegment& segment,
                                  RestRouteResult& result) {
  if (segment.parts.empty()) {
    return false;
  }
  std::size_t position = 0;
  for (const auto& part : segment.parts) {
    if (part.kind == RestRouteSegmentPart::Kind::Literal) {
      if (piece.size() - position < part.text.size() || piece.compare(position, part.text.size(), part.text) != 0) {
        return false;
      }
      position += part.text.size();
      continue;
    }
    std::size_t end = piece.size();
    if (part.delimiter != 0) {
      const auto found = piece.find(part.delimiter, position);
      if (found != std::u16string::npos) {
        end = found;
      }
    }
    result.setParameter(part.text, piece.substr(position, end - position));
    // Stops on the delimiter, not past it, since a following literal begins with that character.
    // For "42.json" the value is "42", and ".json" is compared from position 2.
    position = end;
  }
  return true;
}

RestRouteResult RestRoute::match(std::u16string_view path) const {
  RestRouteResult result;
  const auto pieces = splitPath(path);
  if (pieces.size() != m_segments.size()) {
    return result;
  }
  // Assumed until a piece fails. Values set by earlier pieces stay in the result after a failure,
  // so the parameters count only together with isMatch().
  result.setMatch(true);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto& segment = m_segments[i];
    const auto& piece = pieces[i];
    bool matched = true;
    if (segment.isEmpty()) {
      matched = true;
    } else if (segment.isLiteral()) {
      matched = piece == segment.text;
    } else if (segment.isPlaceholder()) {
      result.setParameter(segment.text, piece);
    } else {
      matched = matchMixedSegment(piece, segment, result);
    }
    if (!matched) {
      result.setMatch(false);
      break;
    }
  }
  return result;
}

}  // namespace pryden::shared
