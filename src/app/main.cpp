#include <malloc.h>

#include "app/lifecycle.h"
#include "app/scene/application_scene.h"
#include "core/settings/version.h"
#include "engine/host/host.h"

namespace {

// glibc gives each thread that allocates an arena of its own, up to eight a core. The receiving threads allocate tens
// of thousands of messages a second under a flood, and each arena keeps what it once held, so resident memory would
// creep up while the live heap stays flat. Two arenas, the main thread's and one that the others share, keep it flat;
// the main thread allocates nothing in a steady frame, so it gives up little by sharing.
constexpr int kMallocArenas = 2;

}  // namespace

int main(int argc, char** argv) {
  using namespace Corvendale;
  mallopt(M_ARENA_MAX, kMallocArenas);  // before any other thread starts
  const Engine::Application orvane = {.name = "orvane",
                                      .version = std::string(Version()),
                                      .build = [] { App::BuildScene(); },
                                      .onQuitFromOutside = App::RequestQuitFromOutside};
  return Engine::RunApplication(argc, argv, orvane);
}
