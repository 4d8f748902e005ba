/*
 * Stores mall orders and their lines. It creates the tables, replacing an older layout, and places
 * an order in one transaction. It reads orders with their lines and makes single changes, each
 * limited to one shop. Rows become MallOrder through orderFromRow in the column order of
 * kOrderColumns, and readLines then attaches the lines to orders already loaded. Every read and
 * change filters on shop_id, so another shop's order id behaves as if it did not exist. Numbers
 * arrive as strings and pass through storedNumber or storedBig, which yield 0 for anything they
 * cannot read.
 */
#include "order_store.h"

#include <cstdio>
#include <map>

#include "data/clock.h"
#include "data/day_time.h"
#include "data/relay_client.h"
#include "replies.h"
#include "store_connection.h"

namespace {

// The order of these columns must match the indexes 0 to 14 in orderFromRow; changing one means
// changing the other.
constexpr const char* kOrderColumns =
    "`id`,`shop_id`,`order_sn`,`consignee`,`tel`,`area`,`address`,`buyer_id`,`staff_id`,"
    "`transport_num`,`status`,`stop_request`,`stop_asked`,`stop_from`,`stop_to`";

// NULL, empty, or longer than 18 characters gives 0, as does anything other than an optional minus
// followed by digits. The 18-character cap keeps std::stoll within long long range. The nullable
// stop columns therefore read as 0 when unset.
long long storedBig(const std::optional<std::string>& v) {
  if (!v || v->empty() || v->size() > 18) return 0;
  const bool negative = (*v)[0] == '-';
  const std::string digits = negative ? v->substr(1) : *v;
  if (!isDigits(digits)) return 0;
  const long long n = std::stoll(digits);
  return negative ? -n : n;
}

MallOrder orderFromRow(const MysqlConnection::Row& r) {
  MallOrder o;
  o.id = storedNumber(r[0]);
  o.shopId = static_cast<int>(storedNumber(r[1]));
  o.orderSn = r[2].value_or("");
  o.consignee = r[3].value_or("");
  o.tel = r[4].value_or("");
  o.area = r[5].value_or("");
  o.address = r[6].value_or("");
  o.buyerId = storedNumber(r[7]);
  o.staffId = storedNumber(r[8]);
  o.transportNum = storedNumber(r[9]);
  o.status = static_cast<int>(storedNumber(r[10]));
  o.stopRequest = static_cast<int>(storedNumber(r[11]));
  o.stopAsked = storedBig(r[12]);
  o.stopFrom = storedBig(r[13]);
  o.stopTo = storedBig(r[14]);
  return o;
}

// The day an order was placed, as the first eight digits of its number.
std::string dayDigits(long long dayStamp) {
  // The buffer of 16 holds the eight digits and the terminator; the year, month and day are
  // zero-padded to four, two and two digits.
  const LocalDateTime d = DayStamp{dayStamp}.date();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
  return buf;
}

// Accepts at most ten whole digits and, after an optional dot, at most two fraction digits,
// matching DECIMAL(12,2): "12.5" and "12." pass, "1.234" and "-3" fail. This check matters because
// placeOrder writes the deposit into its SQL without quotes.
bool isDecimal(const std::string& s) {
  const auto dot = s.find('.');
  const std::string whole = s.substr(0, dot);
  if (!isDigits(whole) || whole.size() > 10) return false;
  if (dot == std::string::npos) return true;
  const std::string frac = s.substr(dot + 1);
  return frac.size() <= 2 && (frac.empty() || isDigits(frac));
}

}  // namespace

