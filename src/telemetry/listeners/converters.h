#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "core/records/uuid.h"
#include "core/wire/schemas.h"

namespace Corvendale::Telemetry {

// The entities that the hub keeps anything of, per kind of record. Beyond them, each new one pushes out the one heard
// of longest ago.
constexpr std::size_t kMaxEntities = 10'000;

// Storage for one record whose type only its converter knows, so that the holders need not be templates.
class RecordBox {
 public:
  virtual ~RecordBox() = default;
  virtual const void* Address() const = 0;
};

// Makes at most one record of one type from each envelope.
class Converter {
 public:
  // What a holder needs to know of a record. A value record without a value has timestamp 0.
  struct Stamp {
    std::uint64_t timestamp = 0;
    Uuid entityId;
  };

  virtual ~Converter() = default;

  virtual const std::type_info& Type() const = 0;
  virtual std::string_view RecordName() const = 0;
  // Holds the empty record.
  virtual std::unique_ptr<RecordBox> NewBox() const = 0;

  // False if the envelope carries nothing of this type. Throws for an entity message without its timestamp or id.
  virtual bool Convert(const DataEnvelope& envelope, Stamp& stamp) = 0;
  // Copies the record last made into a box from NewBox.
  virtual void Store(RecordBox& box) const = 0;
};

using Converters = std::vector<std::unique_ptr<Converter>>;

// The registry: which records are held in which way, in the order in which they see an envelope. Each call makes new
// converters, with caches of their own.
Converters NewestValueConverters();
Converters EntityConverters();
Converters PerEntityValueConverters();

}  // namespace Corvendale::Telemetry
