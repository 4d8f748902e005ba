// A row of the station's order table "<account>_milk" (database "lx_" +
// account): on day `date`, delivery staff member `staff` takes `number` units
// of product `product` out. The checks every row passes before it is written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A row to be written.
struct OrderRow {
  std::string date;      // DayStamp text, 10 digits
  std::string staff;     // station staff id, digits
  std::string product;   // station product id, digits
  std::string milkname;  // product name
  std::string company;   // unit
  long long number = 0;  // quantity, 0..kMaxQuantity
};

// A row as the table holds it, every column as text (a column may be empty).
struct StoredOrder {
  std::string id, date, staff, product, milkname, company, number;
};

// The quantity a row may hold: a whole number 0..99999.
inline constexpr long long kMaxQuantity = 99999;

// 1 to 5 decimal digits and nothing else (no sign, no blanks, no point).
bool isQuantity(std::string_view text);
// The quantity of such a text; nothing for any other text.
std::optional<long long> readQuantity(std::string_view text);

// Why a row may not be written ("" when it may): the date is no day stamp,
// the staff or product id is not digits, the quantity is out of range, the
// name or unit is empty or too long.
std::string orderRowProblem(const OrderRow& row);

// The order table's columns in the order the program reads them.
inline constexpr const char* kOrderFields =
    "`id`, `date`, `staff`, `product`, `milkname`, `company`, `number`";

// Reply rows of a read of the seven columns: rows at "<br>" (empty rows
// dropped), columns at "*&*" with empty columns kept, so a row with an empty
// column is read as it is rather than dropped. A row that does not have
// exactly seven columns is counted in *malformed and left out.
std::vector<StoredOrder> parseOrderRows(std::string_view reply, int* malformed = nullptr);
