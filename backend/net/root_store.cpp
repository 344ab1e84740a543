#include "root_store.h"

#include <memory>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "builtin_roots.h"

namespace net {

RootStore::RootStore(std::string_view pem) : store_(X509_STORE_new()) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  STACK_OF(X509_INFO)* items = PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr);
  for (int i = 0; i < sk_X509_INFO_num(items); ++i)
    if (X509* certificate = sk_X509_INFO_value(items, i)->x509) X509_STORE_add_cert(store_, certificate);
  sk_X509_INFO_pop_free(items, X509_INFO_free);
  BIO_free(bio);
  // What libcurl sets on a store it fills itself: a listed intermediate may
  // end a chain as well.
  X509_STORE_set_flags(store_, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
  // A bundle's trailing text leaves a parse error behind; it must not be
  // taken for a later TLS failure on this thread.
  ERR_clear_error();
}

RootStore::~RootStore() { X509_STORE_free(store_); }

void RootStore::install(SSL_CTX* context) const { SSL_CTX_set1_cert_store(context, store_); }

std::shared_ptr<const RootStore> net_root_store(std::string_view pem) { return std::make_shared<const RootStore>(pem); }

std::shared_ptr<const RootStore> net_builtin_root_store() {
  static const std::shared_ptr<const RootStore> store = net_root_store(builtin_roots);
  return store;
}

}  // namespace net
