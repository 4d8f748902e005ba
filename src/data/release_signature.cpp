/*
 * Checks and makes Ed25519 signatures through OpenSSL's EVP interface. signatureValid decodes the
 * base64 key and signature and refuses wrong lengths before any OpenSSL call. It then builds a
 * public key from the raw bytes and verifies in one shot. sign reads a PEM private key and returns
 * the signature as base64. The unique_ptr aliases free the key and the digest context on every
 * return path.
 */
#include "data/release_signature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>

#include "data/text.h"

namespace release {

namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kSignatureBytes = 64;

}  // namespace

bool signatureValid(std::string_view publicKeyBase64, std::string_view bytes,
                    std::string_view signatureBase64) {
  const std::string key = text::fromBase64(publicKeyBase64);
  const std::string sig = text::fromBase64(signatureBase64);
  if (key.size() != kKeyBytes || sig.size() != kSignatureBytes) return false;
  Pkey pkey(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()), key.size()));
  MdCtx ctx(EVP_MD_CTX_new());
  if (!pkey || !ctx) return false;
  // Ed25519 takes no separate digest, so the digest is null and the whole message goes to the
  // one-shot EVP_DigestVerify.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                          reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
}

std::optional<std::string> sign(const std::string& privateKeyPemFile, std::string_view bytes) {
  std::FILE* f = std::fopen(privateKeyPemFile.c_str(), "rb");
  if (!f) return std::nullopt;
  Pkey pkey(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
  // The file is closed as soon as the read returns, whatever it gave; no password callback is
  // passed.
  std::fclose(f);
  if (!pkey || EVP_PKEY_get_id(pkey.get()) != EVP_PKEY_ED25519) return std::nullopt;
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
    return std::nullopt;
  }
  // The buffer starts at the 64 bytes an Ed25519 signature takes. len comes back with the length
  // written, and the string is cut to it.
  std::string sig(kSignatureBytes, '\0');
  std::size_t len = sig.size();
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1) {
    return std::nullopt;
  }
  sig.resize(len);
  return text::base64(sig);
}

}  // namespace release
