#pragma once

#include <optional>
#include <string_view>

#include "core/settings/platform.h"
#include "links/discovery/peer_discovery.h"
#include "video/gstreamer/interactor.h"

// The pipeline of every kind of drone, for each platform. Each gives nothing on a platform that it does not know.
// Text from outside is checked and quoted, so that it cannot add elements: bad text throws std::invalid_argument.

namespace Corvendale::Video::Descriptions {

using Description = std::optional<PipelineStrings>;

// The names of the RTSP sources, by which their bus messages are known.
inline constexpr std::string_view kStatCollector = "statcollector";
inline constexpr std::string_view kSdpDump = "sdpdump";

Description Mavic2(Platform platform, int latencyMs);
Description Mavic3(Platform platform, std::string_view host, std::string_view user, std::string_view password,
                   int latencyMs);
Description Parrot(Platform platform, std::string_view url);
Description ParrotAi(Platform platform, const Links::PeerInfo& peer);

Description DeltaQuad(Platform platform, std::string_view host);
Description DroneLab(Platform platform, std::string_view host);
Description Herelink(Platform platform, std::string_view host);
// Of NordicDrones and XBlade, which send to this machine unasked.
Description PushedRtp(Platform platform, std::string_view unusedAddress = {});
Description Tak(Platform platform, std::string_view url);

PipelineStrings TestPicture();
// Whatever the remote client asks for.
PipelineStrings Remote(std::string_view pipeline);

std::string Mavic3Url(std::string_view host, std::string_view account);
std::string ParrotUrl(std::string_view host);

}  // namespace Corvendale::Video::Descriptions
