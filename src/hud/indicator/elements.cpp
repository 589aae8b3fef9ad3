#include "hud/indicator/elements.h"

#include "hud/indicator/drone_feed.h"
#include "services/events/demo_events.h"
#include "ui/behaviours/hud_area.h"

namespace Corvendale::Hud {

using namespace Engine;

namespace {

constexpr Color kRimColor{0, 0, 0, 0.65F};
constexpr float kRimWidthFactor = 1.7F;
constexpr float kCorePixels = 2;
constexpr float kRimPixels = 4;

constexpr float kBracketScaleFactor = 0.24F;
constexpr float kBracketCoverageDeg = 75.6F;
constexpr int kPositionsPerBracket = 20;
constexpr std::size_t kArcs = 2;
// The weight of the lines follows the brackets' size and the indicator's scale by halves.
constexpr float kLineWeightBlend = 0.5F;
constexpr float kLineWeightAtBracketSize = 7;
// In bracket sizes for each unit of weight.
constexpr float kArcWidth = 0.0048F;
constexpr float kSightLineWidth = 0.0018F;

// Each reaches inwards and outwards from its offset, by lengths that grow with the weight. Its strip stands at the
// offset and takes the weight as its scale, so that its points stay as they are and it only moves as the weight
// changes.
struct SightLine {
  Vec3 direction;
  float offset;
  float inwards;
  float outwards;
};
constexpr std::array kSightLines{
    SightLine{kLeft, 1, 0.0175F, 0.0175F},
    SightLine{kRight, 1, 0.0175F, 0.0175F},
    SightLine{kUp, 0.65F, 0, 0.017F},
    SightLine{kDown, 0.65F, 0, 0.017F},
};

constexpr float kBlockerClearanceMetres = 1;

// In indicator scales.
constexpr float kHeightLineThickness = 0.0042F;
constexpr float kFootLength = 0.038F;
constexpr float kShortestHeightLine = 2 * kHeightLineThickness;

// Around the middle of an arc, through it.
void AddArc(LinePoints& points, const Vec3& middle) {
  for (int i = 0; i < kPositionsPerBracket; ++i) {
    const float way = static_cast<float>(i) / (kPositionsPerBracket - 1);
    points.push_back(AngleAxis(kBracketCoverageDeg * (way - 0.5F), kForward) * middle);
  }
}

// A line of this colour with a dark rim, which stands out against sky and ground alike, and shows through whatever is
// before it.
LineRenderer& AddRimmedLine(Object& object, Color color) {
  auto& line = object.Add<LineRenderer>(0.0F, color);
  line.minPixels = kCorePixels;
  line.rim = LineRim{.width = 0, .minPixels = kRimPixels, .color = kRimColor};
  line.material.depthTest = DepthTest::Always;
  return line;
}

}  // namespace

RimmedLine& RimmedLine::Create(Object& parent, std::string name, Color color) {
  Object& object = parent.AddChild(std::move(name));
  auto& line = object.Add<RimmedLine>();
  line.core = AddRimmedLine(object, color);
  return line;
}

void RimmedLine::SetPoints(std::span<const Vec3> points) { core->points.assign(points.begin(), points.end()); }

void RimmedLine::SetWidth(float width) {
  core->width = width;
  core->rim->width = width * kRimWidthFactor;
}

DroneIndicatorBrackets::DroneIndicatorBrackets() {
  scaleAtDistance.Part1To2SplitPoint = 3;
  scaleAtDistance.Part1To2SplitPointRelativeScale = 1;
  scaleAtDistance.Part2LinearAbsoluteRelativeMix = 0.18F;
  scaleAtDistance.Part2To3SplitPoint = 150;
  scaleAtDistance.Part3FixedRelativeScale = 0.187F;
}

namespace {

std::vector<DroneIndicatorBrackets*>& AllBrackets() {
  static std::vector<DroneIndicatorBrackets*> all;
  return all;
}

}  // namespace

std::span<DroneIndicatorBrackets* const> DroneIndicatorBrackets::All() { return AllBrackets(); }

void DroneIndicatorBrackets::OnCreated() { AllBrackets().push_back(this); }

void DroneIndicatorBrackets::OnDestroyed() { std::erase(AllBrackets(), this); }

void DroneIndicatorBrackets::SeeLines(const Object& head, std::vector<Ui::SeenRect>& seen) const {
  const Object& frame = Owner();
  if (!lines || !frame.IsActiveInHierarchy()) return;
  const Mat4 fromWorld = glm::inverse(head.LocalToWorld());
  const Mat4 toHead = fromWorld * frame.LocalToWorld();
  const float depth = Vec3(fromWorld * Vec4(frame.Position(), 1)).z;
  if (depth < Ui::kNearestSeenDepth) return;
  std::uint32_t first = 0;
  for (const LineStrip& strip : lines->strips) {
    Ui::SeenRect around;
    bool isSeen = strip.end > first;
    for (std::uint32_t i = first; i < strip.end && i < lines->points.size(); ++i) {
      const Vec3 point = Vec3(toHead * Vec4(strip.position + strip.scale * lines->points[i], 1));
      if (point.z < Ui::kNearestSeenDepth) {
        isSeen = false;
        break;
      }
      around = {glm::min(around.min, Vec2(point) / point.z), glm::max(around.max, Vec2(point) / point.z)};
    }
    first = strip.end;
    if (!isSeen) continue;
    const float half = std::max(strip.width, strip.rimWidth) / 2 / depth;
    seen.push_back({around.min - half, around.max + half});
  }
}

void DroneIndicatorBrackets::OnInitialize() {
  // The rims are the widest lines, and the farthest reaching.
  bound = Owner().Add<ViewBound>();
  bound->pixels = kRimPixels / 2 + 1;
  // One renderer draws them all, each line a strip of its own: the arcs first, then the sight lines, each placed at its
  // offset.
  lines = AddRimmedLine(Owner(), color);
  Owner().Add<Ui::HudYieldsToLine>();
  lines->strips.resize(kArcs + kSightLines.size());
  const std::array<Vec3, kArcs> arcMiddles{kLeft, kRight};
  for (std::size_t i = 0; i < kArcs; ++i) {
    AddArc(lines->points, arcMiddles[i]);
    lines->strips[i].end = static_cast<std::uint32_t>(lines->points.size());
  }
  for (std::size_t i = 0; i < kSightLines.size(); ++i) {
    const SightLine& sight = kSightLines[i];
    lines->points.push_back(sight.direction * -sight.inwards);
    lines->points.push_back(sight.direction * sight.outwards);
    LineStrip& strip = lines->strips[kArcs + i];
    strip.end = static_cast<std::uint32_t>(lines->points.size());
    strip.position = sight.direction * sight.offset;
  }
}

void DroneIndicatorBrackets::OnUpdateElement() {
  bracketSize = scaleAtDistance.GetScaleAtDistance(droneIndicator->CurrentDistanceToUser()) * kBracketScaleFactor;
  Owner().SetLocalScale(bracketSize);
  Owner().SetRotation(droneIndicator->CurrentBillboardRotation());

  const float weight =
      Lerp(kLineWeightAtBracketSize, droneIndicator->CurrentIndicatorScale() / bracketSize, kLineWeightBlend);
  const auto widen = [](LineStrip& strip, float width) {
    strip.width = width;
    strip.rimWidth = width * kRimWidthFactor;
  };
  for (std::size_t i = 0; i < kArcs; ++i) widen(lines->strips[i], weight * kArcWidth * bracketSize);
  for (std::size_t i = 0; i < kSightLines.size(); ++i) {
    LineStrip& strip = lines->strips[kArcs + i];
    strip.scale = weight;
    widen(strip, weight * kSightLineWidth * bracketSize);
  }
  // In bracket sizes: the arcs lie at one, the sight lines reach out by their weight, and the rims are half as wide
  // beyond the middle of each.
  float reach = 1;
  for (const SightLine& sight : kSightLines) reach = std::max(reach, sight.offset + weight * sight.outwards);
  const float rim = weight * std::max(kArcWidth, kSightLineWidth) * kRimWidthFactor / 2;
  bound->reach = reach + rim;
  // The arcs' ends, and the line up from the top.
  float top = std::sin(glm::radians(kBracketCoverageDeg / 2));
  for (const SightLine& sight : kSightLines) {
    if (sight.direction == kUp) top = std::max(top, sight.offset + weight * sight.outwards);
  }
  topReach = (top + rim) * bracketSize;
}

void DroneIndicatorBackgroundBlocker::OnInitialize() {
  listeners.OnEvent<DroneModelPositionEvent>([this](const DroneModelPositionEvent& model) {
    if (model.HasPosition) {
      droneModelPositions[model.PositionTransformId] = model.Position;
    } else {
      droneModelPositions.erase(model.PositionTransformId);
    }
  });
}

void DroneIndicatorBackgroundBlocker::OnUpdateElement() {
  Owner().SetRotation(droneIndicator->CurrentBillboardRotation());
  Owner().SetLocalScale(2 * droneIndicator->CurrentBracketSize());

  // Its own forward, taken from the turn just given rather than from its transform, which the move below would
  // only have to work out again.
  const Vec3 drone = droneIndicator->Owner().Position();
  const Vec3 away = droneIndicator->CurrentBillboardRotation() * kForward;
  float depth = 0;
  for (const auto& [id, position] : droneModelPositions) depth = std::max(depth, Dot(position - drone, away));
  Owner().SetPosition(drone + away * (depth + kBlockerClearanceMetres));
}

void DroneIndicatorSensoredHeightVisualizer::OnInitialize() {
  verticalLine = RimmedLine::Create(Owner(), "VerticalLine", color);
  horizontalLine = RimmedLine::Create(Owner(), "HorizontalLine", color);
  verticalLine->Owner().Add<Ui::HudYieldsToLine>();
  horizontalLine->Owner().Add<Ui::HudYieldsToLine>();
  SetVisibility(false);
  sensedHeight.Listen(DroneFeed(*this, listeners));
}

void DroneIndicatorSensoredHeightVisualizer::OnUpdateElement() {
  const std::optional<float> height = sensedHeight.Metres();
  if (!height) return SetVisibility(false);

  const float scale = droneIndicator->CurrentIndicatorScale();
  const Vec3 offset = droneIndicator->CurrentBillboardRotation() *
                      (bracketAnchor * droneIndicator->CurrentBracketSize() + bracketAnchorOffset * scale);
  const float length = *height + offset.y;
  // Hidden, it is not placed either: nothing reads where it stands.
  if (length < kShortestHeightLine * scale) return SetVisibility(false);

  Owner().SetPosition(droneIndicator->Owner().Position() + offset);
  SetVisibility(true);
  Owner().SetRotation(Euler(0, Heading(droneIndicator->CurrentVectorFromUser()), 0));
  const float thickness = kHeightLineThickness * scale;
  const Vec3 foot = kDown * (length - thickness / 2);
  const Vec3 halfFoot = kRight * (kFootLength * scale / 2);
  verticalLine->SetEnds(kZero, kDown * length);
  verticalLine->SetWidth(thickness);
  horizontalLine->SetEnds(foot - halfFoot, foot + halfFoot);
  horizontalLine->SetWidth(thickness);
  shown = Span{Owner().Position(), Owner().TransformPoint(foot - halfFoot), Owner().TransformPoint(foot + halfFoot)};
}

void DroneIndicatorSensoredHeightVisualizer::SetVisibility(bool visible) {
  if (!visible) shown.reset();
  verticalLine->Owner().SetActive(visible);
  horizontalLine->Owner().SetActive(visible);
}

}  // namespace Corvendale::Hud
