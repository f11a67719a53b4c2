#pragma once

#include <functional>
#include <optional>
#include <string>

#include <imgui.h>

namespace kalvo::test {

// A Dear ImGui context without renderer back end: the font atlas is built, the display has a size,
// and frames run NewFrame .. Render with a fixed time step. Mouse input is fed by hand.
class ImGuiFrame {
public:
  explicit ImGuiFrame(float width = 800.0f, float height = 600.0f, bool buildFonts = true);
  ~ImGuiFrame();
  ImGuiFrame(const ImGuiFrame&) = delete;
  ImGuiFrame& operator=(const ImGuiFrame&) = delete;

  // One frame around the drawing function.
  void frame(const std::function<void()>& draw);
  // Moves the mouse, then presses and releases the left button over two frames of `draw`, and a
  // third frame with the mouse away.
  void click(ImVec2 position, const std::function<void()>& draw);
  // The centre of the item that has `id` in the named window, found by hovering over the window
  // (frames of `draw`); empty when no point of the window hovers it.
  std::optional<ImVec2> findItem(const char* windowName, const std::string& idLabel, const std::function<void()>& draw);
  // The same for an id computed by the caller.
  std::optional<ImVec2> findItemById(const char* windowName, ImGuiID id, const std::function<void()>& draw);

private:
  ImGuiContext* m_context = nullptr;
};

}  // namespace kalvo::test
