/*
 * Builds the tree of a dialog resource from token lines, using a stack of open blocks. Each new
 * element is appended to the children of the innermost open block, a dialog or group then becomes
 * the innermost block itself, and `end` drops it again. The dialog is the root and is stored
 * directly in the resource, so the stack is empty before it starts and after it is closed.
 */
#include "host/resources/DialogResource.h"

#include "host/resources/detail/ResourceLines.h"

namespace kvhost {

// Searches in written order, so the first of several attributes with the same name wins.
Int64 DialogElement::attribute(std::string_view name, Int64 fallback) const {
  for (const auto& [key, value] : attributes) {
    if (key == name) {
      return value;
    }
  }
  return fallback;
}

std::optional<DialogResource> DialogResource::parse(std::string_view text, std::string& error) {
  using detail::ResourceLine;
  using detail::ResourceToken;
  std::vector<ResourceLine> lines;
  if (!detail::splitResourceLines(text, lines, error)) {
    return std::nullopt;
  }
  DialogResource resource;
  // The pointers stay valid although the vectors grow: only the innermost block's children are
  // appended to, and none of those children is open at that moment.
  std::vector<DialogElement*> open;  // the blocks the next element goes into, innermost last
  bool dialogSeen = false;
  for (const ResourceLine& line : lines) {
    const ResourceToken& keyword = line.tokens.front();
    if (keyword.kind != ResourceToken::Kind::Word) {
      error = detail::lineError(line, "an element starts with its kind");
      return std::nullopt;
    }
    // Handled before the id is read, since an `end` line has none.
    if (keyword.isWord("end")) {
      if (open.empty() || line.tokens.size() != 1) {
        error = detail::lineError(line, open.empty() ? "'end' without an open block" : "'end' stands alone");
        return std::nullopt;
      }
      open.pop_back();
      continue;
    }
    DialogElement element;
    element.kind = keyword.text;
    if (!detail::tokenInt32(line, 1, element.id)) {
      error = detail::lineError(line, "the kind is followed by the element's id");
      return std::nullopt;
    }
    std::size_t next = 2;
    // The text is recognised only right after the id; a quoted text further on fails as an
    // attribute.
    if (next < line.tokens.size() && line.tokens[next].kind == ResourceToken::Kind::Text) {
      element.text = String(line.tokens[next++].text);
    }
    while (next < line.tokens.size()) {
      if (line.tokens[next].kind != ResourceToken::Kind::Word || next + 1 >= line.tokens.size() ||
          line.tokens[next + 1].kind != ResourceToken::Kind::Integer) {
        error = detail::lineError(line, "an attribute is a word and an integer");
        return std::nullopt;
      }
      element.attributes.emplace_back(line.tokens[next].text, line.tokens[next + 1].number);
      next += 2;
    }
    const bool opensBlock = element.kind == "dialog" || element.kind == "group";
    if (element.kind == "dialog") {
      if (dialogSeen) {
        error = detail::lineError(line, "a file holds one dialog");
        return std::nullopt;
      }
      dialogSeen = true;
      resource.dialog = std::move(element);
      open.push_back(&resource.dialog);
      continue;
    }
    if (open.empty()) {
      error = detail::lineError(line, "elements lie inside the dialog");
      return std::nullopt;
    }
    std::vector<DialogElement>& siblings = open.back()->children;
    siblings.push_back(std::move(element));
    if (opensBlock) {
      open.push_back(&siblings.back());
    }
  }
  if (!dialogSeen) {
    error = "the file holds no dialog";
    return std::nullopt;
  }
  // No line is at fault here, so the message names the innermost open block by kind and id
  // instead.
  if (!open.empty()) {
    error = "the block of '" + open.back()->kind + " " + std::to_string(open.back()->id) + "' is not closed";
    return std::nullopt;
  }
  return resource;
}

}  // namespace kvhost
