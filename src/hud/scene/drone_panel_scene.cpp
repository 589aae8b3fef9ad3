// The drone's panel has two wings, which leave the drone itself free: how it flies on the left, and what it sees and
// carries on the right. Within a wing, sizes are the theme's.
#include "engine/animation/fade.h"
#include "hud/indicator/detachable_panel.h"
#include "hud/indicator/elements.h"
#include "hud/instruments/camera_indicators.h"
#include "hud/instruments/compass.h"
#include "hud/instruments/gauges.h"
#include "hud/instruments/telemetry_texts.h"
#include "hud/scene/indicator_scene.h"
#include "hud/scene/symbols.h"
#include "ui/behaviours/animations.h"
#include "ui/behaviours/snappable_look_rotator.h"
#include "video/display/placement.h"
#include "video/scene/video_scene.h"

namespace Corvendale::Hud {

using namespace Engine;

namespace {

// The reciprocal undoes the reading distance and the panel's own scale factor, so that the sizes
// below can be the theme's. A wing's holder has it in both phases.
constexpr float kWingScale = 1 / (Theme::kReadingDistance * DroneIndicatorDetachablePanel::kPanelScaleFactor);
constexpr float kBracketClearance = 0.024F;

constexpr float kSnapDeg = 22;
// Ten degrees wider than the snapping angle, so that a panel at, say, 27 degrees keeps the state
// it is in instead of flipping back and forth.
constexpr float kUnsnapDeg = 32;
constexpr float kSnapSeconds = 0.5F;
constexpr float kFollowSeconds = 0.25F;
constexpr Ui::DirectionDeadzone kDeadzone{-14, 14, -10, 10};

// The left wing, from its middle.
constexpr Vec2 kFlightWing{0.176F, 0.208F};
constexpr float kCaptionsY = 0.085F;
// With a height of 0.12 the gauges reach from -0.054 to 0.066, between the captions at 0.085 and
// the heading at -0.081; the wing itself ends at 0.104 either way.
constexpr float kGaugesY = 0.006F;
constexpr float kGaugeHeight = 0.12F;
constexpr float kBatteryBarX = -0.024F;
constexpr float kBatteryBarWidth = 0.007F;
constexpr float kUnmetNeedDimming = 0.75F;
constexpr float kHomeMarkDiameter = 0.014F;
constexpr float kLadderX = 0.071F;
constexpr float kLadderWidth = 0.016F;
// Five metres over a height of 0.12 make 0.024 for each metre. The pointer's place is worked out
// from the same two numbers, so it follows when either changes.
constexpr float kLadderRangeMetres = 5;
constexpr float kPointerX = 0.059F;
constexpr float kHeightX = 0.051F;
constexpr float kSensedHeightY = -0.008F;
constexpr Vec3 kSensedIconPlace{0.001F, kSensedHeightY, 0};
constexpr float kHeadingY = -0.081F;
constexpr float kHeadingDialX = 0.066F;
constexpr float kHeadingDialDiameter = 0.026F;
constexpr float kHeadingTextX = 0.047F;
constexpr float kFrameThickness = 0.002F;
// Lies 0.022 below the wing's bottom edge at -0.104, so the text has no panel behind it and relies
// on its outline.
constexpr Vec2 kLatLongPlace{0, -0.126F};
constexpr Outline kLatLongOutline{0.08F, kBlack};

// The right wing.
constexpr float kVideoHeight = 0.12F;
constexpr float kCameraIconSize = 0.018F;
constexpr float kSizeButtonSide = 0.024F;
constexpr float kFlashAlpha = 0.8F;
constexpr float kCardCautionShare = 0.25F;
constexpr float kCardLowShare = 0.1F;

// Keeps the layout's room for the video, and the flash over it, as large as the user and the stream make the picture.
class VideoRoom : public Component {
 public:
  VideoRoom(Image& video, Shape& flash) : video(video), flash(flash) {}

 private:
  void LateUpdate() override {
    // The picture's size, its own scale and the scale of the screen that holds it, multiplied,
    // give the size in the room's units: a picture of 16/9 by 1 at a scale of 1.5 takes 0.32 by
    // 0.18. Only the x scale is read, so the scale must be uniform.
    const Vec2 size = video->size * video->Owner().LocalScale().x * kVideoHeight;
    // The flash's size doubles as the memory of the last one, so the layout is touched only when
    // it changes. Nothing else may set it, or the room would miss a change.
    if (std::exchange(flash->size, size) != size) Widgets::ElementOf(Owner()).SetFixedSize(size);
  }

