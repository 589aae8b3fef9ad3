#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/files.h"

namespace Corvendale::Testing {

// A server's PEM files. They last as long as the authority that issued them.
struct ServerCertificate {
  std::filesystem::path certificateFile;
  std::filesystem::path keyFile;
};

// A newly generated certificate authority that nobody trusts yet.
class CertificateAuthority {
 public:
  CertificateAuthority();
  ~CertificateAuthority();

  // Its own certificate: the value for SSL_CERT_FILE.
  std::filesystem::path File() const { return folder / "authority.pem"; }
  // Makes it the one that this process trusts, for the rest of the test.
  void Trust() const;
  ServerCertificate Issue(const std::string& alternativeNames = "DNS:localhost,IP:127.0.0.1,IP:::1");

 private:
  struct Identity;

  TemporaryFolder folder;
  std::unique_ptr<Identity> identity;
  long issued = 0;
};

}  // namespace Corvendale::Testing
