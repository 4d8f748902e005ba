// Renewal ("续单"): the orders of an earlier day copied to the order day,
// for every delivery staff member at once or for one.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "data/clock.h"

class AppContext;

struct RenewalResult {
  enum Kind {
    Done,       // every row that can be copied went in; `message` names those that cannot
    Cancelled,  // the user said no at the confirmation, or stopped it before any writing
    Refused,    // a check said no before anything was read or written
    Nothing,    // no row to copy
    Failed,     // a read or the writing failed; `message` says what was written
  } kind = Failed;
  std::string message;        // for the user
  long long rows = 0;         // rows written
  int skippedWithOrders = 0;  // staff members who already had orders on the order day
  int skippedStopped = 0;     // staff members stopped on the order day
  int skippedRows = 0;        // source rows that cannot be written (no product id, bad quantity)
};

// The source day typed into the renewal's input box ("2019年9月1日",
// "2019-9-1", ...); nothing when the text is not a date.
std::optional<LocalDateTime> readRenewalSource(std::string_view text);

// Progress (percent, caption) of a renewal for all staff: 10, 50, 90, 100.
using RenewalProgress = std::function<void(int percent, const std::string& caption)>;

class OrderRenewal {
 public:
  explicit OrderRenewal(AppContext& app);

  // Copies every staff member's rows of `source` to `target`, leaving out
  // the members who already have orders on `target` (renewing them again
  // would double their orders) and those stopped on it. Says how many rows
  // and members, and how many were left out, and asks before writing; the
  // rows go in one bulk insert, all or nothing. Refused when the two days
  // are the same. A step of the shared progress counter from the first read
  // to the end of the writing, which may be stopped before the writing.
  RenewalResult renewAll(const LocalDateTime& source, const LocalDateTime& target,
                         const RenewalProgress& progress = {});

  // Copies one staff member's rows of `source` to `target`: row by row
  // through the relay when `viaRelay` (the tools page's "读取数据网页中转"),
  // else in one bulk insert. Done when every row that can be written went
  // in, with an empty message only when that is every source row; the
  // message names the rows left out and why. An insert through the relay
  // whose answer was lost is looked up in the order day afterwards. Refused
  // when the two days are the same or the staff id is not digits.
  RenewalResult copyStaff(const std::string& staff, const LocalDateTime& source,
                          const LocalDateTime& target, bool viaRelay);

  // Takes a renewal back: one staff member's rows of `day`, or every row of
  // the day when `staff` is empty. The rows are counted and the user asked
  // with the count; exactly the rows counted are deleted (by id, with the
  // day and the member in the condition, so a row added meanwhile stays),
  // then the day is read again and what went and what is still there is
  // said. `rows` is the number of rows really gone. Needs Duty::UndoRenewal.
  RenewalResult undo(const std::string& staff, const LocalDateTime& day);

 private:
  AppContext& app_;
};
