// Held sales: a sale put aside is a file "<DateTimeText of the holding>.XL"
// in the station's "temp" folder; the held-sales window lists them, recalls
// one into the empty sale screen or deletes it.
//
// The file is UTF-8 text, one record a line, fields separated by tabs, with
// "\\", "\t", "\n" and "\r" escaped:
//   MILKSTATION HELD SALE 1
//   discount <tab> <discount box>
//   remark <tab> <remark box>
//   row <tab> <8 cells of a grid row>      (one per sale line)
//   end
// A file that does not have exactly this shape is damaged: it is listed as
// such and never loaded.
//
// Safe forms:
// - Every holding gets a file of its own, also within one second ("…秒.XL",
//   then "…秒(2).XL", …): a held sale never replaces another.
// - The file is written to a temporary name, flushed, and then linked to its
//   name, which fails rather than replace a file; a crash leaves the old
//   files and at most a stray temporary one, never half a held sale.
// - The screen is cleared only after the file is written, and a recalled file
//   is deleted only after it was loaded into the screen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/clock.h"
#include "retail/sale_screen.h"

class Prompts;

class HeldSales {
 public:
  static constexpr const char* kHeld = "已存入暂挂单";
  static constexpr const char* kScreenBusy =
      "当前销售单中有数据，不能提单。\r\n请销售单中的进行 挂单/删除/过账 后在进行提单。";

  struct Entry {
    std::string path;  // full path, as the list shows it
    bool damaged = false;
  };

  // `folder` is the station's temp folder.
  explicit HeldSales(std::string folder) : folder_(std::move(folder)) {}
  const std::string& folder() const { return folder_; }

  static std::string serialize(const HeldSale& sale);
  static std::optional<HeldSale> parse(const std::string& bytes);

  // Writes the sale to a new file; its path, or nothing with *error set.
  std::optional<std::string> write(const HeldSale& sale, const LocalDateTime& now,
                                   std::string* error);
  // The ".XL" files of the folder, oldest first (by time of writing, then
  // name); a file that does not parse is marked damaged.
  std::vector<Entry> list() const;
  std::optional<HeldSale> load(const std::string& path) const;
  bool remove(const std::string& path) const;

  // HoldSale: refused with a balloon when the screen has no line; otherwise
  // the file is written, "已存入暂挂单" shown and the screen cleared. A file
  // that cannot be written is told and the sale stays on the screen.
  bool hold(SaleScreen& screen, Prompts& prompts, const LocalDateTime& now);
  // "提 单": refused while the screen has a sale (the file stays); a damaged
  // file is told and stays; otherwise the sale is loaded and then the file
  // deleted. True when the sale is on the screen.
  bool recall(const std::string& path, SaleScreen& screen, Prompts& prompts);
  // "删 除" after asking; true when the file was deleted.
  bool removeAsked(const std::string& path, Prompts& prompts);

 private:
  std::string folder_;
};
