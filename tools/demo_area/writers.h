#pragma once

#include <filesystem>

#include "tools/demo_area/lettering.h"
#include "tools/demo_area/output.h"
#include "tools/town/town.h"

// Each adds the jobs that write one kind of file below the assets folder. The jobs refer to the arguments.
namespace Corvendale::Town {

void AddMapTiles(Jobs& jobs, const Model& town, const Lettering& lettering, const std::filesystem::path& assets);
void AddTileset(Jobs& jobs, const Model& town, const std::filesystem::path& assets);
void AddZones(Jobs& jobs, const std::filesystem::path& assets);

}  // namespace Corvendale::Town
