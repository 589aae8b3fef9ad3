#include "maps/scene/marker_templates.h"

#include "engine/widgets/widgets.h"
#include "hud/indicator/detachable_panel.h"
#include "hud/indicator/elements.h"
#include "maps/behaviours.h"
#include "maps/markers/line_to_ground.h"
#include "maps/world_markers/world_marker.h"
#include "services/events/drone_events.h"
#include "services/events/status_events.h"
#include "ui/behaviours/hud_area.h"
#include "ui/scene/buttons.h"

namespace Corvendale::Maps {

using namespace Engine;

namespace {

constexpr Color kInk = Theme::kPanel.WithAlpha(1);
constexpr Color kHomeLine = Color::Hex(0x0F9BD0);
constexpr Outline kSymbolOutline{0.07F, kInk};
constexpr int kLineOrder = -6;
constexpr float kLineWidth = 0.0001F;
constexpr float kLinePixels = 2.5F;

// As seen at reading distance.
constexpr float kBadgeSize = 0.019F;
constexpr float kBadgeIconSize = 0.014F;
constexpr float kBadgeBorder = 0.0012F;
constexpr float kHeadingSymbolSize = 0.027F;
// Round, it looks as large as the arrow with less.
constexpr float kNoHeadingSize = 0.017F;
constexpr float kViewConeReach = 0.027F;
constexpr float kViewConeDeg = 70;
constexpr float kViewConeAlpha = 0.5F;
constexpr float kGroundRingRadius = 0.004F;
constexpr float kPinSize = 0.03F;
constexpr float kPinTip = 0.42F;  // of the icon's side, below its middle
constexpr float kTouchRingSize = 0.07F;
// Below the circle that the heading symbol sweeps as it turns, so that it stays clear of the symbol at any heading.
constexpr Vec2 kAltitudeTagOffset{0, -0.028F};
constexpr Vec3 kInfoPlace{0, 0.031F, -0.012F};
constexpr Vec2 kInfoPadding{0.006F, 0.005F};
constexpr float kInfoWidth = 0.108F;
constexpr float kInfoButtonSize = 0.026F;

// In the units of the map's frame, back from the rim.
constexpr float kArrowSize = 0.06F;
constexpr float kArrowInset = 0.014F;
constexpr float kPointerBadgeInset = 0.047F;

constexpr int kWaypointRingCorners = 6;
constexpr float kMastMetres = 3;
constexpr float kMastRingMetres = 0.8F;
constexpr float kMastRingDegPerSecond = 40;

// Shows the drone's height in its text, and "-" from the moment the drone is lost until it reports one again, so that
// no old height passes for the present one.
class AltitudeTag : public Component {
 public:
  static constexpr std::string_view kUnknown = "-";

 private:
  void Start() override {
    listeners.OnEvent<DroneAltitudeEvent>([this](const DroneAltitudeEvent& altitude) {
      if (!std::isfinite(altitude.Value)) return;
      const long metres = std::lround(altitude.Value);
      if (std::exchange(shown, metres) != metres) Owner().Get<Text>()->Set(fmt::format("{} m", metres));
    });
    // Last, so that a link that is already lost clears the height that was replayed.
    listeners.OnEvent<DroneConnectionStateEvent>([this](const DroneConnectionStateEvent& link) {
      if (link.State == ConnectionStates::Connected || !shown) return;
      shown.reset();
      Owner().Get<Text>()->Set(kUnknown);
    });
  }

  std::optional<long> shown;
  Listeners listeners;
};

// Keeps a backing on the text's own object as large as a row with only this text in it would make it, with the
// padding of a tag, after each Set. The text, of no box, stands at the backing's centre, as it would in that row. The
// padding is in metres, or for a text of other units, in as many of its units as a metre is.
class FittedPill : public Component {
 public:
  FittedPill(Text& text, Shape& pill, float units = 1)
      : text(text), pill(pill), padding(kTagPadding * units), changes(text.OnChanged.Subscribe([this] { Fit(); })) {
    Fit();
  }

 private:
  void Fit() {
    const Vec2 measured = text->Measure(0);
    pill->size = {measured.x + 2 * padding.x, std::max(measured.y, text->LineHeight()) + 2 * padding.y};
  }

  Ref<Text> text;
  Ref<Shape> pill;
  Vec2 padding;
  Subscription changes;
};

// Tells an information panel of the touches on this object.
class TouchRelay : public Component {
 public:
  TouchRelay(Interactable& touched, MarkerInfoManager& manager) {
    subscriptions += touched.OnTouchStarted.Subscribe([manager = Ref(manager)](const Pointer&) { manager->OnTouch(); });
    subscriptions += touched.OnTouchEnded.Subscribe([manager = Ref(manager)](const Pointer&) {
      if (manager) manager->OnTouchEnd();
    });
  }