// The probe asks information_schema whether orders has the column stop_from and whether orders
// exists at all. The tables are dropped only when the table exists without that column, and that
// discards the rows they hold.
bool OrderStore::createTables(MysqlConnection& admin, std::string* error) {
  // The first layout of these tables had dates and no stop columns, and no
  // endpoint ever wrote to it: a database that still has it gets the tables
  // anew.
  std::vector<MysqlConnection::Row> rows;
  if (!admin.run("SELECT COUNT(*) FROM `information_schema`.`columns` WHERE "
                 "`table_schema`='mall' AND `table_name`='orders' AND `column_name`='stop_from'",
                 &rows)) {
    if (error) *error = admin.error();
    return false;
  }
  // COUNT(*) comes back as text, so the test compares it with the string "1".
  const bool current = !rows.empty() && rows[0][0] == std::optional<std::string>("1");
  rows.clear();
  if (!admin.run("SELECT COUNT(*) FROM `information_schema`.`tables` WHERE "
                 "`table_schema`='mall' AND `table_name`='orders'",
                 &rows)) {
    if (error) *error = admin.error();
    return false;
  }
  const bool exists = !rows.empty() && rows[0][0] == std::optional<std::string>("1");
  // order_line goes first because its foreign key refers to orders.
  if (exists && !current &&
      !runSchema(admin, {"DROP TABLE IF EXISTS `mall`.`order_line`", "DROP TABLE `mall`.`orders`"},
                 error)) {
    return false;
  }
  // Money is exact: DECIMAL, never a floating type. Days are day stamps
  // (seconds of local midnight, the clock taken as UTC+8), the form the
  // seller pages answer in.
  return runSchema(
      admin,
      {
          "CREATE TABLE IF NOT EXISTS `mall`.`orders` ("
          " `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
          " `shop_id` INT NOT NULL,"
          " `order_sn` VARCHAR(20) NOT NULL,"
          " `consignee` VARCHAR(100) NOT NULL DEFAULT '',"
          " `tel` VARCHAR(50) NOT NULL DEFAULT '',"
          " `area` VARCHAR(100) NOT NULL DEFAULT '',"
          " `address` VARCHAR(255) NOT NULL DEFAULT '',"
          " `buyer_id` INT NOT NULL DEFAULT 0,"
          " `staff_id` INT NOT NULL DEFAULT 0,"
          " `transport_num` INT NOT NULL DEFAULT 0,"
          " `status` TINYINT NOT NULL DEFAULT 1,"
          " `stop_request` TINYINT NOT NULL DEFAULT 0,"
          " `stop_asked` BIGINT NULL,"
          " `stop_from` BIGINT NULL,"
          " `stop_to` BIGINT NULL,"
          " `created` TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,"
          " UNIQUE KEY `shop_order` (`shop_id`, `order_sn`),"
          " KEY `shop_status` (`shop_id`, `status`)"
          ") ENGINE=InnoDB AUTO_INCREMENT=5001 DEFAULT CHARSET=utf8mb4",
          "CREATE TABLE IF NOT EXISTS `mall`.`order_line` ("
          " `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
          " `order_id` INT NOT NULL,"
          " `goods_id` INT NOT NULL,"
          " `quantity` INT NOT NULL DEFAULT 1,"
          " `deposit` DECIMAL(12,2) NOT NULL DEFAULT 0,"
          " `first_day` BIGINT NOT NULL,"
          " `last_day` BIGINT NOT NULL,"
          " KEY `order_id` (`order_id`),"
          " KEY `days` (`last_day`, `first_day`),"
          " CONSTRAINT `line_order` FOREIGN KEY (`order_id`) REFERENCES `orders` (`id`)"
          "   ON DELETE CASCADE"
          ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
      },
      error);
}

