#include "app/lifecycle.h"
#include "app/scene/application_scene.h"
#include "core/settings/version.h"
#include "core/tools/heap_trim.h"
#include "engine/host/host.h"

namespace {

using namespace std::chrono_literals;

// Often enough that the free pages of a flood never add up to much, and rare enough that the walk through the heaps,
// a few milliseconds with each heap locked in turn, costs nothing one would notice.
constexpr auto kHeapTrimPeriod = 10s;

}  // namespace

int main(int argc, char** argv) {
  using namespace Corvendale;
  const HeapTrimmer trimmer(kHeapTrimPeriod);
  const Engine::Application orvane = {.name = "orvane",
                                      .version = std::string(Version()),
                                      .build = [] { App::BuildScene(); },
                                      .onQuitFromOutside = App::RequestQuitFromOutside};
  return Engine::RunApplication(argc, argv, orvane);
}
