#include "hud/scene/compass_scene.h"

#include "engine/scene/scene.h"
#include "hud/indicator/elements.h"
#include "hud/instruments/compass.h"
#include "hud/scene/symbols.h"
#include "ui/behaviours/hud_area.h"
#include "ui/scene/stage.h"

namespace Corvendale::Hud {

using namespace Engine;

namespace {

constexpr float kQuarterTurnDeg = 90;
constexpr std::array kCardinals{"N", "E", "S", "W"};

constexpr int kSegmentCount = 8;
constexpr float kSegmentDeg = 360.0F / kSegmentCount;
constexpr float kSegmentGapDeg = 3;
constexpr float kSegmentThickness = 0.005F;
constexpr float kRingDiameter = Ui::Stage::kMapDiameter;
constexpr float kRingThickness = 0.017F;
constexpr float kBadgeDiameter = 0.016F;
constexpr float kRingLift = 0.003F;  // above the map and its markers' feet

constexpr float kDialDiameter = 0.085F;
constexpr float kDialLetterRadius = 0.03F;

constexpr float kFloorRadius = 0.6F;
constexpr float kFloorLift = 0.01F;
constexpr float kFloorLineWidth = 0.015F;
constexpr float kFloorLetterRadius = 0.78F;
constexpr float kFloorLetterSize = 0.24F;
constexpr float kFloorIconSize = 0.3F;
constexpr float kFloorArrowRadius = 0.42F;
constexpr Outline kFloorOutline{0.05F};
// Lying on the floor, it is drawn before whatever stands above it, such as a drone's panel far off beyond it, which it
// would otherwise cover where it lies nearer the eye.
constexpr int kFloorOrder = -10;

// Between a letter and the drones' brackets, as seen, in units of the distance ahead: it hides once they come nearer,
// and comes back once they stand twice as far, so that brackets at its edge do not make it flicker.
constexpr float kLetterClearance = 0.004F;

// Hides each letter of the compass on the floor while a drone's brackets pass over it as seen from the head, as the
// side lines of a drone parked at the compass's middle reach out over its "W" and "E": the drone's marks are what is
// read there, and a letter struck through reads as neither.
class LettersClearOfBrackets : public Component {
 public:
  std::vector<Ref<Text>> letters;

 private:
  void BeforeRender() override {
    lines.clear();
    const Object& head = Head();
    for (const DroneIndicatorBrackets* brackets : DroneIndicatorBrackets::All()) brackets->SeeLines(head, lines);
    for (const Ref<Text>& letter : letters) {
      if (!letter) continue;
      const float margin = letter->IsEnabled() ? kLetterClearance : 2 * kLetterClearance;
      const bool isStruck = !lines.empty() && IsNear(head, *letter, margin);
      if (letter->IsEnabled() == isStruck) letter->SetEnabled(!isStruck);
    }
  }

  // Whether the letter, which stands at the middle of its object, comes within `margin` of a line as seen.
  bool IsNear(const Object& head, const Text& letter, float margin) const {
    const Vec2 half = letter.Measure(0) / 2.0F;
    Ui::SeenRect seen;
    for (const Vec2& corner : {Vec2{-1, -1}, Vec2{-1, 1}, Vec2{1, -1}, Vec2{1, 1}}) {
      const Vec3 point = head.InverseTransformPoint(letter.Owner().TransformPoint(Vec3(corner * half, 0)));
      if (point.z < Ui::kNearestSeenDepth) return false;
      seen = {glm::min(seen.min, Vec2(point) / point.z), glm::max(seen.max, Vec2(point) / point.z)};
    }
    const Ui::SeenRect around{seen.min - margin, seen.max + margin};
    return std::ranges::any_of(lines, [&](const Ui::SeenRect& line) { return line.Intersects(around); });
  }

