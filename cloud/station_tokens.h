// Station tokens: what a signed-in station brings to the relay. Every
// successful sign-in draws one (256 random bits); the service keeps only its
// SHA-256 digest, with the account and an expiry that moves on while the
// token is in use. Changing the station's password or the operator's revoke
// command ends all of a station's tokens.
#pragma once

#include <optional>
#include <string>

class CloudContext;

// The request header that carries the token. A relay that does not know it
// ignores it, so the relay's wire stays as it was.
inline constexpr const char* kStationTokenHeader = "X-Station-Token";

struct StationIdentity {
  std::string uid;
  std::string account;
};

// A new token for the account; nothing when none could be drawn or stored.
std::optional<std::string> issueStationToken(CloudContext& ctx, const std::string& uid,
                                             const std::string& account);
// The station the token was issued to, while it is valid; nothing for an
// unknown, expired or revoked token (or when the database cannot be asked).
// A token checked in the last few seconds is taken from memory, so the
// relay's commands don't each cost a lookup; revoking in this process
// forgets it at once, another process's memory within those seconds.
// *databaseFailed (when given) tells "the database could not be asked" apart
// from "not valid".
std::optional<StationIdentity> checkStationToken(CloudContext& ctx, const std::string& token,
                                                 bool* databaseFailed = nullptr);
// Ends every token of the account; how many in *revoked.
bool revokeStationTokens(CloudContext& ctx, const std::string& account,
                         std::string* error = nullptr, unsigned long long* revoked = nullptr);
