// The relay's read replies: rows at "<br>", fields at "*&*" with the relay's
// escapes undone, and the splitting under them. A reply comes from the
// network, so any bytes may arrive.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/relay_client.h"
#include "data/text.h"
#include "fuzz_check.h"

namespace {

bool validUtf8(std::string_view s) { return text::fromCodePoints(text::toCodePoints(s)) == s; }

std::string join(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i) out += separator;
    out += pieces[i];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the field count a caller expects (1..16) and a
  // separator for the plain splitting (1..4 bytes taken from the input).
  const std::size_t fieldCount = data[0] % 16 + 1;
  const std::string_view reply(reinterpret_cast<const char*>(data) + 1, size - 1);

  for (const std::vector<std::string>& row : RelayClient::rows(reply, fieldCount)) {
    FUZZ_CHECK(row.size() == fieldCount);
    for (const std::string& field : row) FUZZ_CHECK(validUtf8(field));
  }
  // Every row keeps its fields, empty ones included, each decoded; the
  // escapes only ever shorten a field.
  const std::string local = text::utf8ToLocal(reply);
  for (const std::string& raw : text::splitNonEmpty(local, "<br>")) {
    const std::vector<std::string> pieces = text::splitKeepEmpty(raw, "*&*");
    const std::vector<std::string> fields = RelayClient::splitRow(raw);
    FUZZ_CHECK(fields.size() == pieces.size());
    for (std::size_t i = 0; i < fields.size() && i < pieces.size(); ++i) {
      FUZZ_CHECK(fields[i] == RelayClient::decodeValue(pieces[i]));
      FUZZ_CHECK(fields[i].size() <= pieces[i].size());
      if (pieces[i].find('&') == std::string::npos) FUZZ_CHECK(fields[i] == pieces[i]);
    }
  }
  // Decoding undoes escaping: a text with every "&" and "<br>" escaped
  // decodes to itself.
  FUZZ_CHECK(RelayClient::decodeValue(text::replaceAll(text::replaceAll(local, "&", "&amp;"),
                                                       "<br>", "&lt;br&gt;")) == local);

  const std::size_t sepLen = data[0] / 16 % 4 + 1;
  if (reply.size() >= sepLen) {
    const std::string_view separator = reply.substr(0, sepLen);
    const std::string_view rest = reply.substr(sepLen);
    const std::vector<std::string> kept = text::splitKeepEmpty(rest, separator);
    // Every piece kept: joined again they are the text.
    FUZZ_CHECK(join(kept, separator) == rest);
    std::vector<std::string> nonEmpty;
    for (const std::string& p : kept) {
      FUZZ_CHECK(p.find(separator) == std::string::npos);
      if (!p.empty()) nonEmpty.push_back(p);
    }
    FUZZ_CHECK(text::splitNonEmpty(rest, separator) == nonEmpty);
  }

  // The write reply reading never throws or reads past the text.
  (void)RelayClient::isWriteSuccess(reply);
  return 0;
}
