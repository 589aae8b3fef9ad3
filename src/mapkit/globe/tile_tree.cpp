/*
 * Reads the JSON of a tileset into a tree of tile nodes, and resolves the addresses found in it.
 * ParseTileset reads the root, and ReadTile recurses through the children, handing each parent
 * down so that transform, depth and refinement accumulate. Where implicit tiling begins, the
 * recursion ends in a single subtree tile. The helpers read required members with at() and get()
 * and let the JSON library throw, because ParseTileset turns those exceptions into FormatError.
 */
#include "mapkit/globe/tile_tree.h"

#include <algorithm>

#include "core/tools/strings.h"
#include "mapkit/globe/implicit_tiling.h"
#include "mapkit/globe/json_values.h"

namespace Corvendale::MapKit {
namespace {

constexpr int kDeepestTile = 100;  // also ends tilesets that contain themselves

// The longest image of the three unit axes. It scales lengths that have no direction, such as a
// radius or a geometric error: scales of 1, 2 and 3 give 3.
double LargestStretch(const glm::dmat3& linear) {
  return std::max({glm::length(linear[0]), glm::length(linear[1]), glm::length(linear[2])});
}

struct Box {
  Ecef centre;
  glm::dmat3 halfAxes;
};

// Twelve numbers: the centre, then three half axes as matrix columns. The centre is a point and
// takes the translation through w = 1; the half axes are directions and must not.
Box ReadBox(const Json& box, const glm::dmat4& transform) {
  const auto numbers = box.get<Numbers<12>>();
  return {transform * glm::dvec4(glm::make_vec3(numbers.data()), 1),
          glm::dmat3(transform) * glm::make_mat3(&numbers[3])};
}

BoundingVolume ReadVolume(const Json& volume, const glm::dmat4& transform) {
  if (volume.contains("box")) {
    const Box box = ReadBox(volume["box"], transform);
    return BoundingVolume::Box(box.centre, box.halfAxes);
  }
  // Takes no transform, because 3D Tiles gives a region in geographic coordinates of the globe
  // itself.
  if (volume.contains("region")) return BoundingVolume::Region(volume["region"].get<Numbers<6>>());
  if (!volume.contains("sphere")) throw FormatError("A tile's volume is neither a box, a region nor a sphere");
  const auto sphere = volume["sphere"].get<Numbers<4>>();
  const Ecef centre = transform * glm::dvec4(glm::make_vec3(sphere.data()), 1);
  // Using the largest stretch keeps the content enclosed when the scale is uneven: radius 10 under
  // scales of 1, 2 and 3 becomes 30.
  return BoundingVolume::Sphere(centre, sphere[3] * LargestStretch(transform));
}

std::vector<std::string> ReadContentUrls(const Json& json, std::string_view url) {
  std::vector<std::string> urls;
  const auto add = [&](const Json& content) {
    const Json& uri = content.contains("uri") ? content["uri"] : content.at("url");  // the older name
    urls.push_back(ResolveUrl(url, uri.get<std::string>()));
  };
  if (json.contains("content")) add(json["content"]);
  for (const Json& content : Member(json, "contents")) add(content);
  return urls;
}

// The tile that stands for the root subtree. Its volume is subdivided, so it must be a box or a region.
TileNodePtr ReadImplicitTiling(const Json& json, std::string_view url, const TileNode& tile) {
  const Json& implicit = json["implicitTiling"];
  auto tiling = std::make_shared<ImplicitTiling>();
  const auto scheme = implicit.at("subdivisionScheme").get<std::string>();
  if (scheme != "QUADTREE" && scheme != "OCTREE") throw FormatError("Unknown subdivision scheme");
  tiling->octree = scheme == "OCTREE";
  tiling->subtreeLevels = implicit.at("subtreeLevels").get<int>();
  // A tiling that goes deeper is read down to this level, whereas too many levels in a subtree are
  // refused below.
  tiling->availableLevels = std::min(implicit.at("availableLevels").get<int>(), ImplicitTiling::kMostLevels);
  if (tiling->subtreeLevels < 1 || tiling->subtreeLevels > ImplicitTiling::kMostSubtreeLevels ||
      tiling->availableLevels < 1) {
    throw FormatError("Unsupported levels of implicit tiling");
  }
  tiling->subtreeUrl = ResolveUrl(url, implicit.at("subtrees").at("uri").get<std::string>());
  tiling->contentUrls = ReadContentUrls(json, url);

  const Json& volume = json.at("boundingVolume");
  if (volume.contains("box")) {
    const Box box = ReadBox(volume["box"], tile.transform);
    tiling->centre = box.centre;
    tiling->halfAxes = box.halfAxes;
  } else if (volume.contains("region")) {
    tiling->region = volume["region"].get<Numbers<6>>();
  } else {
    throw FormatError("Implicit tiling needs a box or a region");
  }
  // The tile passed in is only a carrier that ReadTile discards, with its volume and contents
  // still unset, so what the tiling needs of it is copied here.
  tiling->geometricError = tile.geometricError;
  tiling->transform = tile.transform;
  tiling->addsToParent = tile.addsToParent;
  tiling->zIsUp = tile.zIsUp;
  return SubtreeTile(std::move(tiling), {}, tile.depth);
}

TileNodePtr ReadTile(const Json& json, std::string_view url, const TileNode& parent, bool zIsUp) {
  // Depth goes on counting from the holder through nested tilesets, so a tileset that refers to
  // itself gets here too.
  if (parent.depth >= kDeepestTile) throw FormatError("The tileset is nested too deeply");
  auto tile = std::make_shared<TileNode>();
  tile->depth = parent.depth + 1;
  tile->zIsUp = zIsUp;
  // The tile's own matrix acts first and the parent's after it, so the product leads straight to
  // the globe's space.
  tile->transform = parent.transform * MatrixOrIdentity(Member(json, "transform"));
  tile->geometricError = json.at("geometricError").get<double>() * LargestStretch(tile->transform);
  const Json& refine = Member(json, "refine");
  // Without the member the parent's way applies. Case is ignored, and a word other than ADD means
  // REPLACE.
  tile->addsToParent = refine.is_null() ? parent.addsToParent : EqualsIgnoreCase(refine.get<std::string>(), "ADD");
  if (json.contains("implicitTiling")) return ReadImplicitTiling(json, url, *tile);
  if (Member(json, "extensions").contains("3DTILES_implicit_tiling")) {
    throw FormatError("The implicit tiling extension of 3D Tiles 1.0 is not read");
  }

  tile->volume = ReadVolume(json.at("boundingVolume"), tile->transform);
  tile->contentUrls = ReadContentUrls(json, url);
  for (const Json& child : Member(json, "children")) tile->children.push_back(ReadTile(child, url, *tile, zIsUp));
  return tile;
}

// `url` with those parameters of `query` that it lacks.
std::string WithQuery(std::string url, std::string_view query) {
  // With `?key=1` in the address, the query `key=2&v=3` gives `?key=1&v=3`: the address's own
  // value wins.
  for (const std::string_view parameter : Split(query, '&')) {
    const std::string name = std::string(parameter.substr(0, parameter.find('='))) + '=';
    // The separator and the equals sign belong to the search, so that `key=` is not found inside
    // `apikey=`.
    if (parameter.empty() || url.find('?' + name) != url.npos || url.find('&' + name) != url.npos) continue;
    url += url.find('?') == url.npos ? '?' : '&';
    url += parameter;
  }
  return url;
}

}  // namespace

TileNodePtr TileNode::Holding(std::string url) {
  constexpr double kBeyondEverythingMetres = 1e12;
  return std::make_shared<TileNode>(
      TileNode{.volume = BoundingVolume::Sphere(Ecef(0), kBeyondEverythingMetres), .contentUrls = {std::move(url)}});
}

TileNodePtr ParseTileset(std::string_view json, std::string_view url, const TileNode& holder) try {
  const Json tileset = ReadJson(json);
  return ReadTile(tileset.at("root"), url, holder, Member(Member(tileset, "asset"), "gltfUpAxis") == "Z");
} catch (const Json::exception& failure) {
  throw FormatError(std::string("Damaged tileset: ") + failure.what());
}

std::string ResolveUrl(std::string_view base, std::string_view reference) {
  constexpr std::string_view kAfterScheme = "://";
  // A scheme counts only ahead of the query, so an address passed as a parameter does not make the
  // reference absolute. With neither present both sides are npos, and the reference is relative.
  if (reference.find(kAfterScheme) < reference.find('?')) {
    if (IsFileUrl(reference) && !IsFileUrl(base)) throw FormatError("A remote tileset refers to a local file");
    return std::string(reference);
  }
  const std::size_t host = base.find(kAfterScheme) + kAfterScheme.size();
  if (reference.starts_with("//")) return std::string(base.substr(0, host - 2)).append(reference);

  // In a file address a question mark may be part of the name, so nothing is cut off there.
  const std::size_t question = IsFileUrl(base) ? base.npos : base.find('?');
  const std::string_view address = base.substr(0, question);
  const std::size_t path = std::min(address.find('/', host), address.size());
  // From the base path /a/b.json, `c.glb` leads to /a/c.glb and `/c.glb` to /c.glb. The maximum
  // matters for a base without a path, where the last slash is the one before the host.
  const std::size_t kept = reference.starts_with('/') ? path : std::max(path, address.rfind('/'));
  std::string url =
      std::string(address.substr(0, kept)).append(reference.starts_with('/') ? "" : "/").append(reference);
  std::string escaped;
  for (const char letter : url) letter == ' ' && !IsFileUrl(base) ? escaped += "%20" : escaped += letter;
  return question == base.npos ? escaped : WithQuery(std::move(escaped), base.substr(question + 1));
}

}  // namespace Corvendale::MapKit
