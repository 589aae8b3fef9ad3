/*
 * Packs a choice of layers into 32 bits, a layer's place in the enum being its bit number, so that
 * masks combine and test with plain bit operations.
 */
#pragma once

#include <cstdint>
#include <initializer_list>

namespace Corvendale::Engine {

// Every object is on one layer; cameras and casts choose by them.
enum class Layers : std::uint8_t {
  Default,
  Terrain,
  Waypoint,
  WorldMarker,
  ScrollHandle,
  Hazard,
  Map,
  HideOnMainCamera,
  Airspace,
  HazardWarning,
  GlobeMap,
  GeneratedTerrain,
};

// A set of layers: `Layers::Map`, `{Layers::Map, Layers::GlobeMap}` or `LayerMask::All().Without(Layers::Hazard)`.
class LayerMask {
 public:
  constexpr LayerMask() = default;
  // Implicit, so that a bare layer passes for a mask. Map is 6 and gives 1 << 6 = 64; a layer
  // numbered 32 or higher would make the shift undefined.
  constexpr LayerMask(Layers layer) : bits(1U << static_cast<unsigned>(layer)) {}
  constexpr LayerMask(std::initializer_list<Layers> layers) {
    for (const Layers layer : layers) bits |= LayerMask(layer).bits;
  }

  // Sets the bits that no layer uses too, so it does not equal a mask listing all twelve layers.
  static constexpr LayerMask All() { return FromBits(~0U); }
  constexpr LayerMask With(LayerMask other) const { return FromBits(bits | other.bits); }
  constexpr LayerMask Without(LayerMask other) const { return FromBits(bits & ~other.bits); }
  constexpr bool Contains(Layers layer) const { return (bits & LayerMask(layer).bits) != 0; }
  bool operator==(const LayerMask&) const = default;

 private:
  static constexpr LayerMask FromBits(std::uint32_t bits) {
    LayerMask mask;
    mask.bits = bits;
    return mask;
  }

  std::uint32_t bits = 0;
};

}  // namespace Corvendale::Engine
