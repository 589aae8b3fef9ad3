/*
 * Drives the gallery program through scripts and checks what it shows, what it prints and the code
 * it exits with. Each test launches its own program, so no state passes between tests. Lines given
 * to Run must succeed before a test goes on, while scripts meant to fail are written straight to
 * the process and judged by exit code 1 and the error output. The last test mixes scripted steps
 * with real mouse and keyboard input on a virtual desktop.
 */
#include <fmt/format.h>

#include "tests/system/support/program.h"
#include "tests/system/support/virtual_desktop.h"

namespace Corvendale::Testing {
namespace {

using testing::Contains;
using testing::HasSubstr;

const Launch kGallery{.executable = "orvane_gallery"};

TEST(Gallery, AScriptOperatesEveryControl) {
  Program gallery(kGallery);
  EXPECT_THAT(gallery.Texts(), Contains("Nothing yet"));
  // The pinch names no target: it acts on Airspace, which the click before it left in the middle
  // of the view, and so turns it off again.
  ASSERT_TRUE(gallery.Run(R"(
    click Take off
    expect Take off clicked
    click Zoom in
    expect Zoom in clicked
    click Airspace
    expect Airspace on
    pinch 0.05
    expect Airspace off
    click Traffic
    expect Traffic on
    click Dimming
    drag 1 1.7 0.8 0.2
    expect Slider at 1.0
    click Call sign
    type Oh-7
    expect Typed Oh-7
    expect-no Nothing yet
    head 0 1.7 0 0 5
    wait 0.3)"));
  const Engine::Bitmap picture = gallery.Screenshot("gallery");
  EXPECT_EQ(picture.width, 1280);
  EXPECT_GT(CountPixels(picture, IsColor(0xFFFFFF, 20)), 1000);

  // This reading is dropped so that the next one can stand for the short wait alone, as the limit
  // on frames below expects.
  gallery.Stats();
  ASSERT_TRUE(gallery.Run("wait 0.1"));
  const auto stats = gallery.Stats();
  for (const char* name : {"frames", "cpu_ms_p50", "cpu_ms_p99", "draw_calls", "triangles", "rss_mb"}) {
    EXPECT_GT(stats.at(name), 0) << name;
  }
  EXPECT_LT(stats.at("frames"), 72);
  EXPECT_EQ(gallery.Quit(), 0);
}

TEST(Gallery, AFailedLineTellsItsNumberAndWhatIsShown) {
  const std::pair<const char*, const char*> cases[] = {{"fly", "there is no such command"},
                                                       {"wait soon", "\"soon\" is not a number"},
                                                       {"head 0 1.7 0 0", "a number is missing"},
                                                       {"texts now", "unexpected \"now\""},
                                                       {"screenshot /missing/a.png", "the file cannot be written"},
                                                       {"expect Landed", "no such text is shown"}};
  // A failed line ends the program, so each case needs a new one.
  for (const auto& [line, reason] : cases) {
    Program gallery(kGallery);
    // The comment line counts too, which makes the failing line number 3.
    gallery.Process().Write(fmt::format("# first\nwait 0\n{}", line));
    EXPECT_EQ(gallery.Quit(), 1);
    EXPECT_THAT(gallery.Process().Errors(), HasSubstr(fmt::format("Script line 3 ({}) failed: {}", line, reason)));
    EXPECT_THAT(gallery.Process().Errors(), HasSubstr("shown: Nothing yet"));
  }

  Program gallery(kGallery);
  gallery.Process().Write("click Call sign\ntype \u2708s3cret");
  EXPECT_EQ(gallery.Quit(), 1);
  EXPECT_THAT(gallery.Process().Errors(), HasSubstr("Script line 2 (type ***) failed: The keyboard has no key"));
  EXPECT_THAT(gallery.Process().Errors(), testing::Not(HasSubstr("s3cret")));
}

TEST(Gallery, AnswersToARealMouseAndKeyboardAndFollowsItsWindow) {
  const VirtualDesktop desktop;
  Program gallery(desktop.WindowLaunch(kGallery));
  // A scripted click leaves the control in the middle of the view.
  const std::string clickMiddle = fmt::format("mousemove {} {} click 1", desktop.kWidth / 2 + 1, desktop.kHeight / 2);
  ASSERT_TRUE(gallery.Run("click Airspace\nexpect Airspace on"));
  desktop.Operate("search --name Orvane windowfocus --sync");
  desktop.Operate(clickMiddle);
  ASSERT_TRUE(gallery.Run("expect Airspace off\nclick Call sign"));
  desktop.Operate("type Wasd9");
  // Wasd9 loses its 9 and gains an x, giving Wasdx.
  desktop.Operate("key BackSpace x");
  ASSERT_TRUE(gallery.Run("expect Typed Wasdx"));

  desktop.Operate("search --name Orvane windowsize --sync 900 600");
  ASSERT_TRUE(gallery.Run("head 0 1.7 0 0 5\nwait 0.2"));
  EXPECT_EQ(gallery.Screenshot("gallery_window").width, 900);
  EXPECT_EQ(gallery.Quit(), 0);
}

}  // namespace
}  // namespace Corvendale::Testing
