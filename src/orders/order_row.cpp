/*
 * Checks order rows before they are written and reads them back from relay replies. Quantity texts
 * are limited to five digits so they always fit kMaxQuantity. orderRowProblem compares each field
 * with the table's column sizes. parseOrderRows turns reply fields into StoredOrder in
 * kOrderFields order.
 */
#include "orders/order_row.h"

#include "data/relay_client.h"
#include "data/text.h"

namespace {

// The table's column sizes, in characters.
constexpr std::size_t kNameChars = 200;
constexpr std::size_t kUnitChars = 20;
constexpr std::size_t kIdDigits = 11;

// Counts UTF-8 characters by skipping continuation bytes (top bits 10), e.g. "牛奶" is 6 bytes but 2
// characters.
std::size_t characters(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

bool isQuantity(std::string_view text) {
  // Five digits at most keeps the value within 0..99999; leading zeros pass, so "00012" reads as
  // 12.
  return !text.empty() && text.size() <= 5 && isDigits(text);
}

std::optional<long long> readQuantity(std::string_view text) {
  if (!isQuantity(text)) return std::nullopt;
  long long n = 0;
  // Five digits cannot overflow, so no range check is needed.
  for (char c : text) n = n * 10 + (c - '0');
  return n;
}

std::string orderRowProblem(const OrderRow& row) {
  // The date must be exactly 10 digits.
  if (row.date.size() != 10 || !isDigits(row.date)) return "订单日期不对";
  if (!isDigits(row.staff) || row.staff.size() > kIdDigits) return "配送员编号只能是数字";
  if (!isDigits(row.product) || row.product.size() > kIdDigits) return "乳品编号只能是数字";
  if (row.number < 0 || row.number > kMaxQuantity) return "数量应为0到99999的整数";
  if (characters(row.milkname) > kNameChars) return "乳品名称太长";
  if (characters(row.company) > kUnitChars) return "单位太长";
  return {};
}

std::vector<StoredOrder> parseOrderRows(std::string_view reply, int* malformed) {
  std::vector<StoredOrder> out;
  int bad = 0;
  for (std::vector<std::string>& f : RelayClient::splitReply(reply)) {
    // Fields map by position onto id, date, staff, product, milkname, company, number; any other
    // count is tallied as malformed.
    if (f.size() != 7) {
      ++bad;
      continue;
    }
    out.push_back({std::move(f[0]), std::move(f[1]), std::move(f[2]), std::move(f[3]),
                   std::move(f[4]), std::move(f[5]), std::move(f[6])});
  }
  if (malformed) *malformed = bad;
  return out;
}
