// Requests to the account service: a POST to base + "/api.php?action=" +
// action with a form body that ends in "&appid=" + application id +
// "&sign=" + MD5(action + secret + T), T the UTC+8 Unix time rounded down to
// the signing period. The body goes out in GBK, as the service expects.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/clock.h"
#include "data/deployment.h"

class HttpAccess;

class AccountClient {
 public:
  AccountClient(HttpAccess& http, const Deployment& deployment, const Clock& clock);

  // Sends the action with the given form fields (values are escaped where
  // they would change the form: "%", "&", "=" and "+"), returns the reply text.
  std::string call(std::string_view action,
                   const std::vector<std::pair<std::string, std::string>>& fields = {});
  // The form body, as sent but before the GBK conversion.
  std::string body(std::string_view action,
                   const std::vector<std::pair<std::string, std::string>>& fields) const;
  std::string signature(std::string_view action) const;

 private:
  HttpAccess& http_;
  const Deployment& deployment_;
  const Clock& clock_;
};

// A form value with the characters that would split or change the form
// ("%", "&", "=", "+") percent-escaped; everything else as it is.
std::string formValue(std::string_view value);