 private:
  Subscriptions subscriptions;
};

Object& AddSized(Object& parent, std::string name, int order) {
  Object& object = parent.AddChild(std::move(name));
  object.Add<ApparentSize>();
  object.Add<SortingGroup>().order = order;
  return object;
}

// Its xy plane is the parent's xz plane.
Object& AddLying(Object& parent, std::string name, const Vec3& place = kZero) {
  Object& object = parent.AddChild(std::move(name), place);
  object.SetLocalRotation(Euler(90, 0, 0));
  return object;
}

Image& AddIcon(Object& object, Icon icon, float size, Color color, const Outline& outline = {}) {
  auto& image = object.Add<Image>(icon, size);
  image.color = color;
  image.outline = outline;
  return image;
}

Shape& AddDisc(Object& object, Color fill) {
  auto& disc = object.Add<Shape>(Vec2(kBadgeSize), fill, kBadgeSize);
  disc.borderWidth = kBadgeBorder;
  disc.borderColor = kInk;
  return disc;
}

Object& AddBacking(Object& container, float cornerRadius) {
  container.Add<Shape>(Vec2(1), Theme::kPanel, cornerRadius);
  return container;
}

void AddSwitcher(MarkerPointerSwitcher& switcher, Object& mesh, const MarkerStyle& style) {
  switcher.markerMesh = mesh;
  switcher.pointerPrefab = RimPointer(style);
}

Template LocationSymbol(MapSurface& map, const MarkerStyle& style, std::function<Object&(Object&)> addMesh) {
  return [map = Ref(map), style, addMesh = std::move(addMesh)](Object& symbol) {
    auto& switcher = symbol.Add<MarkerPointerSwitcher>();
    AddSwitcher(switcher, addMesh(symbol), style);
    switcher.Map = map;
    switcher.isPlaced = true;
  };
}

// Gives back the text under the ground point.
Text& AddLinesToGround(Object& symbol, MapSurface& map, Object& model) {
  auto& lines = symbol.GetOrAdd<LineToGround>();
  lines.map = map;
  lines.drone = model;
  lines.lineRendererVertical = AddMapLine(symbol, "Line to ground", kHomeLine);
  lines.lineRendererHorizontal = AddMapLine(symbol, "Line to home", kHomeLine);
  lines.groundRing = AddSized(symbol, "Ground ring", 0);
  AddMapLine(*lines.groundRing, "Ring", kHomeLine).SetCircle(kGroundRingRadius, 24);
  lines.textParent = symbol.AddChild("Text holder");
  Text& height = AddTag(*lines.textParent, "Height", kAltitudeTagOffset);
  // It hangs under the drone's sign, and like it cannot step aside.
  height.Owner().Parent()->Add<Ui::FixedSign>();
  return height;
}

Button& AddInfoButton(Object& column, std::string name, Icon icon) {
  return Widgets::Sized(Widgets::IconButton(column, std::move(name), icon), kInfoButtonSize, kInfoButtonSize);
}

// The panel's own switch and the marker's removal.
void AddInfoButtons(MarkerInfoManager& manager) {
  Object& column = Widgets::Column(*manager.text->Owner().Parent(), {.spacing = Theme::kTightSpacing});
  Ui::OnPress(AddInfoButton(column, "Close marker info", Icon::Close),
              [manager = Ref(manager)] { manager->ToggleVisibility(); });
  Ui::OnPress(AddInfoButton(column, "Remove marker", Icon::Delete),
              [manager = Ref(manager)] { manager->RemoveMarker(); });
  ShowThroughMap(column);
}

Material HeadMaterial(Color color) { return {.color = color, .depthTest = DepthTest::Always}; }

}  // namespace

void ShowThroughMap(Object& object) {
  for (Renderer* renderer : object.AllInChildren<Renderer>()) renderer->material.depthTest = DepthTest::Always;
}

Object& AddSign(Object& parent, std::string name, int order) {
  Object& sign = parent.AddChild(std::move(name));
  sign.Add<FacingSign>();
  sign.Add<SortingGroup>().order = order;
  return sign;
}

Object& AddBadge(Object& parent, const MarkerStyle& style) {
  Object& badge = AddSign(parent, "Badge", style.order);
  AddDisc(badge, style.color);
  if (style.icon != Icon::None) AddIcon(badge, style.icon, kBadgeIconSize, kInk);
  // As a waypoint's head, it stands where its place is: on a big map that the user turns about, a corner of the HUD
  // that comes before it yields to it, and it yields to the warnings and links there.
  badge.Add<Ui::FixedSign>();
  ShowThroughMap(badge);
  return badge;
}

Object& AddHeadingSymbol(Object& parent, const MarkerStyle& style) {
  Object& symbol = AddSized(parent, "Heading symbol", style.order);
  AddIcon(AddLying(symbol, "Icon"), style.icon, kHeadingSymbolSize, style.color, kSymbolOutline)
      .Owner()
      .Add<Ui::FixedSign>();
  ShowThroughMap(symbol);
  return symbol;
}

Object& AddDroneHeadingSymbol(Object& parent) {
  Object& symbol = AddHeadingSymbol(parent, kDroneStyle);
  Object& unknown = AddLying(symbol, "No heading");
  AddIcon(unknown, Icon::Circle, kNoHeadingSize, kDroneStyle.color, kSymbolOutline).Owner().Add<Ui::FixedSign>();
  ShowThroughMap(unknown);
  auto& sign = symbol.Add<HeadingSign>();
  sign.pointing = *symbol.Find("Icon");
  sign.unknown = unknown;
  sign.pointing->SetActive(false);
  return symbol;
}

Object& AddPilotSymbol(Object& parent) {
  Object& symbol = parent.AddChild("Pilot symbol");
  auto& cone = AddLying(AddSized(symbol, "View", kLineOrder), "Cone").Add<Arc>(2 * kViewConeReach, kViewConeReach);
  cone.color = kHomeLine.WithAlpha(kViewConeAlpha);
  cone.startDeg = -kViewConeDeg / 2;
  cone.sweepDeg = kViewConeDeg;
  cone.roundEnds = false;
  AddBadge(symbol, kPilotStyle);
  ShowThroughMap(symbol);
  return symbol;
}

Object& AddPin(Object& parent) {
  Object& pin = AddSign(parent, "Pin", kWorldMarkerStyle.order);
  Object& head = pin.AddChild("Head", kUp * (kPinSize * kPinTip));
  AddIcon(head, kWorldMarkerStyle.icon, kPinSize, kWorldMarkerStyle.color, kSymbolOutline);
  // As a waypoint's head, it stands where it was placed: a corner of the HUD that comes before it yields to it, and it
  // yields to the warnings and links there.
  head.Add<Ui::FixedSign>();
  head.Add<Ui::KeptClearSign>();
  pin.Add<SphereCollider>(kPinSize / 2).centre = head.LocalPosition();
  ShowThroughMap(pin);
  return pin;
}

Text& AddTag(Object& parent, std::string name, const Vec2& offset) {
  Object& sign = AddSign(parent, std::move(name), kDroneStyle.order);
  Object& pill = AddBacking(Widgets::Row(sign, {.padding = kTagPadding}), Theme::kControlRadius);
  pill.SetLocalPosition({offset, 0});
  Text& text = Widgets::Label(pill, {}, {.size = Theme::kCaptionSize, .align = TextAlign::Center});
  ShowThroughMap(sign);
  return text;
}

Text& AddTagToSign(Object& sign, std::string name, const Vec2& offset) {
  Object& tag = sign.AddChild(std::move(name), {offset, 0});
  Shape& pill = tag.Add<Shape>(Vec2(1), Theme::kPanel, Theme::kControlRadius);
  auto& text = tag.Add<Text>("", Theme::kCaptionSize, Theme::kText);
  text.style.overflow = TextOverflow::Ellipsis;
  tag.Add<FittedPill>(text, pill);
  return text;
}

Shape& AddPillBehind(Text& text) {
  // The text's units to a metre, as its size is to a tag's.
  const float units = text.style.fontSize / Theme::kCaptionSize;
  Shape& pill = text.Owner().Add<Shape>(Vec2(1), Theme::kPanel, Theme::kControlRadius * units);
  pill.order = text.order - 1;
  text.Owner().Add<FittedPill>(text, pill, units);
  return pill;
}

LineRenderer& AddMapLine(Object& parent, std::string name, Color color) {
  auto& line = parent.AddChild(std::move(name)).Add<LineRenderer>(kLineWidth, color);
  line.minPixels = kLinePixels;
  line.order = kLineOrder;
  line.material.depthTest = DepthTest::Always;
  return line;
}

LineRenderer& AddWaypointPole(Object& parent) {
  LineRenderer& pole = AddMapLine(parent, "Pole", kRouteLine.WithAlpha(0.6F));
  pole.minPixels = kLinePixels / 2;
  return pole;
}

Text& AddWaypointNumber(Object& head) {
  auto& number = head.AddChild("Number").Add<Text>("", Theme::kCaptionSize, kInk);
  number.style.bold = true;
  ShowThroughMap(number.Owner());
  return number;
}

InfoParts AddInfoParts(Object& parent, float textWidth) {
  Object& sign = AddSign(parent, "Information", kInformationOrder);
  Object& panel =
      Widgets::Row(sign, {.spacing = Theme::kTightSpacing, .padding = kInfoPadding, .across = Align::Start});
  AddBacking(panel, Theme::kControlRadius).SetLocalPosition(kInfoPlace);
  Widgets::ElementOf(panel).SetPivot({0.5F, 0});
  Text& text = Widgets::Label(panel, {}, {.size = Theme::kCaptionSize, .wrapWidth = textWidth});
  sign.SetActive(false);
  ShowThroughMap(sign);

  Object& ring = AddSign(parent, "Touch", 0).AddChild("Touch indicator");
  ring.Add<Arc>(kTouchRingSize, 2 * kBadgeBorder).color = Theme::kAccent;
  ring.SetActive(false);
  ShowThroughMap(ring);
  return {sign, text, ring};
}

void AddInfoPanel(MarkerInfoManager& manager, Object& touched) {
  const InfoParts parts = AddInfoParts(manager.Owner(), kInfoWidth);
  manager.infoText = parts.panel;
  manager.text = parts.text;
  manager.touchMarker = parts.ring;
  touched.Add<TouchRelay>(touched.GetOrAdd<Interactable>(), manager);
}

Template RimPointer(const MarkerStyle& style) {
  return [style](Object& pointer) {
    pointer.Add<MapLocationMarkerPointer>();
    Object& arrow = AddLying(pointer, "Arrow", kBack * kArrowInset);
    AddIcon(arrow, Icon::ArrowDropUp, kArrowSize * 2, style.color, {kSymbolOutline.widthEm / 2, kInk}).order =
        style.order;
    // A heading symbol on an upright badge would seem to point somewhere.
    const Icon icon = style.icon == kDroneStyle.icon ? Icon::Flight : style.icon;
    AddBadge(pointer, {icon, style.color, style.order}).SetLocalPosition(kBack * kPointerBadgeInset);
    ShowThroughMap(pointer);
  };
}

Template DroneSymbol(MapSurface& map) {
  return LocationSymbol(map, kDroneStyle, [map = Ref(map)](Object& symbol) -> Object& {
    Object& model = AddDroneHeadingSymbol(symbol);
    Text& height = AddLinesToGround(symbol, *map, model);
    height.Set(AltitudeTag::kUnknown);
    height.Owner().Add<AltitudeTag>();
    return model;
  });
}

Template RemoteDroneSymbol(MapSurface& map) {
  return LocationSymbol(map, kRemoteDroneStyle, [map = Ref(map)](Object& symbol) -> Object& {
    Object& badge = AddBadge(symbol, kRemoteDroneStyle);
    AddLinesToGround(symbol, *map, badge).Set("Remote drone");
    return badge;
  });
}

Template HomeSymbol(MapSurface& map) {
  return LocationSymbol(map, kHomeStyle, [](Object& symbol) -> Object& { return AddBadge(symbol, kHomeStyle); });
}

Template PilotSymbol(MapSurface& map) { return LocationSymbol(map, kPilotStyle, AddPilotSymbol); }

void AddWaypointParts(MissionMarker& marker, RoutePlace place) {
  Object& object = marker.Owner();
  marker.lineRenderer = AddMapLine(object, "Line to previous", kRouteLine);
  if (place == RoutePlace::InTheWorld) marker.lineRenderer->Owner().Add<Ui::HudYieldsToLine>();
  marker.PoleScaler = AddLying(object, "Pole holder");
  AddWaypointPole(*marker.PoleScaler).points = {kZero, kForward};

  Object& head = AddSign(object, "Head", kWaypointStyle.order);
  marker.HeadObject = AddDisc(head, kWhite);
  // In the world, as in the EFPV view, a waypoint may come to lie behind a corner of the HUD, which yields to it but
  // for the warnings and links, which it yields to, or behind the button that ends the view, which steps aside.
  head.Add<Ui::FixedSign>();
  head.Add<Ui::KeptClearSign>();
  marker.NumberIndicator = AddWaypointNumber(head);
  marker.startIcon = AddIcon(head.AddChild("Start"), kFirstWaypointStyle.icon, kBadgeIconSize, kInk).Owner();
  marker.endIcon = AddIcon(head.AddChild("End"), kLastWaypointStyle.icon, kBadgeIconSize, kInk).Owner();
  marker.startIcon->SetActive(false);
  marker.endIcon->SetActive(false);
  ShowThroughMap(head);
}

void StyleWaypoints(MissionMarkerController& controller) {
  controller.markerPrefab = [](Object& object) { AddWaypointParts(object.Add<MissionMarker>()); };
  controller.markerNormal = HeadMaterial(kWaypointStyle.color);
  controller.markerStart = HeadMaterial(kFirstWaypointStyle.color);
  controller.markerEnd = HeadMaterial(kLastWaypointStyle.color);
}

void BuildWorldSizeWaypoint(Object& object) {
  auto& marker = object.Add<MissionMarker>();
  AddWaypointParts(marker, RoutePlace::InTheWorld);
  object.Add<MissionMarkerScalerByDistance>().ScalingCurve = Curve::Linear({{0, 1}, {100, 3}, {1000, 18}});
  LineRenderer& ring = AddMapLine(object, "Ring", kWaypointStyle.color);
  ring.SetCircle(1, kWaypointRingCorners);
  ring.Owner().Add<MissionMarkerAnimator>().speedMulti = kMastRingDegPerSecond;
}

void BuildWorldMarker(Object& marker) {
  Object& pin = AddPin(marker);
  auto& switcher = marker.GetOrAdd<WorldMarkerPointerSwitcher>();
  AddSwitcher(switcher, pin, kWorldMarkerStyle);
  switcher.Attach(pin.Add<Grabbable>());
  auto& info = marker.Add<MarkerInfoManager>();
  info.target = MapTarget::SmallMap;
  AddInfoPanel(info, pin);
  AddInfoButtons(info);
}

void BuildWorldSizeMarker(Object& marker) {
  const Vec3 top = kUp * kMastMetres;
  // The rings spin around the mast's foot, as parts of the mast.
  LineRenderer& mast = AddMapLine(marker, "Mast", kWorldMarkerStyle.color);
  mast.points = {kZero, top};
  auto& spinner = marker.Add<SpinningMarker>();
  spinner.rotationSpeed = kMastRingDegPerSecond;
  for (Ref<Object>* ring : {&spinner.ring1, &spinner.ring2, &spinner.ring3}) {
    LineRenderer& circle = AddMapLine(mast.Owner(), "Ring", kWorldMarkerStyle.color);
    circle.SetCircle(kMastRingMetres, 32);
    *ring = circle.Owner();
  }
  spinner.ring3->SetLocalScale(2);

  Object& pin = AddPin(marker);
  auto& info = marker.Add<MarkerInfoManager>();
  info.target = MapTarget::WorldsizeMap;
  AddInfoPanel(info, pin);
  for (Object* part : {&pin, info.infoText.Get(), info.touchMarker->Parent()}) part->SetLocalPosition(top);
  // It stands in the world, where the user's look may bring it under the HUD's corners. The sign faces the head and
  // keeps its size from where it stands at the mast's top, and the panel moves aside within it: were the sign itself
  // moved, it would turn and grow from where it was moved to, and the panel, measured from there, would be sent back
  // and forth.
  Object& panel = *info.text->Owner().Parent();
  Object& clearance = info.infoText->AddChild("Clear of the HUD");
  panel.SetParent(clearance, Keep::Local);
  // It keeps clear of the drones' panels as they keep clear of one another.
  auto& keepsClear = clearance.Add<Hud::DetachablePanelHudClearance>();
  keepsClear.wings = {panel};
  keepsClear.keepsApart = true;
  // Pushed down by the HUD, it goes beside its own pin rather than over it; nor does it cover a drone's sign or a
  // waypoint in the world.
  keepsClear.keptClear = {*pin.Find("Head")};
  keepsClear.keepsClearOfSigns = true;
  keepsClear.keepsClearOfDrones = true;
  keepsClear.asked = true;
  // Sent far aside, as beside a drone's panel that holds the place by its pin, it is tied to the pin by a thin line.
  keepsClear.leader = Hud::RimmedLine::Create(*info.infoText, "Leader", kWorldMarkerStyle.color);
  keepsClear.leader->Owner().SetActive(false);
  panel.Add<Ui::GivesWayToBelt>();
}

}  // namespace Corvendale::Maps