  Ref<Image> video;
  Ref<Shape> flash;
};

// Fades the renderer on its object out from full brightness.
class Afterglow : public Component {
 public:
  void Restart() {
    Renderer& glow = *Owner().Get<Renderer>();
    // Set before the fade, so that a flash during an earlier one's fade starts bright again.
    glow.color.a = kFlashAlpha;
    fade = Fade(glow, 0, {.seconds = CameraFlashUiIndicator::kFlashSeconds, .ease = Ease::OutQuart});
  }

 private:
  Tween fade;
};

void AddCaption(Object& wing, std::string_view caption, const Vec2& place, TextAlign align) {
  AddFigure(wing, "Caption", place, {Theme::kCaptionSize, Theme::kMutedText, align}).Set(caption);
}

// Without a texture it is a plain bar, rounded by half its width. Every layer gets the same size
// and place, so they stack exactly and differ by how much of each is filled.
Image& AddBarFill(Object& bar, std::string name, Color color) {
  auto& fill = bar.AddChild(std::move(name)).Add<Image>(TexturePtr(), Vec2(kBatteryBarWidth, kGaugeHeight));
  fill.color = color;
  fill.cornerRadius = kBatteryBarWidth / 2;
  fill.fillFrom = FillFrom::Bottom;
  return fill;
}

void AddBatteryBar(Object& wing) {
  Object& object = wing.AddChild("Battery bar", {kBatteryBarX, kGaugesY, 0});
  auto& bar = object.Add<BatteryIndicatorBar>();
  AddBarFill(object, "Track", Theme::kTrack);
  bar.barFillMaskingImage = AddBarFill(object, "Charge", Theme::kGood);
  bar.percentageToGoHomeImage = AddBarFill(object, "To go home", Theme::kCaution);
  bar.percentageToLandImage = AddBarFill(object, "To land", Theme::kWarning);
  // Added after the others and filled from the top, as the charge is from the bottom. With an
  // alpha of 0.75 it lets a quarter of the layers under it show, so a mark for going home or
  // landing that lies in the empty part stays faintly readable.
  bar.emptyImage = AddBarFill(object, "Empty", Theme::kTrack.WithAlpha(kUnmetNeedDimming));
  bar.emptyImage->fillFrom = FillFrom::Top;
  bar.goHomeCircleTransform = object.AddChild("Go-home circle");
  bar.goHomeCircleTransform->Add<Shape>(Vec2(kHomeMarkDiameter), Theme::kCaution, kHomeMarkDiameter);
  AddIcon(*bar.goHomeCircleTransform, "Icon", Icon::Home, Theme::kTextOnAccent, Theme::kCaptionSize);
  bar.remainingFlightTimeText = AddFigure(object, "Flight time", {-kHomeMarkDiameter / 2 - Theme::kTightSpacing, 0},
                                          {Theme::kCaptionSize, Theme::kText, TextAlign::Right, true});
  AddCaption(wing, "BATTERY", {-kFlightWing.x / 2 + kDisplayPadding, kCaptionsY}, TextAlign::Left);
}

void AddHeights(Object& wing) {
  // The ladder's marks lie above its middle; so does the pointer.
  const float pointerY = kGaugesY + kGaugeHeight * AltitudeLadder::kMarkOffsetMetres / kLadderRangeMetres;
  auto& ladder = wing.AddChild("Altitude ladder", {kLadderX, kGaugesY, 0}).Add<AltitudeLadder>();
  ladder.ladderRenderer = ladder.Owner().Add<Image>(TexturePtr(), Vec2(kLadderWidth, kGaugeHeight));
  ladder.LadderRange = kLadderRangeMetres;
  ladder.pointer = AddIcon(wing, "Pointer", Icon::PlayArrow, Theme::kText, Theme::kBodySize).Owner();
  ladder.pointer->SetLocalPosition({kPointerX, pointerY, 0});

  auto& heights = wing.Add<HeightTextsUpdater>();
  heights.heightTextField =
      AddFigure(wing, "Height", {kHeightX, pointerY}, {Theme::kTitleSize, Theme::kText, TextAlign::Right, true});
  heights.sensoredHeightTextField = AddFigure(wing, "Sensed height", {kHeightX, kSensedHeightY},
                                              {Theme::kBodySize, Theme::kAccent, TextAlign::Right});
  heights.SensoredHeightIcon =
      AddIcon(wing, "Sensed height icon", Icon::VerticalAlignBottom, Theme::kAccent, Theme::kBodySize).Owner();
  heights.SensoredHeightIcon->SetLocalPosition(kSensedIconPlace);
  AddCaption(wing, "HEIGHT m", {kFlightWing.x / 2 - kDisplayPadding, kCaptionsY}, TextAlign::Right);
}

DroneHeadingUpdater& AddHeading(Object& wing) {
  auto& heading = wing.AddChild("Drone heading").Add<DroneHeadingUpdater>();
  heading.textUpdater = wing.Add<CompassHeadingTextUpdater>();
  heading.textUpdater->HeadingText = AddFigure(wing, "Heading", {kHeadingTextX, kHeadingY},
                                               {Theme::kHeadingSize, Theme::kText, TextAlign::Right, true});
  Object& dial = wing.AddChild("Heading dial", {kHeadingDialX, kHeadingY, 0});
  dial.Add<Shape>(Vec2(kHeadingDialDiameter), Theme::kControl, kHeadingDialDiameter);
  Object& arrow = AddIcon(dial, "Heading arrow", Icon::Navigation, Theme::kAccent).Owner();
  arrow.Add<HeadingDial>().shown = heading.Owner();
  heading.pointer = arrow;
  AddCaption(wing, "HEADING", {-kFlightWing.x / 2 + kDisplayPadding, kHeadingY}, TextAlign::Left);
  return heading;
}

void AddLatLong(Object& wing) {
  Text& text = AddFigure(wing, "Latitude and longitude", kLatLongPlace,
                         {Theme::kBodySize, Theme::kText, TextAlign::Center, true});
  text.outline = kLatLongOutline;
  text.SetEnabled(false);
  wing.Add<DroneLatLongDisplay>().displayTextField = text;
}

Object& AddFrameBracket(Object& wing, std::string name, const Vec2& side) {
  // For a side along one axis this is the other axis: kLeft gives (0, 1), so the bracket stands at
  // x = -0.088, is 0.002 wide, and is as high as the wing less its two rounded corners, plus the
  // thickness.
  const Vec2 along = 1.0F - glm::abs(side);
  Object& bracket = wing.AddChild(std::move(name), {side * kFlightWing / 2.0F, 0});
  bracket.Add<Shape>(along * (kFlightWing - 2 * Theme::kPanelRadius) + kFrameThickness, Theme::kAccent,
                     kFrameThickness);
  bracket.SetActive(false);
  return bracket;
}

Object& BuildFlightWing(Object& holder, DroneIndicatorDetachablePanel& panel) {
  Object& wing = Widgets::Sized(AddDisplayPanel(holder, "Flight wing"), kFlightWing.x, kFlightWing.y);
  wing.SetLocalPosition(kLeft * kBracketClearance);
  // The position is that of the middle of the right edge, so the wing's inner edge stays put
  // beside the holder and the wing extends to the left.
  Widgets::ElementOf(wing).SetPivot({1, 0.5F});
  AddBatteryBar(wing);
  AddHeights(wing);
  panel.headingUpdater = AddHeading(wing);
  AddLatLong(wing);
  panel.bracketLeft = AddFrameBracket(wing, "Frame left", kLeft);
  panel.bracketRight = AddFrameBracket(wing, "Frame right", kRight);
  panel.bracketTop = AddFrameBracket(wing, "Frame top", kUp);
  panel.bracketBottom = AddFrameBracket(wing, "Frame bottom", kDown);
  return wing;
}

void AddCameraMode(Object& header) {
  Object& row = Widgets::Row(header, {.spacing = Theme::kTightSpacing, .across = Align::Center});
  const auto add = [&row](Icon icon, Color color = Theme::kText) -> Object& {
    return Widgets::Symbol(row, icon, color, kCameraIconSize).Owner();
  };
  auto& camera = row.Add<CameraModeUiIndicator>();
  camera.canvasGroup = row.Add<AlphaGroup>();
  camera.photoModeIndicator = add(Icon::PhotoCamera);
  camera.videoModeIndicator = add(Icon::Videocam);
  camera.unknownModeIndicator = add(Icon::NoPhotography);
  camera.videoPausedIndicator = add(Icon::Pause, Theme::kMutedText);
  camera.videoRecordingIndicator = add(Icon::FiberManualRecord, Theme::kWarning);
  camera.videoRunningTimeText = Widgets::Label(row, {}, {.size = Theme::kCaptionSize, .bold = true});
  // Digits of one width keep the row from shifting as the seconds run.
  camera.videoRunningTimeText->style.tabularDigits = true;
}

void AddSizeButtons(Object& header) {
  Object& row = Widgets::Row(header, {.spacing = Theme::kTightSpacing, .along = Align::End});
  Video::AddVideoSizeButtons(row);
  // The buttons must be in the row by now, since the loop sizes whatever children it finds.
  for (Object& button : row.Children()) Widgets::Sized(button, kSizeButtonSide, kSizeButtonSide);
}

void AddVideo(Object& wing) {
  Object& room = Widgets::Box(Widgets::Row(wing, {.along = Align::Center}), Vec2(kVideoHeight), "Video");
  Object& screen = room.AddChild("Screen");
  screen.SetLocalScale(kVideoHeight);
  Image& video = Video::AddDroneVideo(screen);

  Object& flash = room.AddChild("Flash");
  // Off before the relay and the indicator are added. Each later activation goes through the relay
  // and restarts the afterglow.
  flash.SetActive(false);
  room.Add<VideoRoom>(video, flash.Add<Shape>(Vec2(0), kWhite, Theme::kTightSpacing));
  flash.Add<EnableEventRelay>().onEnable = [glow = Ref(flash.Add<Afterglow>())] { glow->Restart(); };
  room.Add<CameraFlashUiIndicator>().flashObject = flash;
}

void AddSatellites(Object& row) {
  const Cell cell = AddCell(row, "GPS");
  auto& gps = cell.symbol.Add<GPSIndicatorManager>();
  ShowFigureOnGaze(cell, gps);
  // Lies beneath the three coloured levels, so that the bars which a weaker level leaves out still
  // show, in the card's colour.
  AddIcon(cell.symbol, "Empty bars", Icon::SignalCellularAlt, Theme::kCard);
  gps.unknownLevelSprite = AddIcon(cell.symbol, "Unknown", Icon::SignalCellularAlt, Theme::kText);
  gps.LevelFull = AddIcon(cell.symbol, "Full", Icon::SignalCellularAlt, Theme::kGood).Owner();
  gps.LevelMedium = AddIcon(cell.symbol, "Medium", Icon::SignalCellularAlt2Bar, Theme::kCaution).Owner();
  gps.LevelLow = AddIcon(cell.symbol, "Low", Icon::SignalCellularAlt1Bar, Theme::kWarning).Owner();
  // It stands in a cell of its own, yet the manager in the GPS cell drives it.
  gps.rtkIconSprite = AddIcon(AddCell(row, "RTK").symbol, "RTK icon", Icon::GpsFixed, Theme::kText);
  gps.rtkIconEnabledColor = Theme::kGood;
}

void AddHome(Object& row) {
  Object& symbol = AddCell(row, "Home").symbol;
  auto& home = symbol.Add<HomeLocationIndicator>();
  home.IndicatorWhenDefined = AddIcon(symbol, "Home set", Icon::Home, Theme::kGood).Owner();
  home.IndicatorNotDefined = AddIcon(symbol, "Home not set", Icon::WrongLocation, Theme::kCaution).Owner();
}

void AddMemoryCard(Object& row) {
  const Cell cell = AddCell(row, "SD");
  auto& card = cell.symbol.Add<MemoryCardUiIndicator>();
  ShowFigureOnGaze(cell, card);
  card.canvasGroup = cell.symbol.Add<AlphaGroup>();
  AddIcon(cell.symbol, "Card", Icon::SdCard, Theme::kMutedText);
  card.fillImage = AddIcon(cell.symbol, "Free", Icon::SdCard, Theme::kText);
  card.fillImage->fillFrom = FillFrom::Bottom;
  card.indGreen = Theme::kGood;
  card.indYellow = Theme::kCaution;
  card.indRed = Theme::kWarning;
  // The lower limit must stay below the upper one: with 0.25 and 0.1, a fifth of the card free is
  // yellow and a twentieth red.
  card.greenYellowSplitPoint = kCardCautionShare;
  card.yellowRedSplitPoint = kCardLowShare;
}

Object& BuildPayloadWing(Object& holder) {
  Object& wing = AddDisplayPanel(holder, "Payload wing");
  wing.SetLocalPosition(kRight * kBracketClearance);
  // Mirrors the flight wing: the inner edge is fixed, so a larger video widens the wing away from
  // the drone.
  Widgets::ElementOf(wing).SetPivot({0, 0.5F});
  Object& header = Widgets::Row(wing);
  AddCameraMode(header);
  AddSizeButtons(header);
  AddVideo(wing);
  Object& row = Widgets::Row(wing, {.spacing = 0, .along = Align::Center});
  AddSatellites(row);
  AddHome(row);
  AddMemoryCard(row);
  AddBatteryCell(row, BatteryLevelTarget::RC, "RC");
  AddBatteryCell(row, BatteryLevelTarget::Drone, "UAV");
  return wing;
}

// Snapped, a wing stands beside its bracket; detached, it closes up to the other one at `centre`.
Object& AddWingHolder(Object& centre, const Vec3& side) {
  // A sibling of the centre and not its child, so that whatever offsets the centre does not move
  // the anchor.
  auto& anchor = centre.Parent()->AddChild("Bracket anchor").Add<DetachablePanelBracketAnchor>(side);
  auto& mover = centre.AddChild("Wing holder").Add<Ui::TransformPhaseConfigurator>();
  // Inside its holder a wing stands 0.024 off. Moving the holder back by all but the tight spacing
  // leaves just that spacing between the wing and the centre: if it were 0.004, the left holder
  // would go 0.02 to the right. The scale turns the wing's units into the centre's.
  const Vec3 closedUp = side * (Theme::kTightSpacing - kBracketClearance) * kWingScale;
  mover.phaseZero = {.position = closedUp, .scale = Vec3(kWingScale), .parent = centre};
  mover.phaseOne = {.scale = Vec3(kWingScale), .parent = anchor.Owner()};
  mover.configurePosition = mover.configureScale = mover.switchParent = true;

  auto& events = anchor.Owner().Add<DetachablePanelEventReceiver>().sceneEvents;
  // The receiver that keeps this callback is on the anchor's own object, hence the plain
  // reference; the mover is on another, which the next callback holds by a Ref.
  events.BracketAnchorScaleEvent.emplace_back([&anchor](float scale) { anchor.SetBracketAnchorScale(scale); });
  events.EasedSnapPhaseEvent.emplace_back([mover = Ref(mover)](float phase) { mover->UpdateFromPhase(phase); });
  return mover.Owner();
}

// Held at the drone until the user lets it detach.
Ui::SnappableLookRotator& AddRotator(Object& root) {
  auto& rotator = root.Add<Ui::SnappableLookRotator>();
  rotator.autoUpdate = false;
  rotator.positionAtTrackedTransform = true;
  rotator.rotationSmoothTime = kFollowSeconds;
  rotator.useDirectionDeadzone = true;
  rotator.deadzone = kDeadzone;
  rotator.useDirectionSnapping = true;
  rotator.angularSnapThreshold = kSnapDeg;
  rotator.angularUnsnapThreshold = kUnsnapDeg;
  rotator.SetForcedSnapState(Ui::SnappableLookRotator::ForcedSnapState::ForceSnapped);
  rotator.snapTime = rotator.unsnapTime = kSnapSeconds;
  rotator.snapUnsnapEaseType = Ease::InOutCubic;
  return rotator;
}

// Most drones' panels are out of view at any time: one test for each wing passes over all that it holds, which its
// face frames.
Object& PassedOverOutOfView(Object& wing) {
  // The wing must already have both its sorting group and its face. What lies beyond the face is
  // passed over together with it, such as the latitude and longitude below the flight wing.
  wing.Get<SortingGroup>()->frame = *wing.Get<Shape>();
  return wing;
}

}  // namespace

void BuildDronePanel(Object& root) {
  // Comes first, since building the flight wing fills in its brackets and heading. Beneath it the
  // content, the clearance, the detached centre and the wing holders are nested objects, so that
  // the distance, the moving aside, the offset and the snapping each have a transform of their
  // own.
  auto& panel = root.Add<DroneIndicatorDetachablePanel>();
  panel.rotator = AddRotator(root);
  panel.distanceAndScalingTransform = root.AddChild("Content");
  auto& clearance = panel.distanceAndScalingTransform->AddChild("Clear of the HUD").Add<DetachablePanelHudClearance>();
  clearance.keepsApart = true;
  clearance.keepsClearOfDrones = true;
  panel.clearance = clearance;
  // Where the panel has moved aside for another, a thin line leads from it to its drone's brackets.
  clearance.leader = RimmedLine::Create(*panel.distanceAndScalingTransform, "Leader", Theme::kText);
  // It hangs from the content and not from the clearance object, so it does not move along when
  // the panel is pushed aside.
  clearance.leader->Owner().SetActive(false);
  Object& centre = clearance.Owner().AddChild("Detached centre");
  centre.Add<Video::DetachablePanelCenterOffset>();
  clearance.wings = {PassedOverOutOfView(BuildFlightWing(AddWingHolder(centre, kLeft), panel)),
                     PassedOverOutOfView(BuildPayloadWing(AddWingHolder(centre, kRight)))};
  // A glance down at the belt brings it before the wings, which stay by their drone.
  for (const Ref<Object>& wing : clearance.wings) wing->Add<Ui::GivesWayToBelt>();
}

}  // namespace Corvendale::Hud
