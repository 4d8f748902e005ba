/*
 * Keeps a set-aside sale as an escaped, tab-separated text file in the folder given, and reads it
 * back. serialize and parse are inverses over that format. write picks a free name within the
 * second and creates it through writeNew, so an existing file is not replaced; list, load and
 * remove work on the folder's ".XL" files. hold, recall and removeAsked link these to the sale
 * screen and prompts. The screen is cleared only after the write, and the file is deleted only
 * after the restore.
 */
#include "retail/held_sales.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "data/atomic_file.h"
#include "data/day_time.h"
#include "data/prompts.h"
#include "data/system_error.h"
#include "data/text.h"

namespace fs = std::filesystem;

namespace {

// parse refuses any file whose first line is not exactly this.
constexpr const char* kMagic = "MILKSTATION HELD SALE 1";

// Tabs and line breaks are escaped so each value stays within one tab-separated field on one line;
// the backslash is escaped so unescape can tell a written "\t" from an escaped tab.
std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// A trailing lone backslash or an unknown escape such as "\x" gives nothing, and the whole file
// then counts as damaged.
std::optional<std::string> unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out.push_back(s[i]);
      continue;
    }
    if (++i >= s.size()) return std::nullopt;
    switch (s[i]) {
      case '\\':
        out.push_back('\\');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

// Only the upper-case ".XL" extension matches.
bool isHeldFile(const fs::path& p) { return p.extension() == ".XL"; }

// Writes the bytes under a name that must not exist yet: temporary file,
// flushed, then linked to the name (link fails when it exists, where rename
// would replace).
bool writeNew(const fs::path& target, const std::string& bytes, int* err) {
  // The temporary name carries the process id, and O_TRUNC reuses a leftover file of the same id.
  const std::string temp = target.string() + ".tmp" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    *err = errno;
    return false;
  }
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried; a write of 0 bytes counts as failure so the loop cannot
    // spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<std::size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (!ok) *err = errno;
  ::close(fd);
  // link fails with EEXIST when the name exists, which write treats as a cue to try the next name.
  if (ok && ::link(temp.c_str(), target.c_str()) != 0) {
    *err = errno;
    ok = false;
  }
  ::unlink(temp.c_str());
  if (ok) {
    // The new name is durable once the folder is flushed.
    const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  return ok;
}

}  // namespace

std::string HeldSales::serialize(const HeldSale& sale) {
  std::string out = std::string(kMagic) + "\n";
  out += "discount\t" + escape(sale.discount) + "\n";
  out += "remark\t" + escape(sale.remark) + "\n";
  for (const auto& row : sale.rows) {
    out += "row";
    for (const std::string& cell : row) out += "\t" + escape(cell);
    out += "\n";
  }
  out += "end\n";
  return out;
}

std::optional<HeldSale> HeldSales::parse(const std::string& bytes) {
  std::vector<std::string> lines = text::splitKeepEmpty(bytes, "\n");
  // The text must start with the magic line and end with a line break, which leaves an empty last
  // piece.
  if (lines.size() < 5 || lines.back() != "" || lines[0] != kMagic) return std::nullopt;
  lines.pop_back();
  // Once that empty piece is dropped, the last line must be "end".
  if (lines.back() != "end") return std::nullopt;
  HeldSale sale;
  bool sawDiscount = false, sawRemark = false;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    // fields[0] is the tag and the rest are escaped values; splitting on raw tabs works because
    // escaped values contain none.
    const std::vector<std::string> fields = text::splitKeepEmpty(lines[i], "\t");
    std::vector<std::string> values;
    for (std::size_t f = 1; f < fields.size(); ++f) {
      auto v = unescape(fields[f]);
      if (!v) return std::nullopt;
      values.push_back(*v);
    }
    // discount and remark must appear exactly once each; a repeat makes the file damaged.
    if (fields[0] == "discount" && values.size() == 1 && !sawDiscount) {
      sale.discount = values[0];
      sawDiscount = true;
    } else if (fields[0] == "remark" && values.size() == 1 && !sawRemark) {
      sale.remark = values[0];
      sawRemark = true;
    } else if (fields[0] == "row" && values.size() == SaleScreen::kColumns) {
      sale.rows.push_back(std::move(values));
    } else {
      return std::nullopt;
    }
  }
  // A file without a sale line is refused.
  if (!sawDiscount || !sawRemark || sale.rows.empty()) return std::nullopt;
  return sale;
}

