// The shops' orders on the mall, in the database "mall": per shop, each
// order's number, customer name, telephone, area and address, the mall id
// of the delivery staff member, its status, stop requests and stop dates;
// and the order's lines (goods number, quantity, deposit, first and last
// delivery date, buyer id). The order endpoints are still to come; for now
// the store only owns its tables, which init-schema creates.
#pragma once

#include <string>

class CloudContext;
class MysqlConnection;

class OrderStore {
 public:
  explicit OrderStore(CloudContext& ctx) : ctx_(ctx) {}

  // Creates the tables of orders and order lines; safe to run again.
  static bool createTables(MysqlConnection& admin, std::string* error);

 private:
  [[maybe_unused]] CloudContext& ctx_;
};
