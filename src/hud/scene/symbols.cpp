/*
 * Makes the small parts that the display's panels share: panels, icons, figures, and cells with a
 * symbol over a caption. A cell can also carry a figure in the caption's place; GazeSwap listens
 * to the enclosing panel's gaze events, passes them to the indicator and fades the caption against
 * the figure. The battery cell puts all of this together and draws its symbol from plain shapes.
 */
#include "hud/scene/symbols.h"

#include "hud/monitors/batteries.h"

namespace Corvendale::Hud {

using namespace Engine;

namespace {

constexpr Vec2 kCellSize{0.036F, 0.036F};
constexpr Vec3 kSymbolPlace{0, 0.0075F, 0};
constexpr Vec2 kCaptionPlace{0, -0.012F};

constexpr Vec2 kBatteryBody{0.0125F, 0.018F};
constexpr Vec2 kBatteryCap{0.005F, 0.002F};
// Leaves 0.002 free on each side of the body: (0.0125 - 0.0085) / 2 across and (0.018 - 0.014) / 2
// in height. The border has to fit in that gap.
constexpr Vec2 kBatteryFill{0.0085F, 0.014F};
constexpr Vec2 kBatteryDash{0.006F, 0.0016F};
constexpr float kBatteryBorder = 0.0012F;
constexpr float kBatteryRadius = 0.002F;

// Swaps a caption for an indicator's figure while the gaze is on the panel that holds them.
class GazeSwap : public Component {
 public:
  GazeSwap(Text& caption, GazeInfoIndicator& indicator) : caption(caption), indicator(indicator) {}

 private:
  void Start() override {
    // The cell must lie inside a panel with an Interactable, as the result is dereferenced
    // unchecked.
    Interactable& panel = *Owner().GetInParents<Interactable>();
    gaze += panel.OnGazeEnter.Subscribe([this] { SetGazeInfo(true); });
    gaze += panel.OnGazeExit.Subscribe([this] { SetGazeInfo(false); });
    gaze += indicator->infoText->OnChanged.Subscribe([this] { settled = false; });
    gaze += indicator->OnFigureHidden.Subscribe([this] { settled = false; });
  }

  void OnEnabled() override { settled = false; }

  // The figure changes only when its text is set, it fades, or the indicator hides it as it starts running, so the
  // caption is left alone while none of these happens.
  void LateUpdate() override {
    if (settled) return;
    const Text& figure = *indicator->infoText;
    // The two share one place, so their opacities add up to one: a figure at 0.3 leaves the
    // caption at 0.7. An empty figure shows nothing whatever its alpha, so the caption is then
    // fully opaque.
    caption->color.a = figure.Get().empty() ? 1 : 1 - figure.color.a;
    // Set after the alpha is written, so the frame in which a fade ends still applies the final
    // value before the updates pause.
    settled = !indicator->IsFading();
  }

  void SetGazeInfo(bool show) {
    if (!indicator) return;
    indicator->SetGazeInfo(show);
    settled = false;
  }

  Ref<Text> caption;
  Ref<GazeInfoIndicator> indicator;
  Subscriptions gaze;
  bool settled = false;
};

}  // namespace

Object& AddDisplayPanel(Object& parent, std::string name) {
  Object& panel = Widgets::Panel(parent, std::move(name));
  panel.Get<Stack>()->SetStyle({.spacing = Theme::kTightSpacing, .padding = Vec2(kDisplayPadding)});
  // Only the pointer is turned off. The Interactable has to stay, because GazeSwap subscribes to
  // its gaze events.
  panel.Get<Interactable>()->takesPointer = false;
  return panel;
}

Image& AddIcon(Object& parent, std::string name, Icon icon, Color color, float size) {
  auto& image = parent.AddChild(std::move(name)).Add<Image>(icon, size);
  image.color = color;
  return image;
}

Text& AddFigure(Object& parent, std::string name, const Vec2& place, const Widgets::LabelStyle& style) {
  auto& text = parent.AddChild(std::move(name), {place, 0}).Add<Text>("", style.size, style.color);
  text.style.align = style.align;
  text.style.bold = style.bold;
  // Digits of equal width keep a changing number from shifting sideways.
  text.style.tabularDigits = true;
  return text;
}

Cell AddCell(Object& row, std::string_view caption) {
  Object& box = Widgets::Box(row, kCellSize, fmt::format("{} cell", caption));
  const Cell cell{box.AddChild("Symbol", kSymbolPlace),
                  AddFigure(box, "Caption", kCaptionPlace,
                            {.size = Theme::kCaptionSize, .color = Theme::kMutedText, .align = TextAlign::Center})};
  cell.caption.Set(caption);
  return cell;
}

void ShowFigureOnGaze(const Cell& cell, GazeInfoIndicator& indicator) {
  Object& box = *cell.symbol.Parent();
  indicator.infoText =
      AddFigure(box, "Figure", kCaptionPlace, {.size = Theme::kCaptionSize, .align = TextAlign::Center, .bold = true});
  // The indicator's infoText must be set before this component starts, since Start subscribes to
  // its changes.
  box.Add<GazeSwap>(cell.caption, indicator);
}

void AddBatteryCell(Object& row, BatteryLevelTarget target, std::string_view caption) {
  const Cell cell = AddCell(row, caption);
  auto& battery = cell.symbol.Add<BatteryIndicator>();
  ShowFigureOnGaze(cell, battery);
  battery.target = target;

  // Lowered by half the cap's height so that body and cap together are centred: the body spans
  // -0.010 to 0.008 and the cap 0.008 to 0.010.
  Object& body = cell.symbol.AddChild("Body", kDown * (kBatteryCap.y / 2));
  auto& frame = body.Add<Shape>(kBatteryBody, kClear, kBatteryRadius);
  frame.borderWidth = kBatteryBorder;
  battery.batteryFrameMesh = frame;
  body.AddChild("Cap", kUp * (kBatteryBody.y + kBatteryCap.y) / 2.0F).Add<Shape>(kBatteryCap, Theme::kMutedText);
  battery.batteryDash = body.AddChild("Dash").Add<Shape>(kBatteryDash, Theme::kDisabledText).Owner();
  // Placed at the lower end of the fill, 0.007 below the body's centre. With the pivot at the
  // bottom as well, scaling the height makes the level rise from the floor of the battery instead
  // of growing both ways from its middle.
  battery.batteryLevelScalable = body.AddChild("Level", kDown * (kBatteryFill.y / 2));
  auto& fill = battery.batteryLevelScalable->Add<Shape>(kBatteryFill);
  fill.pivot.y = 0;
  battery.batteryLevelMesh = fill;

  // Runs straight between the points, so a level halfway between low and caution gives 1.5. The
  // two thresholds must stay in rising order between 0 and 1.
  battery.BatteryColorsCurve = Curve::Linear({{0, 0}, {kBatteryLowLevel, 1}, {kBatteryCautionLevel, 2}, {1, 3}});
  battery.batteryGreen = Theme::kGood;
  battery.batteryYellow = Theme::kCaution;
  battery.batteryRed = Theme::kWarning;
  battery.batteryFrameGray = Theme::kDisabledText;
  battery.batteryFrameDefault = Theme::kText;
}

}  // namespace Corvendale::Hud