std::optional<std::string> HeldSales::write(const HeldSale& sale, const LocalDateTime& now,
                                            std::string* error) {
  std::error_code ec;
  // Errors here are ignored; a missing folder shows up as writeNew's error.
  fs::create_directories(folder_, ec);
  const std::string bytes = serialize(sale);
  const std::string stem = DateTimeText(now);
  for (int n = 1; n < 1000; ++n) {
    const fs::path target =
        fs::path(folder_) / (stem + (n == 1 ? "" : "(" + std::to_string(n) + ")") + ".XL");
    int err = 0;
    if (writeNew(target, bytes, &err)) return target.string();
    // Only a taken name moves on to the next number; any other error stops with a report.
    if (err != EEXIST) {
      if (error)
        *error = syserr::report("暂挂单无法写入文件夹 " + folder_, err, syserr::Object::Folder);
      return std::nullopt;
    }
  }
  if (error) *error = "同一秒内的暂挂单太多，请稍后再挂单";
  return std::nullopt;
}

std::vector<HeldSales::Entry> HeldSales::list() const {
  struct Found {
    fs::file_time_type time;
    std::string path;
  };
  std::vector<Found> found;
  std::error_code ec;
  // Iteration stops at the first error, keeping what was found so far.
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || !isHeldFile(it->path())) continue;
    found.push_back({it->last_write_time(ec), it->path().string()});
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.time != b.time ? a.time < b.time : a.path < b.path;
  });
  std::vector<Entry> entries;
  // Each file is read and parsed whole just to mark it damaged or not.
  for (const Found& f : found) entries.push_back({f.path, !load(f.path).has_value()});
  return entries;
}

std::optional<HeldSale> HeldSales::load(const std::string& path) const {
  const std::optional<std::string> bytes = files::readWhole(path);
  if (!bytes) return std::nullopt;
  return parse(*bytes);
}

bool HeldSales::remove(const std::string& path) const {
  std::error_code ec;
  return fs::remove(path, ec) && !ec;
}

bool HeldSales::hold(SaleScreen& screen, Prompts& prompts, const LocalDateTime& now) {
  if (!screen.hasSale()) {
    prompts.balloon(SaleScreen::kNothingToHold);
    return false;
  }
  std::string error;
  // On failure the screen is left untouched, so the sale is not lost.
  if (!write(screen.snapshot(), now, &error)) {
    prompts.message("挂单失败，销售单仍保留在屏幕上：" + error);
    return false;
  }
  prompts.message(kHeld);
  screen.clearAfterHolding();
  return true;
}

bool HeldSales::recall(const std::string& path, SaleScreen& screen, Prompts& prompts) {
  // This check comes before any loading, so a busy screen leaves the file as it was.
  if (screen.hasSale()) {
    prompts.message(kScreenBusy, "询问？", Prompts::Icon::Warning);
    return false;
  }
  const std::optional<HeldSale> sale = load(path);
  // A file the screen cannot restore is treated as damaged too.
  if (!sale || !screen.restore(*sale)) {
    prompts.message("暂挂单【" + path + "】已损坏，不能提单。", "询问？", Prompts::Icon::Warning);
    return false;
  }
  // Deletion comes after the restore; if it fails, the sale is still on the screen and true is
  // returned.
  if (!remove(path))
    prompts.message("已提单，但暂挂单文件【" + path + "】无法删除，请手工删除，以免重复提单。");
  return true;
}

bool HeldSales::removeAsked(const std::string& path, Prompts& prompts) {
  // A "no" leaves the file untouched.
  if (!prompts.yesNo("你确定要删除【" + path + "】暂挂单吗？", "询问？", Prompts::Icon::Question))
    return false;
  if (remove(path)) return true;
  prompts.message("删除暂挂单失败：" + path);
  return false;
}
