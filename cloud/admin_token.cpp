/*
 * Checks the X-Admin-Token header against the configured token by comparing SHA-256 digests of
 * both in constant time; a mismatch, or a failed digest, answers 403 in plain text.
 */
#include "admin_token.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "cloud_context.h"
#include "replies.h"

bool sameSecret(const std::string& given, const std::string& expected) {
  if (expected.empty()) return false;
  unsigned char a[EVP_MAX_MD_SIZE], b[EVP_MAX_MD_SIZE];
  unsigned int la = 0, lb = 0;
  if (EVP_Digest(given.data(), given.size(), a, &la, EVP_sha256(), nullptr) != 1 ||
      EVP_Digest(expected.data(), expected.size(), b, &lb, EVP_sha256(), nullptr) != 1) {
    return false;
  }
  // SHA-256 digests are both 32 bytes, so equal lengths hold and CRYPTO_memcmp's time depends on
  // neither token's content.
  return la == lb && CRYPTO_memcmp(a, b, la) == 0;
}

bool checkAdminToken(const httplib::Request& req, httplib::Response& res, const CloudContext& ctx) {
  if (sameSecret(req.get_header_value("X-Admin-Token"), ctx.config().adminToken)) return true;
  answer(res, "forbidden\n", 403, kPlainType);
  return false;
}
