#include "detail/ImGuiFrame.h"

#include <imgui_internal.h>

namespace kalvo::test {

ImGuiFrame::ImGuiFrame(float width, float height, bool buildFonts) {
  m_context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(width, height);
  io.DeltaTime = 1.0f / 60.0f;
  if (buildFonts) {
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
}

ImGuiFrame::~ImGuiFrame() {
  if (ImGui::GetCurrentContext() == m_context) {
    ImGui::DestroyContext(m_context);
  }
}

void ImGuiFrame::frame(const std::function<void()>& draw) {
  ImGui::NewFrame();
  draw();
  ImGui::Render();
}

void ImGuiFrame::click(ImVec2 position, const std::function<void()>& draw) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = position;
  io.MouseDown[0] = false;
  frame(draw);
  io.MouseDown[0] = true;
  frame(draw);
  io.MouseDown[0] = false;
  frame(draw);
  io.MousePos = ImVec2(-1000.0f, -1000.0f);
  frame(draw);
}

std::optional<ImVec2> ImGuiFrame::findItem(const char* windowName, const std::string& idLabel,
                                           const std::function<void()>& draw) {
  frame(draw);
  ImGuiWindow* window = ImGui::FindWindowByName(windowName);
  if (window == nullptr) {
    return std::nullopt;
  }
  return findItemById(windowName, window->GetID(idLabel.c_str()), draw);
}

std::optional<ImVec2> ImGuiFrame::findItemById(const char* windowName, ImGuiID id, const std::function<void()>& draw) {
  frame(draw);
  ImGuiWindow* window = ImGui::FindWindowByName(windowName);
  if (window == nullptr) {
    return std::nullopt;
  }
  const ImRect rect = window->Rect();
  ImGuiIO& io = ImGui::GetIO();
  std::optional<ImVec2> found;
  for (float y = rect.Min.y + 1.0f; y < rect.Max.y && !found; y += 4.0f) {
    for (float x = rect.Min.x + 1.0f; x < rect.Max.x && !found; x += 4.0f) {
      io.MousePos = ImVec2(x, y);
      frame(draw);
      if (GImGui->HoveredId == id) {
        found = ImVec2(x, y);
      }
    }
  }
  io.MousePos = ImVec2(-1000.0f, -1000.0f);
  frame(draw);
  return found;
}

}  // namespace kalvo::test
