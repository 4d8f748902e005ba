// The station's local record files: small tables of fixed-layout records, one
// table per file in <station folder>/lxdz/, each file named after the pinyin
// of its Chinese table name ("订单" → lxdz/dingdan.key).
//
// A file is created, when missing, from the table's built-in template and the
// application never changes a table's layout afterwards. Known templates:
// "订单" (the local copy of the mall orders), "停送" (delivery stop days),
// "图片", "员工" and "品名".
//
// Values are texts in and out, as the callers hold them:
//   - text fields keep at most their width in GBK bytes; a longer value is cut
//     at the width without splitting a character;
//   - 32-bit integers read back as decimal text; a value that is not a number
//     is stored as 0, one beyond the 32-bit range as the nearest limit;
//   - single-precision values read back in their shortest plain decimal form
//     (2.5 → "2.5", 0.1 → "0.1", never an exponent); a value that is not a
//     number, or one beyond the single-precision range, is stored as 0;
//   - date-times accept any form readDateTime reads and read back as
//     DateTimeText ("2019年9月1日" for a midnight, "2019年9月1日8时30分" ...),
//     the station's text form of a date-time: one text per moment, so the
//     stop-day check compares a stop record with DateTimeText(day) as text.
//     A value that is not a date-time is stored empty and reads back "".
//
// Navigation is per table: every open table keeps its own current record.
// `find` tests the current record first and then moves forward, so a search
// of the whole table starts with `first()`. After the last record, and after a
// search that found nothing, there is no current record: reads give "" and
// writes fail until `first` or `goTo` moves onto a record again.
//
// On disk each file is an SQLite database (WAL journal, synchronous NORMAL):
// every append and write is its own transaction, so a crash of the program
// or a killed process never loses a record that was reported added (a power
// cut may lose the last moments of writes, never the file). The file holds its
// field definitions; a file that is not such a database, or whose fields are
// not the template of the name it is opened under, is refused and left as it
// is.
//
// Not thread-safe: one object per station folder, used from the window
// thread. The record numbers are held in memory, so an open file belongs to
// its object until the object is destroyed: another object or process that
// opens the same file meanwhile gets false (after waiting about a second).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class RecordFieldType {
  Text,      // fixed width in GBK bytes
  Integer,   // 32-bit signed
  Single,    // single-precision floating point
  DateTime,  // date and time of day, whole seconds
};

struct RecordField {
  std::string name;
  RecordFieldType type = RecordFieldType::Text;
  int width = 0;  // GBK bytes for Text, 0 for the other types

  bool operator==(const RecordField&) const = default;
};

class RecordFile {
 public:
  // `folder` is the station folder; the files live in folder/lxdz/.
  explicit RecordFile(std::filesystem::path folder);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens the table's file under its table name and makes it the current
  // table, positioned on its first record. A missing file is first created
  // from the table's template (and a missing lxdz/ folder with it); a name
  // without a template creates nothing, though a file of ours that exists
  // under such a name opens with the fields it carries. A name whose pinyin
  // is not plain letters, digits, '_' or '-' never becomes a path. True when
  // the table is open (also when it already was).
  bool openTable(std::string_view name);
  bool isOpen(std::string_view name) const;
  // Closes a table's file (it is no longer current); false when it was not
  // open. A file about to be deleted is closed first, so nothing is written
  // into a file that no longer has a name.
  bool closeTable(std::string_view name);
  // Makes an open table the current one. For a table that is not open the
  // result is false and there is no current table, so later reads give "".
  bool selectTable(std::string_view name);
  // The current table's name, empty when there is none.
  std::string currentTable() const;

  // Moves to the first record; false (no current record) when there is none.
  bool first();
  // Moves to record `number`, counted from 1; outside 1..count there is no
  // current record and the result is false.
  bool goTo(long long number);
  // Moves to the next record; past the last one there is no current record
  // and the result is false.
  bool next();
  long long count() const;
  // Number of the current record (from 1), 0 when there is none.
  long long position() const;