  std::vector<Ui::SeenRect> lines;  // this frame's, kept to spare an allocation
};

// Flat things on it lie in the parent's xz plane, with their top to its z.
Object& AddLyingFace(Object& parent, std::string name, float lift = 0) {
  Object& face = parent.AddChild(std::move(name), kUp * lift);
  face.SetLocalRotation(Euler(kQuarterTurnDeg, 0, 0));
  return face;
}

// Each letter stands on its own spoke of the face, which `decorate` is given first.
template <class Decorate>
void AddCardinals(Object& face, float radius, float size, const Decorate& decorate) {
  Vec3 direction = kUp;
  for (const char* letter : kCardinals) {
    Object& spoke = face.AddChild(letter, direction * radius);
    const Color color = direction == kUp ? Theme::kAccent : Theme::kText;
    Text& text = AddFigure(spoke, "Letter", {}, {size, color, TextAlign::Center, true});
    text.Set(letter);
    decorate(spoke, text);
    direction = {direction.y, -direction.x, 0};
  }
}

void AddSegment(Object& face, int index) {
  const auto direction = static_cast<AdsbRelativeDirection>(static_cast<int>(AdsbRelativeDirection::North) + index);
  Object& segment = face.AddChild(fmt::format("Segment {}", direction));
  auto& arc = segment.Add<Arc>(kRingDiameter - kRingThickness + kSegmentThickness, kSegmentThickness);
  arc.sweepDeg = kSegmentDeg - kSegmentGapDeg;
  arc.startDeg = static_cast<float>(index) * kSegmentDeg - arc.sweepDeg / 2;
  arc.roundEnds = false;
  segment.Add<CompassRingWarningReceiver>(direction);
}

}  // namespace

void BuildCompassRing(Object& map, float radius) {
  auto& manager = map.Parent()->AddChild("Compass ring").Add<CompassRingManager>();
  manager.ScrollableMap = map.Parent();
  manager.Map = map;

  const float scale = 2 * radius / kRingDiameter;
  Object& face = AddLyingFace(manager.Owner(), "Ring face", kRingLift * scale);
  face.SetLocalScale(scale);
  face.Add<SortingGroup>();
  face.Add<Arc>(kRingDiameter, kRingThickness).color = Theme::kPanel;
  for (int i = 0; i < kSegmentCount; ++i) AddSegment(face, i);
  AddCardinals(face, (kRingDiameter - kRingThickness) / 2, Theme::kCaptionSize,
               [](Object& spoke, Text&) { spoke.Add<Shape>(Vec2(kBadgeDiameter), Theme::kControl, kBadgeDiameter); });
}

void AddSmallCompass(Object& column) {
  Object& row = Widgets::Row(column, {.along = Align::End});
  row.SetName("Small compass");
  Object& dial = Widgets::Box(row, Vec2(kDialDiameter), "Dial");
  dial.Add<SortingGroup>();
  auto& backing = dial.Add<Shape>(Vec2(kDialDiameter), Theme::kPanel, kDialDiameter);
  backing.borderWidth = Theme::kHairline;
  backing.borderColor = Theme::kOutline;
  AddIcon(dial, "Ahead", Icon::Navigation, Theme::kMutedText);

  Object& upright = dial.AddChild("Upright");
  upright.SetLocalRotation(Euler(-kQuarterTurnDeg, 0, 0));
  auto& rotator = upright.AddChild("Rose").Add<SmallCompassRotator>();
  rotator.compass = row;
  AddCardinals(AddLyingFace(rotator.Owner(), "Face"), kDialLetterRadius, Theme::kBodySize, [](Object&, Text&) {});
}

void BuildFloorCompass(Object& floor) {
  floor.Add<SortingGroup>().order = kFloorOrder;
  auto& compass = floor.Add<FloorCompassIndicator>();
  compass.ring = floor.AddChild("Ring", kUp * kFloorLift);
  compass.ring->Add<LineRenderer>(kFloorLineWidth, Theme::kText).SetCircle(kFloorRadius);

  compass.home = AddLyingFace(floor, "Home", kFloorLift);
  AddIcon(*compass.home, "Icon", Icon::Home, Theme::kText, kFloorIconSize).outline = kFloorOutline;
  compass.arrow = AddLyingFace(floor, "Arrow", kFloorLift);
  Image& arrow = AddIcon(*compass.arrow, "Icon", Icon::Navigation, Theme::kAccent, kFloorIconSize);
  arrow.outline = kFloorOutline;
  arrow.Owner().SetLocalPosition(kUp * kFloorArrowRadius);
  compass.text = AddLyingFace(floor, "Letters", kFloorLift);
  auto& clear = compass.text->Add<LettersClearOfBrackets>();
  AddCardinals(*compass.text, kFloorLetterRadius, kFloorLetterSize, [&clear](Object&, Text& letter) {
    letter.outline = kFloorOutline;
    clear.letters.emplace_back(letter);
  });
}

}  // namespace Corvendale::Hud