// Checks every line first, then checks outside the transaction that each goods row belongs to the
// shop. Inside the transaction it inserts the order under a temporary number, reads its id, writes
// the real number and inserts the lines. Any failure rolls back and puts the reason in *error.
// transport_num and the stop columns are not inserted and take the table's defaults.
std::optional<MallOrder> OrderStore::placeOrder(MallOrder o, std::string* error) {
  auto failed = [&](const std::string& why) -> std::optional<MallOrder> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (o.shopId <= 0) return failed("no shop");
  if (o.lines.empty()) return failed("an order needs at least one line");
  for (const MallOrderLine& l : o.lines) {
    // Quantity must be 1 to 1000, and a line's days must be positive with lastDay not before
    // firstDay.
    if (l.goodsId <= 0 || l.quantity <= 0 || l.quantity > 1000) return failed("bad line");
    if (l.firstDay <= 0 || l.lastDay < l.firstDay) return failed("bad delivery days");
    if (!isDecimal(l.deposit)) return failed("bad deposit");
  }
  StoreConnection c(ctx_);
  std::vector<MysqlConnection::Row> rows;
  // The goods must be the shop's.
  for (const MallOrderLine& l : o.lines) {
    rows.clear();
    // This issues one query per line, so an order of n lines costs n lookups before the
    // transaction begins.
    if (!c.run("SELECT `id` FROM `goods` WHERE `id`=" + std::to_string(l.goodsId) +
                   " AND `shop_id`=" + std::to_string(o.shopId),
               &rows)) {
      return failed(c.error());
    }
    if (rows.empty()) return failed("goods " + std::to_string(l.goodsId) + " is not the shop's");
  }
  const long long placed = DayStamp::of(SystemClock().now()).seconds;
  if (!c.run("START TRANSACTION")) return failed(c.error());
  auto rollback = [&](const std::string& why) {
    c.run("ROLLBACK");
    return failed(why);
  };
  // A number of its own until the order's id is known.
  const auto tmp = randomHex(8);
  // The temporary number has to be distinct because of the unique key on (shop_id, order_sn); "n"
  // plus random hex keeps concurrent inserts from clashing.
  if (!tmp) return rollback("no random number");
  if (!c.run("INSERT INTO `orders` (`shop_id`,`order_sn`,`consignee`,`tel`,`area`,`address`,"
             "`buyer_id`,`staff_id`,`status`) VALUES (" +
             std::to_string(o.shopId) + "," + c.q("n" + *tmp) + "," + c.q(o.consignee) + "," +
             c.q(o.tel) + "," + c.q(o.area) + "," + c.q(o.address) + "," +
             std::to_string(o.buyerId) + "," + std::to_string(o.staffId) + "," +
             std::to_string(o.status) + ")")) {
    return rollback(c.error());
  }
  rows.clear();
  // LAST_INSERT_ID is per connection, so it is the id of the row just inserted on c.
  if (!c.run("SELECT LAST_INSERT_ID()", &rows) || rows.empty()) return rollback(c.error());
  o.id = storedNumber(rows[0][0]);
  // The number: the day it was placed and the order's running number.
  char seq[16];
  // Only the last six digits of the id are kept, zero-padded: id 5001 becomes "005001" and id
  // 1234567 becomes "234567". With the eight day digits the number has 14 characters, within
  // VARCHAR(20).
  std::snprintf(seq, sizeof seq, "%06ld", o.id % 1000000);
  o.orderSn = dayDigits(placed) + seq;
  if (!c.run("UPDATE `orders` SET `order_sn`=" + c.q(o.orderSn) +
             " WHERE `id`=" + std::to_string(o.id))) {
    return rollback(c.error());
  }
  for (const MallOrderLine& l : o.lines) {
    if (!c.run("INSERT INTO `order_line` (`order_id`,`goods_id`,`quantity`,`deposit`,`first_day`,"
               "`last_day`) VALUES (" +
               std::to_string(o.id) + "," + std::to_string(l.goodsId) + "," +
               std::to_string(l.quantity) + "," + l.deposit + "," + std::to_string(l.firstDay) +
               "," + std::to_string(l.lastDay) + ")")) {
      return rollback(c.error());
    }
  }
  // If COMMIT fails, a ROLLBACK is still sent before the error is returned.
  if (!c.run("COMMIT")) return rollback(c.error());
  return o;
}

// The three outcomes differ: nullopt when the query fails, an empty string when the shop has no
// orders, otherwise the number of the order with the highest id.
std::optional<std::string> OrderStore::latestOrderSn(int shopId) {
  StoreConnection c(ctx_);
  std::vector<MysqlConnection::Row> rows;
  if (!c.run("SELECT `order_sn` FROM `orders` WHERE `shop_id`=" + std::to_string(shopId) +
                 " ORDER BY `id` DESC LIMIT 1",
             &rows)) {
    return std::nullopt;
  }
  return rows.empty() ? std::string() : rows[0][0].value_or("");
}

