/*
 * Generates a self-signed P-256 CA and a server certificate it signs, all in memory, and returns
 * both certificates and the server key as PEM text. new_certificate fills the fields the two
 * certificates share. add_extension builds each extension with the CA as issuer, so key
 * identifiers can be derived from it. pem serialises through a memory BIO. A failure that check
 * sees throws std::runtime_error naming the step.
 */
#include "test_certificates.h"

#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace tls_test {

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificates: ") + what);
}

Key new_key() {
  Key key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key generation");
  return key;
}

void add_extension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // Passing the issuer lets authorityKeyIdentifier keyid be taken from the CA's own subject key
  // identifier.
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  check(extension != nullptr, "extension");
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

Certificate new_certificate(long serial, const std::string& common_name, EVP_PKEY* key) {
  Certificate certificate(X509_new());
  // Version value 2 means X.509 v3, which extensions need.
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
  // Valid from an hour ago until a day from now, so a slightly late clock still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1, 0);
  X509_set_pubkey(certificate.get(), key);
  return certificate;
}

template <class Write>
std::string pem(Write write) {
  BIO* bio = BIO_new(BIO_s_mem());
  check(write(bio) == 1, "PEM output");
  char* data = nullptr;
  // The memory BIO's data is not NUL-terminated, so the returned length is used to copy it out
  // before the BIO is freed.
  const long size = BIO_get_mem_data(bio, &data);
  std::string text(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return text;
}

}  // namespace

TestCertificates make_test_certificates(const std::vector<std::string>& host_names) {
  const Key ca_key = new_key();
  const Certificate ca = new_certificate(1, "Loopback Test CA", ca_key.get());
  // Issuer equals subject, and it is signed with its own key below, so the CA is self-signed.
  X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
  add_extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  add_extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  add_extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  check(X509_sign(ca.get(), ca_key.get(), EVP_sha256()) > 0, "signing the CA");

  const Key server_key = new_key();
  // The first host becomes the common name, or localhost when the list is empty.
  const Certificate server = new_certificate(2, host_names.empty() ? "localhost" : host_names.front(),
                                             server_key.get());
  X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
  std::string alt_names = "IP:127.0.0.1";
  for (const std::string& host : host_names) alt_names += ",DNS:" + host;
  add_extension(server.get(), ca.get(), NID_subject_alt_name, alt_names);
  add_extension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  add_extension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
  add_extension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  add_extension(server.get(), ca.get(), NID_subject_key_identifier, "hash");
  // keyid copies the CA's subject key identifier, so the CA's own hash extension must be added
  // before this line.
  add_extension(server.get(), ca.get(), NID_authority_key_identifier, "keyid");
  check(X509_sign(server.get(), ca_key.get(), EVP_sha256()) > 0, "signing the server certificate");

  return {pem([&](BIO* bio) { return PEM_write_bio_X509(bio, ca.get()); }),
          pem([&](BIO* bio) { return PEM_write_bio_X509(bio, server.get()); }),
          pem([&](BIO* bio) {
            // The key is written without a cipher or passphrase.
            return PEM_write_bio_PrivateKey(bio, server_key.get(), nullptr, nullptr, 0, nullptr, nullptr);
          })};
}

}  // namespace tls_test
