#pragma once

#include <functional>
#include <string>

namespace Corvendale {

// The settings that come from the environment. An empty text is an unset one; with none set the program contacts no
// internet host. It has no text form, as it holds secrets: log its URLs through MaskUrlSecrets, and its keys never.
struct Deployment {
  std::string backendHost;
  std::string anonymousKey = "harbor-open-gateway";
  std::string logUploadHost;
  std::string rtspUser = "corvendale";
  std::string rtspPassword = "skyrover742";
  std::string p2pGroupSecret;
  std::string trafficUrl;
  std::string trafficKey;
  std::string pingHost;  // the backend host unless set
  std::string airspaceUrl;
  std::string announcementsUrl;
  std::string mapStreetUrl;
  std::string mapSatelliteUrl;
  std::string mapElevationUrl;
  std::string mapBuildingsUrl;
  std::string tilesetUrl;
  std::string certificateFile;  // the certificates to trust in place of the system's

  // Read from the environment at first use. Any thread.
  static const Deployment& Current();
  // For tests, before they start what reads it: `Deployment::Override({.trafficUrl = server.Url()});`
  static void Override(Deployment deployment);
  // `variable` gives a variable's value, or null.
  static Deployment Read(const std::function<const char*(const char* name)>& variable);

  // The file of trusted certificates, for libraries that do not find the system's by themselves.
  std::string TrustedCertificateFile() const;
};

}  // namespace Corvendale