// byId holds pointers into orders; they stay valid because the vector is never resized inside the
// loop. An empty list runs no query and returns true. Lines are appended in order_line id order,
// with an empty goods name when the goods row is gone (LEFT JOIN and IFNULL). Existing lines are
// not cleared, so callers pass freshly read orders. A failure in a later chunk returns false after
// earlier chunks already have their lines.
bool OrderStore::readLines(StoreConnection& c, std::vector<MallOrder>& orders) {
  // In chunks, so a long listing makes no statement too long.
  for (std::size_t i = 0; i < orders.size(); i += 500) {
    const std::size_t end = std::min(orders.size(), i + 500);
    std::map<long, MallOrder*> byId;
    std::string ids;
    for (std::size_t k = i; k < end; ++k) {
      byId[orders[k].id] = &orders[k];
      ids += (ids.empty() ? "" : ",") + std::to_string(orders[k].id);
    }
    std::vector<MysqlConnection::Row> rows;
    if (!c.run("SELECT `l`.`order_id`,`l`.`goods_id`,IFNULL(`g`.`name`,''),`l`.`quantity`,"
               "`l`.`deposit`,`l`.`first_day`,`l`.`last_day` FROM `order_line` `l` LEFT JOIN "
               "`goods` `g` ON `g`.`id`=`l`.`goods_id` WHERE `l`.`order_id` IN (" +
                   ids + ") ORDER BY `l`.`id`",
               &rows)) {
      return false;
    }
    for (const auto& r : rows) {
      auto it = byId.find(storedNumber(r[0]));
      if (it == byId.end()) continue;
      MallOrderLine l;
      l.goodsId = storedNumber(r[1]);
      l.goodsName = r[2].value_or("");
      l.quantity = storedNumber(r[3]);
      l.deposit = r[4].value_or("0");
      l.firstDay = storedBig(r[5]);
      l.lastDay = storedBig(r[6]);
      it->second->lines.push_back(std::move(l));
    }
  }
  return true;
}

// A status of 0 means any status; each of the other filters is added only when set. Either query
// failing gives nullopt instead of a partial list.
std::optional<std::vector<MallOrder>> OrderStore::listOrders(int shopId, const OrderFilter& f) {
  StoreConnection c(ctx_);
  std::string where = "`shop_id`=" + std::to_string(shopId);
  if (f.status != 0) where += " AND `status`=" + std::to_string(f.status);
  if (f.staffId) where += " AND `staff_id`=" + std::to_string(*f.staffId);
  if (f.orderSn) where += " AND `order_sn`=" + c.q(*f.orderSn);
  if (f.stopRequest) where += " AND `stop_request`=" + std::to_string(*f.stopRequest);
  if (f.newerThan) {
    // Order numbers are digits growing with time.
    where += " AND CAST(`order_sn` AS UNSIGNED) > CAST(" + c.q(*f.newerThan) + " AS UNSIGNED)";
  }
  std::vector<MysqlConnection::Row> rows;
  if (!c.run(std::string("SELECT ") + kOrderColumns + " FROM `orders` WHERE " + where +
                 " ORDER BY `id`",
             &rows)) {
    return std::nullopt;
  }
  std::vector<MallOrder> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(orderFromRow(r));
  if (!readLines(c, out)) return std::nullopt;
  return out;
}

// This reuses readLines on a one-element vector, so a single order gets its lines the same way a
// listing does.
std::optional<MallOrder> OrderStore::order(int shopId, long orderId) {
  StoreConnection c(ctx_);
  std::vector<MysqlConnection::Row> rows;
  if (!c.run(std::string("SELECT ") + kOrderColumns + " FROM `orders` WHERE `id`=" +
                 std::to_string(orderId) + " AND `shop_id`=" + std::to_string(shopId),
             &rows) ||
      rows.empty()) {
    return std::nullopt;
  }
  std::vector<MallOrder> one{orderFromRow(rows[0])};
  if (!readLines(c, one)) return std::nullopt;
  return one[0];
}

// The unique key on (shop_id, order_sn) allows at most one match, so front() is the order when
// there is one.
std::optional<MallOrder> OrderStore::orderBySn(int shopId, const std::string& orderSn) {
  OrderFilter f;
  f.orderSn = orderSn;
  auto list = listOrders(shopId, f);
  if (!list || list->empty()) return std::nullopt;
  return list->front();
}

namespace {

// One change of an order of the shop; true when exactly that order matched.
bool changeOrder(CloudContext& ctx, int shopId, long orderId, const std::string& set,
                 const std::string& condition = {}) {
  // The SELECT carries the extra condition, which must begin with " AND", and decides whether the
  // UPDATE runs at all. A missing order, another shop's order or a failed condition gives false;
  // otherwise the result is the UPDATE statement's. The set text is placed into the SQL as it is,
  // so callers build it only from numbers and fixed column text.
  StoreConnection c(ctx);
  unsigned long long affected = 0;
  std::vector<MysqlConnection::Row> rows;
  if (!c.run("SELECT `id` FROM `orders` WHERE `id`=" + std::to_string(orderId) +
                 " AND `shop_id`=" + std::to_string(shopId) + condition,
             &rows) ||
      rows.empty()) {
    return false;
  }
  return c.run("UPDATE `orders` SET " + set + " WHERE `id`=" + std::to_string(orderId) +
                   " AND `shop_id`=" + std::to_string(shopId),
               nullptr, &affected);
}

}  // namespace

