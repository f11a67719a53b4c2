/*
 * Turns the token lines of a description resource into a flat list of elements, in one pass and in
 * file order. A map from id to list position lets a later line refer back: `in` looks up a group
 * and `choice` a parameter, so a reference reaches only what has already been read. The first bad
 * line ends the parse with its line number in the error, and no partial resource comes out.
 */
#include "host/resources/DescriptionResource.h"

#include <map>

#include "host/resources/detail/ResourceLines.h"

namespace kvhost {
namespace {

using detail::ResourceLine;
using detail::ResourceToken;

bool isText(const ResourceLine& line, std::size_t index) {
  return index < line.tokens.size() && line.tokens[index].kind == ResourceToken::Kind::Text;
}

}  // namespace

std::optional<DescriptionResource> DescriptionResource::parse(const String& name, std::string_view text,
                                                              std::string& error) {
  std::vector<ResourceLine> lines;
  if (!detail::splitResourceLines(text, lines, error)) {
    return std::nullopt;
  }
  std::vector<DescriptionElement> elements;
  // Positions are kept rather than pointers because `elements` still grows and may move its
  // contents.
  std::map<Int32, std::size_t> declared;  // id -> index of its element
  const auto fail = [&](const ResourceLine& line, const std::string& reason) {
    error = detail::lineError(line, reason);
    return std::nullopt;
  };
  for (const ResourceLine& line : lines) {
    const ResourceToken& keyword = line.tokens.front();
    if (keyword.isWord("group") || keyword.isWord("param")) {
      const bool isGroup = keyword.isWord("group");
      Int32 id = 0;
      Int32 dataType = kDescTypeGroup;
      std::size_t next = 1;
      // `next` steps over the id and, for a parameter, the data type; a group skips that read and
      // keeps kDescTypeGroup. After `param 11001 15 "Port"` the name is token 3, after `group 1000
      // "Network"` it is token 2.
      if (!detail::tokenInt32(line, next++, id) || (!isGroup && !detail::tokenInt32(line, next++, dataType)) ||
          !isText(line, next)) {
        return fail(line, isGroup ? "a group is: group <id> \"<name>\"" : "a parameter is: param <id> <data type> \"<name>\"");
      }
      DescriptionElement element;
      element.id = DescID(DescLevel(id, dataType));
      element.container.SetString(kDescName, String(line.tokens[next++].text));
      while (next < line.tokens.size()) {
        if (line.tokens[next].isWord("in")) {
          Int32 group = 0;
          if (!detail::tokenInt32(line, next + 1, group)) {
            return fail(line, "'in' needs the id of a group");
          }
          const auto it = declared.find(group);
          // The data type in the first id level tells groups from parameters, so a parameter's id
          // after `in` is normally refused like an unknown one.
          if (it == declared.end() || elements[it->second].id[0].dtype != kDescTypeGroup) {
            return fail(line, "no group " + std::to_string(group) + " is declared before");
          }
          element.group = elements[it->second].id;
          next += 2;
        } else if (!isGroup && line.tokens[next].isWord("hide")) {
          element.container.SetBool(kDescHide, true);
          ++next;
        } else {
          return fail(line, "unexpected '" + line.tokens[next].text + "'");
        }
      }
      // The size before push_back is the position the element is about to take. Entering the id
      // only after the options are read keeps a group from naming itself in `in`.
      if (!declared.emplace(id, elements.size()).second) {
        return fail(line, "the id " + std::to_string(id) + " is declared twice");
      }
      elements.push_back(std::move(element));
    } else if (keyword.isWord("choice")) {
      Int32 id = 0;
      Int32 value = 0;
      if (line.tokens.size() != 4 || !detail::tokenInt32(line, 1, id) || !detail::tokenInt32(line, 2, value) ||
          !isText(line, 3)) {
        return fail(line, "a choice is: choice <parameter id> <value> \"<text>\"");
      }
      const auto it = declared.find(id);
      if (it == declared.end() || elements[it->second].id[0].dtype == kDescTypeGroup) {
        return fail(line, "no parameter " + std::to_string(id) + " is declared before");
      }
      BaseContainer& container = elements[it->second].container;
      // `choices` is a local object, so the extended set has to be stored back into the element's
      // container.
      BaseContainer choices = container.GetContainer(kDescChoices);
      choices.SetString(value, String(line.tokens[3].text));
      container.SetContainer(kDescChoices, choices);
    } else {
      return fail(line, "unknown element '" + keyword.text + "'");
    }
  }
  return DescriptionResource(name, std::move(elements));
}

}  // namespace kvhost
