/*
 * Checks the macros that turn plain structs and enumerations into records: their text form,
 * equality, field visits and the registry of record types. ToString writes into a builder that the
 * thread keeps for reuse, so one test looks at what is left in that pool afterwards. The types at
 * the top are fixtures, each with one peculiarity that a later test relies on. Numbers, protobuf
 * messages and wire enumerations go through the same ToString and are checked here as well.
 */
#include "core/records/record.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <google/protobuf/source_context.pb.h>
#include <google/protobuf/struct.pb.h>
#include <gtest/gtest.h>

#include "core/records/uuid.h"

namespace Corvendale::Elsewhere {
namespace {

using testing::ElementsAre;
using testing::IsSupersetOf;
using testing::UnorderedElementsAre;

// Mixes a comment, an implied number, a negative one and a hexadecimal one in a single list.
// Refused has no number of its own and follows Asked, so it is 6. No member has 3 or 7, which the
// Enum test uses as unknown numbers.
ORVANE_ENUM(Reason, None, Asked = 5,  // by the user, as a rule
            Refused, Failed = -2, Flagged = 0x10);

// Not a record: it is printed as three bare numbers with two decimals, without name or labels.
struct Point {
  float x = 0, y = 0, z = 0;
  bool operator==(const Point&) const = default;
};

// HasValue is a field but is left out of the ORVANE_RECORD list, so comparison, visits and text
// must all ignore it.
struct Sample {
  ORVANE_NESTED_ENUM(States, Idle, Busy);
  States State = States::Idle;
  Elsewhere::Reason Reason = Reason::None;
  std::string Message;
  std::optional<float> Level;
  Uuid Id;
  Point Position;
  bool HasValue = false;
  ORVANE_RECORD(Sample, State, Reason, Message, Level, Id, Position);
};

// The labels give both the names and the order in the text: "On" comes first although Count is
// listed first as a field.
struct Relabelled {
  int Count = 0;
  bool IsOn = false;
  ORVANE_RECORD(Relabelled, Count, IsOn);
  ORVANE_LABELS("On", IsOn, "Count", Count);
};

struct Empty {
  ORVANE_RECORD(Empty);
};

// Prints as its fixed text, so the value of Secret never shows.
struct Opaque {
  int Secret = 0;
  ORVANE_RECORD(Opaque, Secret);
  ORVANE_FIXED_TEXT("Some.Opaque");
};

// Its text form writes a little and then fails.
struct Faulty {};
// The 2000 characters outgrow what the pool keeps, so that a failure also tests the trimming of
// the builder.
void AppendText(std::string& text, const Faulty&) {
  text.append(2000, 'z');
  throw std::runtime_error("no text");
}

struct Holder {
  Faulty Broken;
  ORVANE_RECORD(Holder, Broken);
};

// Has no record macro, so a search for this interface finds its descendants but not the type
// itself.
struct Tagged {
  virtual ~Tagged() = default;
};

struct TaggedSample : Tagged {
  int Count = 0;
  ORVANE_RECORD(TaggedSample, Count);
};

// Adds a type name but no fields, and is still found among the record types under that name.
struct TaggedTwice : TaggedSample {
  ORVANE_TYPE_NAME(TaggedTwice);
};

TEST(Record, IsWrittenInTheThreadsPooledBuilder) {
  // A new thread starts without the builder that earlier tests may have left behind. The join ends
  // it before the test returns.
  std::jthread([] {
    EXPECT_EQ(ToString(Relabelled{7, false}), "Relabelled(On = False, Count = 7)");
    std::string builder;
    StringBuilderLoaner::Loan(builder);
    EXPECT_TRUE(builder.empty());
    // The text has 33 characters, more than a new std::string holds without allocating. So much
    // capacity in the loan shows that ToString borrowed this builder and gave it back.
    EXPECT_GE(builder.capacity(), std::string_view("Relabelled(On = False, Count = 7)").size()) << "not the pooled one";
    StringBuilderLoaner::Return(builder);

    EXPECT_THROW(ToString(Holder{}), std::runtime_error);
    StringBuilderLoaner::Loan(builder);
    EXPECT_TRUE(builder.empty());
    // The builder came back despite the exception, emptied and cut down from more than 2000
    // characters.
    EXPECT_EQ(builder.capacity(), StringBuilderLoaner::kMostKeptCapacity);
  }).join();
}

TEST(Record, IsWrittenFromTextsInWhichLabelsAndValuesTakeTurns) {
  // A label at the end without a value still gets its " = ". An empty text keeps its turn, so in
  // the last case the third text is an empty label for "2".
  const std::vector<std::pair<std::vector<std::string_view>, std::string_view>> cases = {
      {{}, "T()"},
      {{"a", "1", "b", "2"}, "T(a = 1, b = 2)"},
      {{"a"}, "T(a = )"},
      {{"a", "1", "b"}, "T(a = 1, b = )"},
      {{"a", {}, {}, "2"}, "T(a = ,  = 2)"},
  };
  for (const auto& [pairs, text] : cases) EXPECT_EQ(TypeAsStringVararg("T", pairs), text);
}

TEST(RecordTypes, HoldEachRecordTypeOnceAndFindThoseOfAnInterface) {
  const auto names = [](const std::vector<TypeEntry>& types) {
    std::vector<std::string_view> found;
    for (const TypeEntry& type : types) found.push_back(type.name);
    return found;
  };
  const std::vector<TypeEntry> all = GetLoadableTypes(RecordTypes());
  // A superset, since records declared in included headers, such as Uuid, are registered too.
  EXPECT_THAT(names(all), IsSupersetOf({"Sample", "Relabelled", "Empty", "TaggedSample", "TaggedTwice", "Uuid"}));
  EXPECT_EQ(std::ranges::count(names(all), "Sample"), 1);

  EXPECT_THAT(names(GetTypesWithInterface<Tagged>(RecordTypes())), UnorderedElementsAre("TaggedSample", "TaggedTwice"));
  EXPECT_THAT(names(GetTypesWithInterface<TaggedSample>(RecordTypes())),
              UnorderedElementsAre("TaggedSample", "TaggedTwice"));
  // A type counts as its own interface, so the search also gives the type asked for.
  EXPECT_THAT(names(GetTypesWithInterface<TaggedTwice>(RecordTypes())), ElementsAre("TaggedTwice"));
  EXPECT_THAT(names(GetTypesWithInterface<Sample>(RecordTypes())), ElementsAre("Sample"));
}

TEST(Record, PrintsItsFieldsUnderTheirLabels) {
  EXPECT_EQ(ToString(Sample{Sample::States::Busy, Reason::Refused, "", {}, {1, 2}, {1, -2.5F, 0}}),
            "Sample(State = Busy, Reason = Refused, Message = , Level = , Id = Uuid(Hi = 1, Lo = 2), "
            "Position = (1.00, -2.50, 0.00))");
  // The width applies to the member's name: "Asked" has five characters and gets one space of
  // padding after the one in the format.
  EXPECT_EQ(fmt::format("{} {} {} {:>6}", Relabelled{-3, true}, Empty{}, Opaque{1}, Reason::Asked),
            "Relabelled(On = True, Count = -3) Empty() Some.Opaque  Asked");
  EXPECT_EQ(ToString(std::vector{1.5, 2.0}), "[1.5, 2]");
}

TEST(Record, ComparesAndVisitsTheListedFieldsOnly) {
  Sample sample{.Message = "a", .HasValue = true};
  // The two differ in HasValue alone, which is not listed, so they are equal.
  EXPECT_EQ(std::optional(sample), std::optional(Sample{.Message = "a"}));
  EXPECT_NE(sample, Sample{.Message = "b"});
  EXPECT_EQ(Empty{}, Empty{});

  std::string names;
  // Each field arrives by reference with its own type, so T{} resets it in place. All defaults of
  // Sample are such zero values, hence the equality with Sample{} below.
  ForEachField(sample, [&]<class T>(std::string_view name, T& field) {
    names += fmt::format("{};", name);
    field = T{};
  });
  EXPECT_EQ(names, "State;Reason;Message;Level;Id;Position;");
  EXPECT_EQ(sample, Sample{});
}

TEST(Record, PrintsNumbersWithSevenOrFifteenDigits) {
  // A float gets seven significant digits and a double fifteen. The exponent form begins where the
  // digits no longer reach, as at 1e7F and 1e15, and below 0.0001.
  const std::pair<std::string, std::string> cases[] = {
      {ToString(3.14159265F), "3.141593"},
      {ToString(1e7F), "1E+07"},
      {ToString(0.1), "0.1"},
      {ToString(0.0001), "0.0001"},
      {ToString(0.00001), "1E-05"},
      {ToString(1e15), "1E+15"},
      {ToString(123456789.123456789), "123456789.123457"},
      {ToString(-0.0), "0"},
      {ToString(std::nan("")), "NaN"},
      {ToString(-std::numeric_limits<float>::infinity()), "-Infinity"},
      {ToString(~std::uint64_t{0}), "18446744073709551615"},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(Record, PrintsWireEnumerationsByNameAndMessagesAsJson) {
  EXPECT_EQ(fmt::format("{}", google::protobuf::NULL_VALUE), "NullValue");
  // A number without a name on the wire is printed as the number.
  EXPECT_EQ(ToString(static_cast<google::protobuf::NullValue>(7)), "7");
  // A message without a map: under the thread sanitizer protobuf's headers give each map field two more members than
  // the prebuilt library has, so a map of a type that the library holds (Struct's) is read at the wrong place.
  auto message = std::make_shared<google::protobuf::SourceContext>();
  message->set_file_name("on.proto");
  EXPECT_EQ(ToString(message), R"({"fileName":"on.proto"})");
  EXPECT_EQ(ToString(decltype(message)()), "");
}

TEST(Enum, KnowsItsMembersByNameAndNumber) {
  // In the order of declaration, not by number: Failed is -2 and still comes fourth.
  EXPECT_EQ(EnumValues<Reason>(),
            (std::vector{Reason::None, Reason::Asked, Reason::Refused, Reason::Failed, Reason::Flagged}));
  EXPECT_EQ(EnumName(Reason::Flagged), "Flagged");
  EXPECT_EQ(ToString(static_cast<Reason>(3)), "3");
  // Case does not matter, but the whole name is needed: "Fail" is no member.
  EXPECT_EQ(ParseEnum<Reason>("failed"), Reason::Failed);
  EXPECT_EQ(ParseEnum<Reason>("Fail"), std::nullopt);
  EXPECT_EQ(EnumOrDefault<Reason>(6), Reason::Refused);
  // No member has the number 7, so the result is None, the member numbered 0.
  EXPECT_EQ(EnumOrDefault<Reason>(7), Reason::None);
}

}  // namespace
}  // namespace Corvendale::Elsewhere
