/*
 * Pins down what MessagesEqual and MessageHash take as equal for protobuf messages. Small helpers
 * build envelopes from text, from raw bytes or from one number, and a table runs each pair through
 * both functions. Presence matters for a sub-message or a payload, but not for a scalar at its
 * default, and unknown fields count, in their order.
 */
#include <bit>
#include <limits>

#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include "core/wire/messages.h"
#include "proto/envelope.pb.h"
#include "proto/misb.pb.h"

namespace Corvendale {
namespace {

using namespace std::string_literals;

template <class Message>
Message From(const std::string& text) {
  Message message;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &message)) << text;
  return message;
}

// Goes through ParseMessage, as text format cannot write the unknown fields and undeclared
// enumeration numbers needed here.
DataEnvelope Parsed(const std::string& bytes) {
  DataEnvelope envelope;
  EXPECT_TRUE(ParseMessage(bytes, envelope));
  return envelope;
}

DataEnvelope WithSpeed(double speed) {
  DataEnvelope envelope;
  envelope.mutable_vehicle_telemetry()->set_speed(speed);
  return envelope;
}

DataEnvelope WithBattery(float level) {
  DataEnvelope envelope;
  envelope.mutable_entity_values()->set_battery_level(level);
  return envelope;
}

TEST(MessageEquality, ComparesWhatTheFieldsReadAndTheirBits) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // Setting the lowest bit leaves the exponent all ones, so this is still a NaN, with other bits.
  const double otherNaN = std::bit_cast<double>(std::bit_cast<std::uint64_t>(kNaN) | 1U);
  struct Case {
    const char* name;
    DataEnvelope a;
    DataEnvelope b;
    bool equal;
  };
  // In the byte strings, 2A is the key of field 5 (5 * 8 + wire type 2) and the next byte its
  // length. 28 and 30 are varint fields 5 and 6 within it. The suffix s keeps the zero byte in
  // "\x2A\x00", where a plain literal would end.
  const Case cases[] = {
      {"NaN and the same NaN", WithSpeed(kNaN), WithSpeed(kNaN), true},
      {"NaN and another NaN", WithSpeed(kNaN), WithSpeed(otherNaN), false},
      {"+0 and -0", WithSpeed(0.0), WithSpeed(-0.0), false},
      {"a float NaN", WithBattery(std::numeric_limits<float>::quiet_NaN()),
       WithBattery(std::numeric_limits<float>::quiet_NaN()), true},
      {"a float -0", WithBattery(0.0F), WithBattery(-0.0F), false},
      {"set to its default and left out", WithSpeed(0.0), From<DataEnvelope>("vehicle_telemetry {}"), true},
      {"an empty sub-message and none", From<DataEnvelope>("entity_values { location {} }"),
       From<DataEnvelope>("entity_values {}"), false},
      {"two payloads of one case", From<DataEnvelope>("vehicle { model: 'a' }"),
       From<DataEnvelope>("vehicle { model: 'a' }"), true},
      {"two cases", From<DataEnvelope>("vehicle {}"), From<DataEnvelope>("gimbal {}"), false},
      {"a payload and none", From<DataEnvelope>("vehicle {}"), DataEnvelope(), false},
      {"undeclared enumeration numbers", Parsed("\x2A\x03\xD8\x05\x63"s), Parsed("\x2A\x03\xD8\x05\x62"s), false},
      {"the same unknown field", Parsed("\x2A\x02\x28\x01"s), Parsed("\x2A\x02\x28\x01"s), true},
      {"an unknown field and none", Parsed("\x2A\x02\x28\x01"s), Parsed("\x2A\x00"s), false},
      {"unknown fields in another order", Parsed("\x2A\x04\x28\x01\x30\x01"s), Parsed("\x2A\x04\x30\x01\x28\x01"s),
       false},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(MessagesEqual(test.a, test.b), test.equal) << test.name;
    EXPECT_EQ(MessagesEqual(test.b, test.a), test.equal) << test.name;
    EXPECT_EQ(MessagesEqual(test.a, DataEnvelope(test.a)), true) << test.name;
    // Stricter than a hash must be: unequal pairs need different hashes too, so a new case that
    // happens to collide fails here.
    EXPECT_EQ(MessageHash(test.a) == MessageHash(test.b), test.equal) << test.name;
  }
}

TEST(MessageEquality, ComparesListsInOrderAndNeverMessagesOfAnotherType) {
  const auto ab = From<Wire::Misb0903Value>("vtarget_series: ['a', 'b']");
  EXPECT_TRUE(MessagesEqual(ab, From<Wire::Misb0903Value>("vtarget_series: ['a', 'b']")));
  EXPECT_FALSE(MessagesEqual(ab, From<Wire::Misb0903Value>("vtarget_series: ['b', 'a']")));
  EXPECT_FALSE(MessagesEqual(ab, From<Wire::Misb0903Value>("vtarget_series: ['a']")));
  EXPECT_NE(MessageHash(ab), MessageHash(From<Wire::Misb0903Value>("vtarget_series: ['b', 'a']")));
  // Both are empty, so the type alone tells them apart.
  EXPECT_FALSE(MessagesEqual(Wire::Vehicle(), Wire::Gimbal()));
}

}  // namespace
}  // namespace Corvendale
