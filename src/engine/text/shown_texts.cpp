/*
 * Walks the scene depth first from its root and collects the text that the main camera's layers
 * let through. An inactive object hides its whole subtree, while an excluded layer or a disabled
 * node hides only itself, so children are still visited.
 */
#include "engine/text/shown_texts.h"

#include "core/tools/strings.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "engine/text/text.h"

namespace Corvendale::Engine {
namespace {

void Collect(const Object& object, LayerMask layers, std::vector<std::string>& lines) {
  if (!object.IsActiveInHierarchy()) return;
  for (const auto& component : object.Components()) {
    const RenderNode* node = component->AsRenderNode();
    if (node == nullptr || !layers.Contains(object.Layer()) || !node->IsEnabled()) continue;
    const auto* text = dynamic_cast<const Text*>(node);
    if (text == nullptr) {
      // Nodes of other kinds add their own lines.
      node->ListShownTexts(lines);
      continue;
    }
    if (!text->IsShown()) continue;
    std::string line(Trim(text->Plain()));
    // "One\nTwo" becomes "One Two"; a text of blanks alone is left out.
    std::ranges::replace(line, '\n', ' ');
    if (!line.empty()) lines.push_back(std::move(line));
  }
  for (const Object& child : object.Children()) Collect(child, layers, lines);
}

}  // namespace

std::vector<std::string> ShownTexts() {
  std::vector<std::string> lines;
  Collect(Scene::Current().Root(), Camera::Main().layers, lines);
  return lines;
}

}  // namespace Corvendale::Engine
