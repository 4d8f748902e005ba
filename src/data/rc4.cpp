#include "data/rc4.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>
#include <mutex>

namespace {

// RC4 lives in OpenSSL 3's legacy provider; loading it replaces the implicit
// default provider, so both are loaded explicitly, once per process.
EVP_CIPHER* rc4Cipher() {
  static EVP_CIPHER* cipher = [] {
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
    return EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
  }();
  return cipher;
}

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

}  // namespace

std::string rc4(std::string_view key, std::string_view data) {
  if (key.empty() || key.size() > 256 || data.empty()) return {};
  EVP_CIPHER* cipher = rc4Cipher();
  if (!cipher) return {};
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return {};
  // The key length must be set before the key itself, or OpenSSL keys the
  // cipher with its default 16 bytes and other lengths give wrong output.
  if (EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(key.size())) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr,
                         reinterpret_cast<const unsigned char*>(key.data()), nullptr) != 1) {
    return {};
  }
  std::string out(data.size(), '\0');
  int len = 0;
  if (EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                        reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size())) != 1) {
    return {};
  }
  out.resize(static_cast<std::size_t>(len));
  return out;
}
