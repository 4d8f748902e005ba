/*
 * Reads and writes the deployment settings as key=value lines of one INI section by looking each
 * key up in three tables of member pointers: text, whole-number and on/off values. load hands
 * every pair of the section to apply, which sets the member of the first entry with that key and
 * ignores unknown keys. save walks the same tables in their order, so the written file lists every
 * key. A new setting needs one table entry.
 */
#include "data/deployment.h"

#include <charconv>
#include <string_view>
#include <utility>

#include "data/atomic_file.h"
#include "data/ini_reader.h"

namespace {

struct TextKey {
  const char* name;
  std::string Deployment::*member;
};
struct NumberKey {
  const char* name;
  int Deployment::*member;
};

// The file's keys are the member names in snake_case; the order here is the
// order they are written in.
const TextKey kTextKeys[] = {
    {"account_base", &Deployment::accountBase},
    {"relay_base", &Deployment::relayBase},
    {"relay_key", &Deployment::relayKey},
    {"app_id", &Deployment::appId},
    {"sign_secret", &Deployment::signSecret},
    {"mall_base", &Deployment::mallBase},
    {"staff_site_base", &Deployment::staffSiteBase},
    {"qr_image_base", &Deployment::qrImageBase},
    {"area_base", &Deployment::areaBase},
    {"ip_lookup_base", &Deployment::ipLookupBase},
    {"wx_open_base", &Deployment::wxOpenBase},
    {"wx_app_id", &Deployment::wxAppId},
    {"maker_site", &Deployment::makerSite},
    {"db_host", &Deployment::dbHost},
    {"db_ssl_ca", &Deployment::dbSslCa},
    {"initial_staff_password", &Deployment::initialStaffPassword},
    {"extra_ca_file", &Deployment::extraCaFile},
    {"update_host", &Deployment::updateHost},
    {"update_public_key", &Deployment::updatePublicKey},
};
const NumberKey kNumberKeys[] = {
    {"sign_period", &Deployment::signPeriod},
    {"db_port", &Deployment::dbPort},
    {"db_timeout_seconds", &Deployment::dbTimeoutSeconds},
    {"new_order_poll_seconds", &Deployment::newOrderPollSeconds},
};

struct FlagKey {
  const char* name;
  bool Deployment::*member;
};
const FlagKey kFlagKeys[] = {
    {"stress_test_orders", &Deployment::stressTestOrders},
};

constexpr std::string_view kSection = "deployment";

void apply(Deployment& d, std::string_view key, std::string_view value) {
  for (const auto& k : kTextKeys) {
    if (key == k.name) {
      d.*k.member = std::string(value);
      return;
    }
  }
  for (const auto& k : kNumberKeys) {
    if (key == k.name) {
      int v = 0;
      // A number must fill the whole value: "60" sets 60, while "60s" or an empty value keeps the
      // current number; a leading minus is accepted.
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
      // A value that is not a whole number keeps the default.
      if (ec == std::errc() && end == value.data() + value.size()) d.*k.member = v;
      return;
    }
  }
  for (const auto& k : kFlagKeys) {
    if (key == k.name) {
      // Only "1" turns a switch on; anything else leaves it off.
      d.*k.member = value == "1";
      return;
    }
  }
}

}  // namespace

bool Deployment::load(const std::string& path) {
  bool missing = false;
  const std::optional<std::string> bytes = files::readWhole(path, &missing);
  // The missing flag turns an absent file into success with nothing changed, while a file that
  // exists but can't be read returns false. Values are laid over the current members, so keys the
  // file lacks keep whatever the object already held.
  if (!bytes) return missing;
  for (const auto& [key, value] : readIniSection(*bytes, kSection)) apply(*this, key, value);
  return true;
}

bool Deployment::save(const std::string& path) const {
  std::string out =
      "# Where the outside services live and the keys shared with them.\n"
      "# Readable only by its owner: it holds secrets.\n[";
  out += kSection;
  out += "]\n";
  for (const auto& k : kTextKeys) out += std::string(k.name) + "=" + this->*k.member + "\n";
  for (const auto& k : kNumberKeys)
    out += std::string(k.name) + "=" + std::to_string(this->*k.member) + "\n";
  for (const auto& k : kFlagKeys)
    out += std::string(k.name) + "=" + (this->*k.member ? "1" : "0") + "\n";
  // Mode 0600 gives read and write to the owner only; text values are written exactly as stored.
  return files::writeAtomically(path, out, 0600);
}
