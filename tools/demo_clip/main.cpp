// Films the demo flight over the demo town.

#include <cstdio>
#include <deque>
#include <future>
#include <thread>

#include "tools/demo_clip/clip_writer.h"
#include "tools/demo_clip/film_camera.h"

namespace Corvendale::Town {
namespace {

constexpr int kFramesPerSecond = 20;
constexpr int kFrameCount = static_cast<int>(Demo::kFlightSeconds * kFramesPerSecond);
constexpr int kFramesPerTake = 8;

using Take = std::vector<std::vector<Pixel>>;

// Each take has its own camera because a camera keeps its sample buffer between shots. A frame
// depends only on its number, so takes can be filmed at the same time. The last take may be
// shorter.
Take Film(const Scenery& scenery, int firstFrame) {
  FilmCamera camera(scenery);
  Take take;
  for (int frame = firstFrame; frame < std::min(firstFrame + kFramesPerTake, kFrameCount); ++frame) {
    take.push_back(camera.Shoot(Demo::FlightAt(static_cast<float>(frame) / kFramesPerSecond)));
  }
  return take;
}

void Generate(const std::filesystem::path& assets) {
  const std::filesystem::path clip = assets / Demo::kClipAsset;
  // The clip gets its final name only after Finish, so a failed run leaves no half-written file
  // under that name.
  const std::filesystem::path unfinished = clip.string() + ".part";
  std::filesystem::create_directories(clip.parent_path());
  const Scenery scenery(BuildTown());
  ClipWriter writer(unfinished, FilmCamera::kWidth, FilmCamera::kHeight, kFramesPerSecond);
  // Declared after the scenery so that it is destroyed first: on an exception the futures wait for
  // threads that still read the scenery.
  std::deque<std::future<Take>> takes;
  // Keeps at most one take more than there are processor threads, which bounds the memory and
  // still starts one if the count is reported as 0. Taking results from the front keeps the frames
  // in order, and get() passes on a take's exception.
  for (int frame = 0; frame < kFrameCount || !takes.empty();) {
    for (; frame < kFrameCount && takes.size() <= std::thread::hardware_concurrency(); frame += kFramesPerTake) {
      takes.push_back(std::async(std::launch::async, Film, std::cref(scenery), frame));
    }
    for (const std::vector<Pixel>& picture : takes.front().get()) writer.Add(picture);
    takes.pop_front();
  }
  writer.Finish();
  std::filesystem::rename(unfinished, clip);
}

}  // namespace
}  // namespace Corvendale::Town

int main(int count, char** arguments) {
  if (count != 2) {
    std::fputs("usage: make_demo_clip ASSETS_FOLDER\n", stderr);
    return 2;
  }
  try {
    Corvendale::Town::Generate(arguments[1]);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "make_demo_clip: %s\n", failure.what());
    return 1;
  }
}
