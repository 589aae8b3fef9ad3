/*
 * Draws two gauges from the drone's reports: a scale that scrolls with the altitude and a bar of
 * the battery's charge. Both subscribe in Start through DroneFeed, keep what they hear in members
 * and fall back to an unknown or empty state once the link is lost. The ladder's picture is drawn
 * once, and LateUpdate then moves the window of texture coordinates over it. The bar redraws its
 * parts together whenever a reported value changes.
 */
#include "hud/instruments/gauges.h"

#include <cmath>

#include "core/records/telemetry_values.h"
#include "core/tools/number_format.h"
#include "engine/scene/scene.h"
#include "hud/indicator/drone_feed.h"
#include "services/events/drone_events.h"
#include "services/events/status_events.h"

namespace Corvendale::Hud {

using namespace Engine;

namespace {

constexpr float kLadderSmoothSeconds = 0.25F;
constexpr int kTextureWidth = 16;
constexpr int kTextureHeight = 512;
constexpr int kMetresPerTexture = 10;
constexpr Color kMarkColor{1, 0.57647F, 0};

// In pixels, with the outline.
struct Mark {
  int width;
  int height;
};
constexpr Mark kTensMark{16, 12};
constexpr Mark kFivesMark{10, 12};
constexpr Mark kOnesMark{6, 7};

constexpr float kPercent = 100;

void DrawMark(Texture& texture, const Mark& mark, int metre) {
  // For metre 5 the middle lies at 5.5 / 10 of the height, row 281.6, so a mark 12 pixels high
  // fills rows 276 to 287. The offset also keeps metre 0 whole: centred on row 0, its mark would
  // reach below the picture.
  const float middle = (static_cast<float>(metre) + AltitudeLadder::kMarkOffsetMetres) / kMetresPerTexture;
  const auto bottom = static_cast<int>(std::lrint(middle * kTextureHeight - static_cast<float>(mark.height) / 2));
  for (int y = 0; y < mark.height; ++y) {
    for (int x = 0; x < mark.width; ++x) {
      const bool isOutline = x == 0 || y == 0 || x == mark.width - 1 || y == mark.height - 1;
      texture.At(kTextureWidth - mark.width + x, bottom + y) = Pixel::From(isOutline ? kBlack : kMarkColor);
    }
  }
}

// Filtered, since it is shown far smaller than it is and thin marks would flicker as they scroll.
TexturePtr CreateLadderTexture() {
  const TextureSettings settings{.filter = TextureFilter::Mipmapped, .wrapV = TextureWrap::Repeat};
  auto texture = std::make_shared<Texture>(kTextureWidth, kTextureHeight, settings);
  for (int metre = 0; metre < kMetresPerTexture; ++metre) {
    DrawMark(*texture, metre == 0 ? kTensMark : metre == kMetresPerTexture / 2 ? kFivesMark : kOnesMark, metre);
  }
  texture->Apply();
  return texture;
}

// Hours appear only when there are some: 600 gives 10:00 and 3725 gives 1:02:05. The remainder
// drops whole days, and anything below one second counts as not known.
std::string FlightTimeText(int seconds) {
  if (seconds < 1) return "--:--";
  const std::chrono::hh_mm_ss time(std::chrono::seconds(seconds) % std::chrono::days(1));
  return FormatNumbers(R"({0:##\:;;''}{1:00}:{2:00})",
                       {time.hours().count(), time.minutes().count(), time.seconds().count()});
}

}  // namespace

void AltitudeLadder::Start() {
  ladderRenderer->material.texture = CreateLadderTexture();
  Show(false);
  DroneFeed(*this, listeners).OnAltitude([this](const DroneAltitudeEvent& altitude) {
    if (!altitude.HasValue || !std::isfinite(altitude.Value)) return Show(false);
    droneAltitude = altitude.Value;
    // The first height after none stands at the pointer at once, rather than the scale sweeping there from an old one.
    if (!isKnown) {
      smoothedAltitude = droneAltitude;
      smoothVelocity = 0;
    }
    Show(true);
  });
  // Last, so that a link that is already lost clears the height that was replayed.
  listeners.OnEvent<DroneConnectionStateEvent>([this](const DroneConnectionStateEvent& link) {
    if (link.State != ConnectionStates::Connected) Show(false);
  });
}

// Clearing `isKnown` here is what makes the next height stand at the pointer without a sweep.
void AltitudeLadder::Show(bool known) {
  isKnown = known;
  ladderRenderer->SetEnabled(known);
  if (pointer) pointer->SetActive(known);
}

void AltitudeLadder::LateUpdate() {
  smoothedAltitude = SmoothDamp(smoothedAltitude, droneAltitude, smoothVelocity, kLadderSmoothSeconds, Time::Delta());
  // At 20 m with a range of 15 the window runs from 1.25 to 2.75. Coordinates beyond 1 rely on the
  // vertical Repeat wrap, without which the marks would not recur every ten metres.
  ladderRenderer->uvMin.y = (smoothedAltitude - LadderRange / 2) / kMetresPerTexture;
  ladderRenderer->uvMax.y = (smoothedAltitude + LadderRange / 2) / kMetresPerTexture;
}

// `value` must be a field of `state`, since the callback keeps the reference beyond this call.
// Resetting `state` by assignment, as Start does, leaves that reference valid.
template <class Record>
void BatteryIndicatorBar::Follow(decltype(Record::Value)& value) {
  DroneFeed(*this, listeners).On<Record>([this, &value](const Record& record) {
    if (std::exchange(value, record.Value) != record.Value) Refresh();
  });
}

void BatteryIndicatorBar::Start() {
  Refresh();
  Follow<VehicleBatteryLevel>(state.batteryLevel);
  Follow<BatteryNeededToGoHomePercentage>(state.percentToGoHome);
  Follow<BatteryNeededToLandFromCurrentHeightPercentage>(state.percentToLand);
  Follow<RemainingFlightTimeSeconds>(state.remainingSeconds);
  Follow<IsGoingHome>(state.isGoingHome);
  // Last, so that a link that is already lost clears the values that were replayed.
  listeners.OnEvent<DroneConnectionStateEvent>([this](const DroneConnectionStateEvent& link) {
    if (link.State == ConnectionStates::Connected) return;
    state = {};
    Refresh();
  });
}

void BatteryIndicatorBar::Refresh() const {
  barFillMaskingImage->fillAmount = Clamp01(state.batteryLevel);
  emptyImage->fillAmount = 1 - barFillMaskingImage->fillAmount;
  percentageToGoHomeImage->fillAmount = Clamp01(static_cast<float>(state.percentToGoHome) / kPercent);
  percentageToLandImage->fillAmount = Clamp01(static_cast<float>(state.percentToLand) / kPercent);
  // The circle is hidden below 1 percent and during the flight home, but the fill it belongs to
  // stays.
  goHomeCircleTransform->SetActive(state.percentToGoHome >= 1 && !state.isGoingHome);
  PlaceAt(*goHomeCircleTransform, percentageToGoHomeImage->fillAmount);
  remainingFlightTimeText->Set(FlightTimeText(state.remainingSeconds));
  PlaceAt(remainingFlightTimeText->Owner(), barFillMaskingImage->fillAmount);
}

// Changes only the rider's height. On a bar from -50 to 50, a level of 0.3 puts it at -20. Callers
// pass a clamped fill, so the rider stays within the bar.
void BatteryIndicatorBar::PlaceAt(Object& rider, float level) const {
  const Bounds bar = barFillMaskingImage->LocalBounds();
  rider.SetLocalPosition(WithY(rider.LocalPosition(), Lerp(bar.min.y, bar.max.y, level)));
}

}  // namespace Corvendale::Hud