  // A field of the current record, by number from 1 or by name; "" when there
  // is no current record or no such field.
  std::string read(int fieldNumber) const;
  std::string read(std::string_view fieldName) const;
  // Writes one field of table `tableName`'s current record. False when that
  // table is not open, it has no current record or no such field, or the file
  // refuses the write.
  bool write(std::string_view fieldName, std::string_view tableName, std::string_view value);
  // Adds a record to the current table with the values of fields 1, 2, ... in
  // order; fields past the given values are written as "" (empty text, 0,
  // no date). More values than fields add nothing and give false. The new
  // record becomes the current one.
  bool append(const std::vector<std::string>& values);
  // Deletes the current record of the current table. The records after it
  // move up one number and the one that took its place becomes current
  // (none after the last). False, and nothing changes, when there is no
  // current record or the file refuses the delete.
  bool remove();

  // From the current record on, the first record whose field `fieldName`
  // reads exactly `value`.
  bool find(std::string_view fieldName, std::string_view value);
  // From the current record on, the first record for which `condition`
  // holds; the condition reads the record through the RecordFile it is
  // given. True and that record current, or false and no current record.
  bool find(const std::function<bool(const RecordFile&)>& condition);

  // The numbers, in file order, of the current table's records whose text
  // field `fieldName` is, byte for byte, at least `lowest`. Found through an
  // index where the table has one on that field (订单's 结束日期: the
  // statistics skip the orders that ended before their first day). Nothing
  // when there is no current table or the field is not a text field. The
  // current record is not moved.
  std::optional<std::vector<long long>> recordsAtLeast(std::string_view fieldName,
                                                       std::string_view lowest);

  // Reads the given fields (numbers from 1) of every record of the current
  // table in file order, or, with `atLeast` (a text field and a lowest
  // text), of the records whose field is at least that text byte for byte,
  // as recordsAtLeast picks them. Records that fail one of the `where`
  // conditions are left out by the file itself. Each record's values come
  // as read() gives them, in the order of `fieldNumbers`. One pass over the
  // file that reads only those fields and hands over only the records that
  // pass: what a statistic over years of records needs. False when there is
  // no current table, a field number is out of range, a condition names no
  // text field or the file can't be read. The current record is not moved.
  struct AtLeast {
    std::string_view fieldName;
    std::string_view lowest;
  };
  // A condition on a text field as read() gives it, compared byte for byte.
  // It is checked on each record the read passes, never looked up through
  // an index, so it narrows what is handed over without changing which
  // records the read passes.
  struct Match {
    enum class Op { Equals, Differs, AtLeast };
    std::string_view fieldName;
    Op op = Op::Equals;
    std::string_view value;
  };
  bool forEachRecord(const std::vector<int>& fieldNumbers,
                     const std::function<void(const std::vector<std::string>&)>& visit,
                     std::optional<AtLeast> atLeast = std::nullopt,
                     const std::vector<Match>& where = {});
  // For each of the values, whether it occurs in the current table's text
  // field (one prepared query per few hundred values, through the field's
  // index where it has one); nothing when there is no current table, no
  // such text field or the file can't be read.
  std::optional<std::vector<bool>> valuesPresent(std::string_view fieldName,
                                                 const std::vector<std::string>& values);

  // The current table's fields (empty when there is no current table).
  const std::vector<RecordField>& fields() const;
  // Where a table's file lives: folder/lxdz/<pinyin of the name>.key.
  std::filesystem::path filePath(std::string_view tableName) const;

  // The built-in template of a table name, or nullptr.
  static const std::vector<RecordField>* templateOf(std::string_view tableName);

  struct Table;

 private:
  Table* tableNamed(std::string_view name) const;

  std::filesystem::path folder_;
  std::map<std::string, std::unique_ptr<Table>, std::less<>> tables_;
  Table* current_ = nullptr;
};
