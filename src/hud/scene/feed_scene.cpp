/*
 * Builds the message feed in two halves: manager components on an object of their own, and a text
 * overlay in a panel under the HUD's feed area. The managers get their audio cues first, then the
 * panel is built, and last the component that joins feed manager, area and panel, since it needs
 * all three.
 */
#include "hud/scene/feed_scene.h"

#include "audio/cues.h"
#include "hud/feed/feed_controls.h"
#include "hud/feed/feed_manager.h"
#include "hud/scene/symbols.h"
#include "ui/behaviours/hud_area.h"

namespace Corvendale::Hud {

using namespace Engine;

namespace {

// Low enough to clear the drone's panel while the drone is in the middle of the view.
constexpr Vec2 kLargestFeedText{0.36F, 0.15F};
// The feed's own tags draw an entry's lines closer together, and entries further apart.
constexpr float kFeedLineSpacing = 1.15F;

void BuildOverlay(Object& panel) {
  Text& text = Widgets::Paragraph(panel, {}, kLargestFeedText.x);
  text.Owner().SetName("Feed text");
  text.style.lineSpacing = kFeedLineSpacing;
  text.style.hangingIndent = true;
  text.style.verticalAlign = VerticalAlign::Top;
  text.SetSprites(FeedSprites());
  auto& overlay = text.Owner().Add<FeedOverlay>();
  overlay.largestSize = kLargestFeedText;
  // The whole panel is handed over, not just the text, so no empty frame is left when there are no
  // entries.
  overlay.hiddenWhenEmpty = panel;
}

}  // namespace

void BuildFeed(const Ui::Stage& stage) {
  Object& managers = stage.managers.AddChild("Message feed");
  auto& feed = managers.Add<DiagnosticsFeedManager>();
  feed.infoMessageAudioEvent = Audio::Cues::kInfoMessage;
  feed.warningMessageAudioEvent = Audio::Cues::kWarningMessage;
  feed.errorMessageAudioEvent = Audio::Cues::kErrorMessage;
  feed.audioEvtAssociatedObjNotMiniPanel = stage.hudFeed;
  feed.audioEvtAssociatedObjObjMiniPanel = stage.hud;
  managers.Add<DiagnosticsFilterManager>();

  Object& panel = AddDisplayPanel(stage.hudFeed, "Feed panel");
  BuildOverlay(panel);
  auto& warnings = managers.Add<FeedWarningsInSight>();
  warnings.source = feed;
  // The feed area must already carry a HudArea when this runs, because the lookup is dereferenced
  // unchecked.
  warnings.column = *stage.hudFeed.Get<Ui::HudArea>();
  warnings.feed = panel;
}

std::vector<TextSprite> FeedSprites() {
  // AddWarningIcons indexes this list with the enum's numeric value and dereferences the colour,
  // so keep the order in step with FeedSprite and give each entry a colour.
  return {{Icon::Error, Theme::kWarning},
          {Icon::Info, Theme::kAccent},
          {Icon::Flight, Theme::kText},
          {Icon::Warning, Theme::kCaution}};
}

}  // namespace Corvendale::Hud
