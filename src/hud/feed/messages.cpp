/*
 * Turns events from the program, the drone, missions and nearby aircraft into feed lines, each
 * with a level, a time and a rich-text body. The plain kinds pass their text through Take, which
 * stamps the entry, escapes the text and always asks for a new composition. AdsbMessage instead
 * writes its own markup and keeps the report it last showed, so that it can answer false while a
 * new report differs too little. Build then puts the icon for the current level before the body.
 */
#include "hud/feed/messages.h"

#include <array>
#include <cmath>
#include <iterator>
#include <limits>

#include "core/tools/number_format.h"
#include "engine/glyphs/rich_text.h"

namespace Corvendale::Hud {

namespace {

constexpr int kMetresPerKilometre = 1000;
constexpr double kTenths = 10;

// By AdsbWarningLevel.
struct AdsbLevelRow {
  WarningType level;
  std::string_view word;
};
constexpr std::array<AdsbLevelRow, 6> kAdsbLevels{{
    {WarningType::Low, "Very low"},
    {WarningType::Low, "Very low"},
    {WarningType::Low, "Low"},
    {WarningType::Medium, "Medium"},
    {WarningType::Medium, "High"},
    {WarningType::High, "Very high"},
}};

// By AdsbRelativeDirection.
constexpr std::array<std::string_view, 9> kDirections{"Unknown", "North",     "Northeast", "East",     "Southeast",
                                                      "South",   "Southwest", "West",      "Northwest"};

// A number that the table does not list is written as its digits.
std::string DirectionText(AdsbRelativeDirection direction) {
  // A negative number becomes a huge index here, so the one comparison below rules it out too.
  const auto index = static_cast<std::size_t>(direction);
  return index < kDirections.size() ? std::string(kDirections[index]) : std::to_string(static_cast<int>(direction));
}

// Figures that no aircraft can have are unknown: they are left out, or said to be.
bool HasHeading(const AdsbWarningEvent& report) { return std::isfinite(report.HeadingDeg); }
// Zero is a known distance; only negative ones count as unknown.
bool HasDistance(const AdsbWarningEvent& report) { return report.DistanceMeter >= 0; }

// A number that the table does not list counts as the first, unknown.
template <class Table, class Enum>
const auto& RowOf(const Table& table, Enum value) {
  const auto index = static_cast<std::size_t>(value);
  return table[index < table.size() ? index : 0];
}

// The tag carries the enumerator's position, so Info gives "<sprite=1 tint=1> ": reordering
// FeedSprite changes which icon appears.
void AppendSpriteTag(std::string& text, FeedSprite sprite) {
  fmt::format_to(std::back_inserter(text), "<sprite={} tint=1> ", static_cast<int>(sprite));
}

FeedSprite SpriteOf(WarningType level) {
  switch (level) {
    case WarningType::Low:
      return FeedSprite::Info;
    case WarningType::Medium:
      return FeedSprite::Warning;
    case WarningType::High:
      return FeedSprite::Error;
  }
  return FeedSprite::Aircraft;
}

WarningType LevelOf(SystemStatusWarningLevel level) {
  using enum SystemStatusWarningLevel;
  if (level == Error) return WarningType::High;
  return level == Offline || level == Warning ? WarningType::Medium : WarningType::Low;
}

// Up to and including 1000 the metres are written whole. Beyond that they are rounded to tenths of
// a kilometre: 1234 becomes 12.34, then 12, then 1.2. The product is a double, so a large distance
// cannot overflow an int.
std::string DistanceText(int metres) {
  if (metres <= kMetresPerKilometre) return fmt::format("{} m", metres);
  return FormatNumber(std::nearbyint(metres * kTenths / kMetresPerKilometre) / kTenths, "0.# km");
}

}  // namespace

void IMessage::Build(std::string& builder) const {
  AppendSpriteTag(builder, SpriteOf(Level));
  builder += body;
}

void IMessage::Stamp(WarningType level) {
  Level = level;
  TimeStamp = Clock::Now();
}

bool IMessage::Take(WarningType level, std::string_view plainText) {
  Stamp(level);
  // Escaped here rather than in Build, since an aircraft's body holds a sprite tag of its own that
  // must keep working.
  body = Engine::EscapeTags(plainText);
  return true;
}

bool StatusMessage::Update(const StatusMessageEvent& event) {
  return Take(static_cast<WarningType>(event.Level), event.Message);
}

bool SystemStatusMessage::Update(const SystemStatusEvent& event) {
  return Take(LevelOf(event.WarningLevel), event.Message);
}

bool DiagnosticsMessage::Update(const DiagnosticsEvent& event) {
  // The gap parts the two texts only when both are there, so a lone one gets no stray spaces.
  const char* gap = event.Reason.empty() || event.Solution.empty() ? "" : "    ";
  return Take(WarningType::High, event.Reason + gap + event.Solution);
}

bool MissionInformation::Update(const Mission& mission) {
  return Take(WarningType::Low, fmt::format("{}: {}", mission.Name, mission.State));
}

bool AdsbMessage::Update(const AdsbWarningEvent& report) {
  const AdsbLevelRow& row = RowOf(kAdsbLevels, report.WarningLevel);
  // Stamped before the threshold is checked, so that an aircraft whose line stands still does not
  // age. The icon cannot drift from the text, as a changed warning level always passes the
  // threshold.
  Stamp(row.level);
  if (!OverThreshold(report)) return false;
  // Replaced only together with the text, so that small changes add up: with a limit of 500 m,
  // going from 5000 to 4700 keeps the line, and then 4450, 550 away from 5000, rewrites it.
  shown = report;
  const std::string distance = HasDistance(report) ? " " + DistanceText(report.DistanceMeter) : "";
  const std::string heading =
      HasHeading(report) ? FormatNumber(std::nearbyint(report.HeadingDeg), "0") + "°" : std::string("Unknown");
  body.clear();
  AppendSpriteTag(body, FeedSprite::Aircraft);
  fmt::format_to(std::back_inserter(body), "Plane {}: {}{} Dir: {} Head: {}", planeNumber, row.word, distance,
                 DirectionText(report.RelativeDirection), heading);
  return true;
}

bool AdsbMessage::OverThreshold(const AdsbWarningEvent& report) const {
  // An empty body means that nothing has been shown yet, so the first report always passes.
  if (body.empty() || report.WarningLevel != shown.WarningLevel) return true;
  if (report.RelativeDirection != shown.RelativeDirection) return true;
  if (HasHeading(report) != HasHeading(shown)) return true;
  if (HasHeading(report) && std::abs(report.HeadingDeg - shown.HeadingDeg) >= static_cast<float>(limits.DegLimit)) {
    return true;
  }
  if (HasDistance(report) != HasDistance(shown)) return true;
  if (!HasDistance(report)) return false;

  const auto before = static_cast<float>(shown.DistanceMeter);
  const auto now = static_cast<float>(report.DistanceMeter);
  const bool isNear = now < limits.HardLimit;
  // Crossing HardLimit in either direction rewrites the line however short the step: with the
  // default of 900, so does going from 903 to 899.
  if (isNear != (before < limits.HardLimit)) return true;
  return std::abs(now - before) >= (isNear ? limits.DistLimitHard : limits.DistLimitSoft);
}

int AdsbMessage::DistanceMeter() const {
  return HasDistance(shown) ? shown.DistanceMeter : std::numeric_limits<int>::max();
}

}  // namespace Corvendale::Hud
