/*
 * Fills the deployment settings from environment variables, through one table that pairs each name
 * with its field. The shared instance is read at first use and then kept, so later changes to the
 * environment have no effect. Override assigns to that same instance without a lock, which is why
 * it has to come before any thread that reads; references from Current show the new values.
 */
#include "core/settings/deployment.h"

#include <cstdlib>
#include <utility>

namespace Corvendale {

namespace {

constexpr const char* kSystemCertificateFile = "/etc/ssl/certs/ca-certificates.crt";

// Read handles these in one loop. A new setting needs an entry here, or it keeps its default
// whatever the environment says.
constexpr std::pair<const char*, std::string Deployment::*> kVariables[] = {
    {"ORVANE_BACKEND_HOST", &Deployment::backendHost},
    {"ORVANE_ANONYMOUS_KEY", &Deployment::anonymousKey},
    {"ORVANE_LOG_UPLOAD_HOST", &Deployment::logUploadHost},
    {"ORVANE_RTSP_USER", &Deployment::rtspUser},
    {"ORVANE_RTSP_PASSWORD", &Deployment::rtspPassword},
    {"ORVANE_P2P_GROUP_SECRET", &Deployment::p2pGroupSecret},
    {"ORVANE_TRAFFIC_URL", &Deployment::trafficUrl},
    {"ORVANE_TRAFFIC_KEY", &Deployment::trafficKey},
    {"ORVANE_PING_HOST", &Deployment::pingHost},
    {"ORVANE_AIRSPACE_URL", &Deployment::airspaceUrl},
    {"ORVANE_ANNOUNCEMENTS_URL", &Deployment::announcementsUrl},
    {"ORVANE_MAP_STREET_URL", &Deployment::mapStreetUrl},
    {"ORVANE_MAP_SATELLITE_URL", &Deployment::mapSatelliteUrl},
    {"ORVANE_MAP_ELEVATION_URL", &Deployment::mapElevationUrl},
    {"ORVANE_MAP_BUILDINGS_URL", &Deployment::mapBuildingsUrl},
    {"ORVANE_TILESET_URL", &Deployment::tilesetUrl},
    {"SSL_CERT_FILE", &Deployment::certificateFile},
};

Deployment& Shared() {
  static Deployment deployment = Deployment::Read([](const char* name) { return std::getenv(name); });
  return deployment;
}

}  // namespace

const Deployment& Deployment::Current() { return Shared(); }

void Deployment::Override(Deployment deployment) { Shared() = std::move(deployment); }

Deployment Deployment::Read(const std::function<const char*(const char*)>& variable) {
  Deployment deployment;
  for (const auto& [name, field] : kVariables) {
    const char* value = variable(name);
    // A variable set to an empty text counts as unset and cannot blank out a default.
    if (value != nullptr && *value != '\0') deployment.*field = value;
  }
  // This has to follow the loop, which may still change the backend host.
  if (deployment.pingHost.empty()) deployment.pingHost = deployment.backendHost;
  return deployment;
}

std::string Deployment::TrustedCertificateFile() const {
  return certificateFile.empty() ? kSystemCertificateFile : certificateFile;
}

}  // namespace Corvendale
