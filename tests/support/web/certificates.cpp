/*
 * Generates a certificate authority and server certificates signed by it, and writes them as PEM
 * files for TLS tests. An Identity holds a key with its certificate; its extensions must be added
 * before SignAndWrite(), because the signature covers them. Files live in the authority's
 * temporary folder.
 */
#include "tests/support/web/certificates.h"

#include <stdexcept>

#include <fmt/format.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "core/settings/deployment.h"

namespace Corvendale::Testing {

namespace {

constexpr long kValiditySeconds = 24 * 60 * 60;

// Turns the failure results of OpenSSL into an exception.
void Require(bool succeeded) {
  if (!succeeded) throw std::runtime_error("Could not generate a certificate");
}

auto CreateFile(const std::filesystem::path& file) {
  std::unique_ptr<BIO, decltype(&BIO_free)> output(BIO_new_file(file.c_str(), "w"), BIO_free);
  Require(output != nullptr);
  return output;
}

}  // namespace

// A key and its certificate.
struct CertificateAuthority::Identity {
  Identity(const std::string& commonName, long serial) {
    // The member initialisers have already made both, and either is null if OpenSSL failed.
    Require(key && certificate);
    X509_set_version(certificate.get(), X509_VERSION_3);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
    // Valid from a day before now to a day after, so a small difference between clocks does no
    // harm.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -kValiditySeconds);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), kValiditySeconds);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate.get()), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  }

  // The value is in the syntax of OpenSSL's configuration files, such as "critical,CA:TRUE".
  void Extend(int kind, const std::string& value) const {
    const std::unique_ptr<X509_EXTENSION, decltype(&X509_EXTENSION_free)> extension(
        X509V3_EXT_conf_nid(nullptr, nullptr, kind, value.c_str()), X509_EXTENSION_free);
    // The certificate takes a copy, so the extension is still freed here. The -1 appends it.
    Require(extension && X509_add_ext(certificate.get(), extension.get(), -1) == 1);
  }

  void SignAndWrite(const Identity& issuer, const std::filesystem::path& file) const {
    // The issuer's name is part of what is signed, so it is set first.
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(issuer.certificate.get()));
    // X509_sign gives the size of the signature, or 0 on failure.
    Require(X509_sign(certificate.get(), issuer.key.get(), EVP_sha256()) > 0);
    Require(PEM_write_bio_X509(CreateFile(file).get(), certificate.get()) == 1);
  }

  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"),
                                                          EVP_PKEY_free};
  std::unique_ptr<X509, decltype(&X509_free)> certificate{X509_new(), X509_free};
};

CertificateAuthority::CertificateAuthority() : identity(std::make_unique<Identity>("Test authority", 1)) {
  identity->Extend(NID_basic_constraints, "critical,CA:TRUE");
  identity->Extend(NID_key_usage, "critical,keyCertSign");
  // Signs with its own key, which makes this a self-signed root.
  identity->SignAndWrite(*identity, File());
}

// Defined here because unique_ptr needs the complete Identity to delete it.
CertificateAuthority::~CertificateAuthority() = default;

void CertificateAuthority::Trust() const {
  // Starts from the current deployment, so its other settings stay as they are.
  Deployment deployment = Deployment::Current();
  deployment.certificateFile = File();
  Deployment::Override(std::move(deployment));
}

ServerCertificate CertificateAuthority::Issue(const std::string& alternativeNames) {
  // The authority has serial 1, so the first server gets 2, while its files are named server-1. No
  // two certificates of one authority share a serial.
  const Identity server("Test server", ++issued + 1);
  const ServerCertificate files{folder / fmt::format("server-{}.pem", issued),
                                folder / fmt::format("server-{}.key", issued)};
  server.Extend(NID_subject_alt_name, alternativeNames);
  server.SignAndWrite(*identity, files.certificateFile);
  // Without a cipher or password the key is written unencrypted, so a server can load it
  // unattended.
  Require(PEM_write_bio_PrivateKey(CreateFile(files.keyFile).get(), server.key.get(), nullptr, nullptr, 0, nullptr,
                                   nullptr) == 1);
  return files;
}

}  // namespace Corvendale::Testing
