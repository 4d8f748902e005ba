// Ed25519 signatures over release files. The vendor signs each update
// package with its private key; a station holds only the public key (in its
// deployment settings, as base64 of the 32 raw key bytes) and installs a
// package only when the signature published beside it is good.
// Signatures travel as base64 text of the 64 signature bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace release {

// True only when `signatureBase64` is a valid Ed25519 signature of `bytes`
// under `publicKeyBase64`. A key or signature that does not decode to the
// right length is simply not valid.
bool signatureValid(std::string_view publicKeyBase64, std::string_view bytes,
                    std::string_view signatureBase64);

// The base64 signature of `bytes` with the Ed25519 private key in the PEM
// file; nothing when the file cannot be read or holds no Ed25519 key.
std::optional<std::string> sign(const std::string& privateKeyPemFile, std::string_view bytes);

}  // namespace release
