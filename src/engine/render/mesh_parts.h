#pragma once

#include "engine/render/mesh.h"

// For putting a small model together from painted parts.
namespace Corvendale::Engine {

// An ellipsoid that fills a box of this size.
void AddBlob(MeshData& mesh, const Vec3& centre, const Vec3& size, Color color);
// A closed cylinder.
void AddRod(MeshData& mesh, const Vec3& from, const Vec3& to, float radius, Color color);

}  // namespace Corvendale::Engine
