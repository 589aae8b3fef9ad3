#pragma once

#include <vector>

#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace Corvendale::Engine {

// Meshes and textures to send to the graphics device before they are first drawn. Whatever streams content can so
// spread the cost over frames, however much of it comes into view at once. Any thread may fill one.
struct Preload {
  struct Picture {
    TexturePtr texture;
    std::vector<Bitmap> smallerLevels;  // each half the last; they take a software device long to work out
  };

  // Null and repeats are ignored.
  void Add(const MeshPtr& mesh);
  void Add(const TexturePtr& texture);
  // Main thread. Has them sent with this frame, if it is drawn.
  void Submit() &&;

  std::vector<MeshPtr> meshes;
  std::vector<Picture> pictures;
};

// The scene's preloads that wait for the next frame.
struct PreloadQueue {
  std::vector<Preload> waiting;
  bool isServed = false;  // without a renderer nothing is kept
};

}  // namespace Corvendale::Engine
