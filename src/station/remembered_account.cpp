/*
 * Saves and reads the remembered station account as two escaped lines in one file, which is
 * written atomically with owner-only permissions.
 */
#include "station/remembered_account.h"

#include "data/atomic_file.h"
#include "data/text.h"

RememberedAccount::RememberedAccount(std::string stationFolder)
    : folder_(std::move(stationFolder)) {}

std::string RememberedAccount::path() const { return folder_ + "/remembered-account"; }

// The file is two lines: the account name, then the password, each written
// with escapes for "\" and line breaks so any password survives.
namespace {

std::string escapeLine(const std::string& s) {
  return text::replaceAll(text::replaceAll(text::replaceAll(s, "\\", "\\\\"), "\n", "\\n"), "\r",
                          "\\r");
}

// Reverses escapeLine: a backslash followed by n becomes a line break, followed by r a carriage
// return, and followed by anything else that character; a final lone backslash stays as it is.
std::string unescapeLine(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[++i];
      out.push_back(c == 'n' ? '\n' : c == 'r' ? '\r' : c);
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

}  // namespace

std::optional<StationAccount> RememberedAccount::load() const {
  auto bytes = files::readWhole(path());
  if (!bytes) return std::nullopt;
  // Escaped values hold no raw line break, so the first one ends the name; only one trailing break
  // is removed from the password.
  std::size_t nl = bytes->find('\n');
  if (nl == std::string::npos) return std::nullopt;
  std::string second = bytes->substr(nl + 1);
  if (!second.empty() && second.back() == '\n') second.pop_back();
  StationAccount a{unescapeLine(bytes->substr(0, nl)), unescapeLine(second)};
  if (a.user.empty() || a.password.empty()) return std::nullopt;
  return a;
}

bool RememberedAccount::save(const StationAccount& a) const {
  return files::writeAtomically(path(), escapeLine(a.user) + "\n" + escapeLine(a.password) + "\n",
                                0600);
}