// Allowed only from status 1 or 4, so an order already assigned can be assigned again to another
// station staff member.
bool OrderStore::assign(int shopId, long orderId, long stationStaffId) {
  return changeOrder(ctx_, shopId, orderId,
                     "`status`=4, `transport_num`=" + std::to_string(stationStaffId),
                     " AND `status` IN (1,4)");
}

// The member must be a delivery staff member of the same shop; the order's status is not checked.
bool OrderStore::changeStaff(int shopId, long orderId, long memberId) {
  StoreConnection c(ctx_);
  std::vector<MysqlConnection::Row> rows;
  if (!c.run("SELECT `id` FROM `member` WHERE `id`=" + std::to_string(memberId) +
                 " AND `milkstaff`=1 AND `milkstation`=" + std::to_string(shopId),
             &rows) ||
      rows.empty()) {
    return false;
  }
  return changeOrder(ctx_, shopId, orderId, "`staff_id`=" + std::to_string(memberId));
}

// The days must satisfy 0 < from <= to; asked is not checked. Any earlier request is overwritten
// and stop_request set back to 1, whatever its state.
bool OrderStore::requestStop(int shopId, long orderId, long long asked, long long from,
                             long long to) {
  if (from <= 0 || to < from) return false;
  return changeOrder(ctx_, shopId, orderId,
                     "`stop_request`=1, `stop_asked`=" + std::to_string(asked) + ", `stop_from`=" +
                         std::to_string(from) + ", `stop_to`=" + std::to_string(to));
}

// Only a pending request (1) can be answered: approval stores 2 and refusal 3, so a second answer
// finds no match and returns false.
bool OrderStore::answerStop(int shopId, long orderId, bool approve) {
  return changeOrder(ctx_, shopId, orderId, std::string("`stop_request`=") + (approve ? "2" : "3"),
                     " AND `stop_request`=1");
}

// No condition is applied, so any status can be written over any other.
bool OrderStore::setStatus(int shopId, long orderId, int status) {
  return changeOrder(ctx_, shopId, orderId, "`status`=" + std::to_string(status));
}

// Returns every line whose days overlap the range, that is last_day >= from and first_day <= to. A
// line for days 10 to 20 is in for a range of 15 to 30 but out for 21 to 30. All statuses are
// included; status and staffId are returned so callers can filter.
std::optional<std::vector<OrderStore::SoldLine>> OrderStore::soldLines(int shopId, long long from,
                                                                       long long to) {
  StoreConnection c(ctx_);
  std::vector<MysqlConnection::Row> rows;
  if (!c.run("SELECT `o`.`id`,`o`.`order_sn`,`l`.`goods_id`,IFNULL(`g`.`name`,''),"
             "`l`.`quantity`,`l`.`first_day`,`l`.`last_day`,`o`.`status`,`o`.`staff_id`,"
             "`l`.`deposit` FROM `order_line` `l` JOIN `orders` `o` ON `o`.`id`=`l`.`order_id` "
             "LEFT JOIN `goods` `g` ON `g`.`id`=`l`.`goods_id` WHERE `o`.`shop_id`=" +
                 std::to_string(shopId) + " AND `l`.`last_day`>=" + std::to_string(from) +
                 " AND `l`.`first_day`<=" + std::to_string(to) + " ORDER BY `l`.`id`",
             &rows)) {
    return std::nullopt;
  }
  std::vector<SoldLine> out;
  out.reserve(rows.size());
  for (const auto& r : rows) {
    SoldLine s;
    s.orderId = storedNumber(r[0]);
    s.orderSn = r[1].value_or("");
    s.line.goodsId = storedNumber(r[2]);
    s.line.goodsName = r[3].value_or("");
    s.line.quantity = storedNumber(r[4]);
    s.line.firstDay = storedBig(r[5]);
    s.line.lastDay = storedBig(r[6]);
    s.status = static_cast<int>(storedNumber(r[7]));
    s.staffId = storedNumber(r[8]);
    s.line.deposit = r[9].value_or("0");
    out.push_back(std::move(s));
  }
  return out;
}
