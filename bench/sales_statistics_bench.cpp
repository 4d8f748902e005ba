// Goods sales statistics at scale: 1,000 goods and about 500,000 sale lines
// in a year (about 300 sales a day).
// - Year and ten-day statistics (salesstats::Reader::compute: the summaries,
//   the goods and the receipts' footer) against the line-by-line method (one
//   sale-line query per good, one receipt query per line) on the same data.
//   Target: at least 200 times faster, with the same numbers.
// - A day's and a month's statistics, and the chart of their month's
//   takings per day (all suppliers and one supplier). Target: under 50 ms
//   each; the statistics are first checked against the line-by-line method.
// - Year statistics against a bare "SELECT count(*) FROM 销售表". Target:
//   within 3 times. A count over the year's lines with the same condition is
//   printed beside it. The year reads the database's yearly summary; the
//   grouped query over the lines it replaced is printed too.
// - The one-time cost of building that summary when an older file (without
//   it) is opened.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "../tests/support/sales_reference.h"
#include "data/retail_database.h"
#include "data/sales_summary.h"
#include "retail/sales_statistics.h"

namespace fs = std::filesystem;

namespace {

using Steady = std::chrono::steady_clock;

double msSince(Steady::time_point t) {
  return std::chrono::duration<double, std::milli>(Steady::now() - t).count();
}

template <class F>
double medianMs(int runs, F&& f) {
  std::vector<double> v;
  for (int i = 0; i < runs; ++i) {
    const auto t = Steady::now();
    f();
    v.push_back(msSince(t));
  }
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool same(const salesstats::Statistics& a, const salesstats::Statistics& b) {
  if (a.rows.size() != b.rows.size()) return false;
  for (std::size_t i = 0; i < a.rows.size(); ++i) {
    const auto& x = a.rows[i];
    const auto& y = b.rows[i];
    if (x.name != y.name || x.quantity != y.quantity || x.takings != y.takings ||
        x.listAmount != y.listAmount)
      return false;
  }
  return a.quantity == b.quantity && a.takings == b.takings && a.listAmount == b.listAmount &&
         a.receipts == b.receipts && a.receiptTotal == b.receiptTotal && a.discount == b.discount;
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / "sales-statistics-bench";
  fs::remove_all(folder);
  fs::create_directories(folder / "date");
  RetailDatabase db(RetailDatabase::pathIn(folder.string()));
  if (!db.open()) {
    std::printf("cannot open the database: %s\n", db.lastError().c_str());
    return 1;
  }
  salesref::SalesShape shape;
  shape.goods = 1000;
  shape.first = LocalDateTime{2024, 1, 1, 0, 0, 0, 0};
  shape.days = 366;
  shape.receiptsPerDay = 300;
  shape.maxLinesPerReceipt = 8;
  auto t = Steady::now();
  const long long lines = salesref::generate(db, shape);
  std::printf("set-up: %lld sale lines, %d goods, %.1f s\n", lines, shape.goods, msSince(t) / 1000);

  salesstats::Reader reader(db);
  bool allSame = true;
  salesstats::Statistics yearGrouped;
  for (auto [mode, name] : {std::pair{salesstats::Mode::Year, "year"},
                            std::pair{salesstats::Mode::TenDays, "ten days"}}) {
    const salesstats::Query q{mode, LocalDateTime{2024, 7, 15, 0, 0, 0, 0}, "全部", false};
    std::optional<salesstats::Statistics> grouped;
    const double groupedMs = medianMs(5, [&] { grouped = reader.compute(q); });
    salesstats::Statistics reference;
    // SALES_BENCH_QUICK=1 leaves out the slow line-by-line method.
    const bool quick = std::getenv("SALES_BENCH_QUICK") != nullptr;
    const double referenceMs =
        quick ? 0 : medianMs(1, [&] { reference = salesref::compute(db, q); });
    if (quick) reference = *grouped;
    const bool equal = grouped && same(*grouped, reference);
    allSame = allSame && equal;
    std::printf("%s: statistics %.1f ms, line by line %.1f ms, ratio %.0fx, same numbers: %s\n",
                name, groupedMs, referenceMs, referenceMs / groupedMs, equal ? "yes" : "NO");
    if (mode == salesstats::Mode::Year) {
      const double countMs =
          medianMs(5, [&] { db.query("SELECT count(*) AS n FROM 销售表").text("n"); });
      const double yearCountMs = medianMs(5, [&] {
        db.query("SELECT count(*) AS n FROM 销售表 WHERE XSSJ LIKE ?", {"2024%"}).text("n");
      });
      std::printf(
          "year: bare count(*) %.1f ms, ratio %.2fx; count(*) of the year's lines %.1f ms, "
          "ratio %.2fx\n",
          countMs, groupedMs / countMs, yearCountMs, groupedMs / yearCountMs);
      // The window draws the year's takings per day beside the list.
      const double chartMs = medianMs(3, [&] { reader.revenuePerDay(q); });
      std::printf("year: chart of its days %.1f ms\n", chartMs);
      yearGrouped = *grouped;
    }
  }
  for (auto [mode, name] :
       {std::pair{salesstats::Mode::Day, "day"}, std::pair{salesstats::Mode::Month, "month"}}) {
    const salesstats::Query q{mode, LocalDateTime{2024, 7, 15, 0, 0, 0, 0}, "全部", false};
    salesstats::Query supplier = q;
    supplier.supplier = salesref::suppliers()[1];
    const auto got = reader.compute(q);
    const bool equal = got && same(*got, salesref::compute(db, q));
    allSame = allSame && equal;
    const double ms = medianMs(5, [&] { reader.compute(q); });
    const double chartMs = medianMs(5, [&] { reader.revenuePerDay(q); });
    const double supplierChartMs = medianMs(5, [&] { reader.revenuePerDay(supplier); });
    std::printf(
        "%s: statistics %.1f ms (same numbers as line by line: %s), chart of its month %.1f ms, "
        "of one supplier %.1f ms\n",
        name, ms, equal ? "yes" : "NO", chartMs, supplierChartMs);
  }
  // An older file: the same rows without the summary, built once on opening.
  for (auto it = salessummary::objectNames().rbegin(); it != salessummary::objectNames().rend();
       ++it) {
    db.execute("DROP TRIGGER IF EXISTS " + *it);
    db.execute("DROP INDEX IF EXISTS " + *it);
    db.execute("DROP TABLE IF EXISTS " + *it);
  }
  db.execute("DROP INDEX 销售表_单据编号");
  const salesstats::Query year{salesstats::Mode::Year, LocalDateTime{2024, 7, 15, 0, 0, 0, 0}};
  // Without the summary the year is summed from its lines (the grouped query).
  std::optional<salesstats::Statistics> fromLines;
  const double linesMs = medianMs(3, [&] { fromLines = reader.compute(year); });
  std::printf("year from the lines (no summary): %.1f ms, same numbers: %s\n", linesMs,
              fromLines && same(*fromLines, yearGrouped) ? "yes" : "NO");
  db.close();
  t = Steady::now();
  const bool reopened = db.open() && db.hasSalesSummary();
  std::printf("opening the file without its summary: %.1f ms (built: %s)\n", msSince(t),
              reopened ? "yes" : "NO");
  const auto rebuilt = reader.compute(year);
  const bool rebuiltSame = reopened && rebuilt && same(*rebuilt, yearGrouped) && fromLines &&
                           same(*fromLines, yearGrouped);
  std::printf("year after the rebuild, same numbers: %s\n", rebuiltSame ? "yes" : "NO");
  allSame = allSame && rebuiltSame;
  db.close();
  // SALES_BENCH_KEEP=1 keeps the database for a look at the query plans.
  if (!std::getenv("SALES_BENCH_KEEP")) fs::remove_all(folder);
  return allSame ? 0 : 1;
}
