#include "station/ui/report_print.h"

#include <QAction>
#include <QBoxLayout>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QToolBar>
#include <QUrl>
#include <algorithm>
#include <filesystem>

#include "data/prompts.h"
#include "station/app_context.h"
#include "station/report_workbook.h"
#include "station/setting_keys.h"
#include "station/ui/app_font.h"
#include "station/ui/page_parts.h"
#include "station/ui/qt_text.h"

namespace reportprint {

namespace {

// What a page holds, laid out before anything is drawn so that every page
// can say how many pages its report has.
enum class FontRole { Title, Date, Body, Bold, Running, Foot };

constexpr int kCellFlags = Qt::AlignCenter | Qt::TextWrapAnywhere;

struct Op {
  enum Kind { Text, Cell, Rule } kind = Text;
  QRectF rect;
  QString text;
  FontRole font = FontRole::Body;
  int align = Qt::AlignCenter;
};

struct Page {
  std::vector<Op> ops;
  int number = 1;  // within its report
};

class Fonts {
 public:
  Fonts(const QPaintDevice* device, double bodyPoints) : device_(device) {
    const QString family = chineseFontFamily();
    auto make = [&](double points, bool bold) {
      QFont f(family);
      f.setPointSizeF(points);
      f.setBold(bold);
      return f;
    };
    fonts_[0] = make(18, true);
    fonts_[1] = make(10, false);
    fonts_[2] = make(bodyPoints, false);
    fonts_[3] = make(bodyPoints, true);
    fonts_[4] = make(8, false);
    fonts_[5] = make(8, false);
  }
  const QFont& font(FontRole role) const { return fonts_[static_cast<int>(role)]; }
  QFontMetricsF metrics(FontRole role) const { return QFontMetricsF(font(role), device_); }
  double lineHeight(FontRole role) const { return metrics(role).height(); }
  double width(FontRole role, const std::string& text) const {
    return metrics(role).horizontalAdvance(qs(text));
  }

 private:
  const QPaintDevice* device_;
  QFont fonts_[6];
};

// Column widths of a section within `available`: each as wide as its
// longest text (at most 40% of the width), spread over the whole width;
// scaled down when the texts do not fit, which the caller answers with a
// smaller type. False when they did not fit.
bool columnWidths(const ReportSection& s, const Fonts& fonts, double pad, double available,
                  std::vector<double>& out) {
  out.assign(s.header.size(), 0);
  for (std::size_t c = 0; c < s.header.size(); ++c) {
    double w = fonts.width(FontRole::Bold, s.header[c]);
    for (const auto& row : s.rows)
      if (c < row.size()) w = std::max(w, fonts.width(FontRole::Body, row[c]));
    if (c < s.totals.size()) w = std::max(w, fonts.width(FontRole::Bold, s.totals[c]));
    // A long text (an address) wraps in its cell rather than making the
    // type of the whole table smaller.
    out[c] = std::min(w + 2 * pad, available * 0.4);
  }
  double sum = 0;
  for (double w : out) sum += w;
  if (sum <= 0) return true;
  const bool fits = sum <= available;
  for (double& w : out) w *= available / sum;
  return fits;
}

class Layout {
 public:
  Layout(const Fonts& fonts, double width, double height, const std::string& title)
      : fonts_(fonts), width_(width), title_(title) {
    const double foot = fonts.lineHeight(FontRole::Foot) * 1.8;
    bottom_ = height - foot;
    rowHeight_ = fonts.lineHeight(FontRole::Body) * 1.6;
    pad_ = fonts.lineHeight(FontRole::Body) * 0.35;
  }

  std::vector<Page> pages;

  void firstPage(const Report& r) {
    newPage(false);
    y_ += text(y_, 1.5, r.title, FontRole::Title, Qt::AlignCenter);
    y_ += text(y_, 1.4, r.dateLine, FontRole::Date, Qt::AlignRight | Qt::AlignVCenter);
    y_ += rowHeight_ * 0.3;
  }

  void section(const ReportSection& s, const std::vector<double>& widths) {
    widths_ = widths;
    const double captionH = s.caption.empty() ? 0 : textHeight(1.5, s.caption, FontRole::Bold);
    // The caption, the header and a first row stay together.
    if (y_ + captionH + 2 * rowHeight_ > bottom_) newPage(true);
    if (!s.caption.empty()) y_ += text(y_, 1.5, s.caption, FontRole::Bold, kLeft);
    const double headerH = heightOf(s.header, FontRole::Bold);
    row(s.header, FontRole::Bold, headerH);
    auto put = [&](const std::vector<std::string>& cells, FontRole font) {
      const double h = heightOf(cells, font);
      if (y_ + h > bottom_) {
        newPage(true);
        row(s.header, FontRole::Bold, headerH);
      }
      row(cells, font, h);
    };
    for (const auto& r : s.rows) put(r, FontRole::Body);
    if (!s.totals.empty()) put(s.totals, FontRole::Bold);
    y_ += rowHeight_ * 0.6;
  }

  void notes(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      if (y_ + textHeight(1.5, line, FontRole::Body) > bottom_) newPage(true);
      y_ += text(y_, 1.5, line, FontRole::Body, kLeft);
    }
  }

  void signatures(const std::vector<std::string>& names) {
    if (names.empty()) return;
    const double h = fonts_.lineHeight(FontRole::Body) * 3;
    if (y_ + h > bottom_) newPage(true);
    const double each = width_ / static_cast<double>(names.size());
    const double baseline = y_ + h * 0.75;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const double x = each * static_cast<double>(i);
      const std::string label = names[i] + "：";
      const double labelW = fonts_.width(FontRole::Body, label);
      put(QRectF(x, y_, labelW + 1, h * 0.75), label, FontRole::Body,
          Qt::AlignLeft | Qt::AlignBottom);
      Op rule;
      rule.kind = Op::Rule;
      rule.rect = QRectF(QPointF(x + labelW, baseline), QPointF(x + each - pad_ * 3, baseline));
      pages.back().ops.push_back(rule);
    }
    y_ += h;
  }

 private:
  void newPage(bool continuation) {
    Page p;
    p.number = static_cast<int>(pages.size()) + 1;
    pages.push_back(std::move(p));
    y_ = 0;
    if (continuation) y_ = text(0, 1.6, title_ + "（续）", FontRole::Running, kLeft);
  }

  static constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter;

  // The height a text across the page takes: `lines` line heights for one
  // line, and as many more lines as it wraps into. A text is never cut: a
  // title wider than the page (a handout sheet's, whose end is the staff
  // member's name) wraps, anywhere as Chinese does.
  double textHeight(double lines, const std::string& t, FontRole font) const {
    const QFontMetricsF m = fonts_.metrics(font);
    const double one = m.height();
    const double wrapped =
        m.boundingRect(QRectF(0, 0, width_, 1e6), Qt::TextWrapAnywhere, qs(t)).height();
    // A freak text never takes more than half a page.
    return std::min(std::max(one, wrapped) + one * (lines - 1), bottom_ * 0.5);
  }
  // Puts a text across the page at y; the height it took.
  double text(double y, double lines, const std::string& t, FontRole font, int align) {
    const double h = textHeight(lines, t, font);
    put(QRectF(0, y, width_, h), t, font, align | Qt::TextWrapAnywhere);
    return h;
  }
  void put(const QRectF& rect, const std::string& t, FontRole font, int align) {
    Op op;
    op.kind = Op::Text;
    op.rect = rect;
    op.text = qs(t);
    op.font = font;
    op.align = align;
    pages.back().ops.push_back(std::move(op));
  }

  // A row is as high as its tallest cell: a text wider than its column
  // wraps (anywhere, as Chinese does) rather than losing characters.
  double heightOf(const std::vector<std::string>& cells, FontRole font) const {
    double h = rowHeight_;
    const QFontMetricsF m = fonts_.metrics(font);
    for (std::size_t c = 0; c < widths_.size() && c < cells.size(); ++c) {
      const QRectF box(0, 0, std::max(widths_[c] - 2 * pad_, 1.0), 1e6);
      h = std::max(h, m.boundingRect(box, kCellFlags, qs(cells[c])).height() + 2 * pad_);
    }
    return std::min(h, bottom_ * 0.5);  // a freak cell never takes more than half a page
  }

  void row(const std::vector<std::string>& cells, FontRole font, double height) {
    double x = 0;
    for (std::size_t c = 0; c < widths_.size(); ++c) {
      Op op;
      op.kind = Op::Cell;
      op.rect = QRectF(x, y_, widths_[c], height);
      op.text = c < cells.size() ? qs(cells[c]) : QString();
      op.font = font;
      op.align = kCellFlags;
      pages.back().ops.push_back(std::move(op));
      x += widths_[c];
    }
    y_ += height;
  }

  const Fonts& fonts_;
  double width_;
  double bottom_ = 0;
  double rowHeight_ = 0;
  double pad_ = 0;
  double y_ = 0;
  std::string title_;
  std::vector<double> widths_;
};

struct LaidOut {
  std::vector<Page> pages;
  double bodyPoints = 10;  // the ops carry font roles; this sizes them
};

// The pages of one report; the body font is made smaller (down to 7 point)
// until its widest table fits the paper.
LaidOut layOut(const Report& r, const QPaintDevice* device, double width, double height) {
  for (double points = 10;; points -= 1) {
    Fonts fonts(device, points);
    const double pad = fonts.lineHeight(FontRole::Body) * 0.35;
    std::vector<std::vector<double>> widths(r.sections.size());
    bool fits = true;
    for (std::size_t i = 0; i < r.sections.size(); ++i)
      fits = columnWidths(r.sections[i], fonts, pad, width, widths[i]) && fits;
    if (!fits && points > 7) continue;
    Layout layout(fonts, width, height, r.title);
    layout.firstPage(r);
    layout.notes(r.lead);
    for (std::size_t i = 0; i < r.sections.size(); ++i) layout.section(r.sections[i], widths[i]);
    layout.notes(r.notes);
    layout.signatures(r.signatures);
    return {std::move(layout.pages), points};
  }
}

}  // namespace

int paint(const std::vector<Report>& reports, QPrinter& printer, const std::string& printedAt) {
  QPainter painter;
  if (!painter.begin(&printer)) return 0;
  const QRectF area(QPointF(0, 0),
                    printer.pageLayout().paintRectPixels(printer.resolution()).size());
  int printed = 0;
  for (const Report& r : reports) {
    const LaidOut laid = layOut(r, &printer, area.width(), area.height());
    const std::vector<Page>& pages = laid.pages;
    const Fonts fonts(&printer, laid.bodyPoints);
    const double pad = fonts.lineHeight(FontRole::Body) * 0.35;
    const int total = static_cast<int>(pages.size());
    for (const Page& page : pages) {
      if (printed > 0 && !printer.newPage()) {
        painter.end();
        return 0;
      }
      ++printed;
      for (const Op& op : page.ops) {
        switch (op.kind) {
          case Op::Rule:
            painter.setPen(QPen(Qt::black, 0));
            painter.drawLine(op.rect.topLeft(), op.rect.bottomRight());
            break;
          case Op::Cell:
            painter.setPen(QPen(Qt::black, 0));
            painter.drawRect(op.rect);
            painter.setFont(fonts.font(op.font));
            painter.drawText(op.rect.adjusted(pad, pad, -pad, -pad), op.align, op.text);
            break;
          case Op::Text:
            painter.setPen(Qt::black);
            painter.setFont(fonts.font(op.font));
            painter.drawText(op.rect, op.align, op.text);
            break;
        }
      }
      // The foot: a thin rule, the print time and the page count.
      const double footH = fonts.lineHeight(FontRole::Foot) * 1.4;
      const QRectF foot(0, area.height() - footH, area.width(), footH);
      painter.setPen(QPen(Qt::gray, 0));
      painter.drawLine(foot.topLeft(), foot.topRight());
      painter.setPen(Qt::black);
      painter.setFont(fonts.font(FontRole::Foot));
      painter.drawText(foot, Qt::AlignLeft | Qt::AlignBottom, qs(printedAt));
      painter.drawText(foot, Qt::AlignRight | Qt::AlignBottom,
                       QStringLiteral("第 %1 页 共 %2 页").arg(page.number).arg(total));
    }
  }
  return painter.end() ? printed : 0;
}

namespace {

// A4 portrait with margins that every office printer can print.
void prepare(QPrinter& printer, const std::string& title) {
  printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                    QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter));
  printer.setDocName(qs(title));
}

std::string firstTitle(const std::vector<Report>& reports) {
  return reports.empty() ? std::string() : reports.front().title;
}

}  // namespace

bool writePdf(const std::string& path, const std::vector<Report>& reports,
              const std::string& printedAt) {
  QPrinter printer(QPrinter::HighResolution);
  prepare(printer, firstTitle(reports));
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(qs(path));
  if (paint(reports, printer, printedAt) == 0) return false;
  // QPainter::end() reports no failure to write the file; look at it.
  const QFileInfo written(qs(path));
  return written.exists() && written.size() > 0;
}

void openWorkbook(Prompts& prompts, const std::function<bool(const std::string&)>& open,
                  const std::string& path) {
  if (open && open(path)) return;
  // The workbook is there; only no program took it. Say where it is and
  // offer its folder.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (prompts.yesNo("已导出到：\n" + path +
                    "\n\n没有找到能打开表格文件的程序。要打开它所在的文件夹吗？") &&
      !(open && open(folder)))
    prompts.message("无法打开文件夹：" + folder);
}

std::string fileNameFor(const std::string& title, const std::string& extension) {
  std::string name = report::fileSafeName(title);
  if (name.empty() || name == "." || name == "..") name = "报表";
  return name + extension;
}

}  // namespace reportprint

ReportOutput::ReportOutput(AppContext& app, QWidget* parent)
    : QObject(parent), app_(app), parent_(parent), open_([](const std::string& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(qs(path)));
      }) {}

std::string ReportOutput::printedAt() const { return report::printedAtText(app_.clock().now()); }

QPrintPreviewDialog* ReportOutput::preview(const std::vector<Report>& reports) {
  auto* printer = new QPrinter(QPrinter::HighResolution);
  reportprint::prepare(*printer, reportprint::firstTitle(reports));
  auto* dialog = new QPrintPreviewDialog(printer, parent_);
  dialog->setObjectName(QStringLiteral("打印预览"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(qs(reportprint::firstTitle(reports)));
  connect(dialog, &QObject::destroyed, [printer] { delete printer; });
  // The preview calls back here; it does not outlive this output.
  connect(this, &QObject::destroyed, dialog, &QObject::deleteLater);
  const std::string at = printedAt();
  connect(dialog, &QPrintPreviewDialog::paintRequested, this, [this, reports, at](QPrinter* p) {
    if (reportprint::paint(reports, *p, at) == 0)
      app_.prompts().message("打印失败：打印机没有开始打印");
  });
  if (auto* bar = dialog->findChild<QToolBar*>()) {
    bar->addSeparator();
    QAction* pdf = bar->addAction(QStringLiteral("导出PDF"));
    pdf->setObjectName(QStringLiteral("导出PDF"));
    pdf->setToolTip(QStringLiteral("把报表存为PDF文件"));
    connect(pdf, &QAction::triggered, this, [this, reports] { savePdf(reports); });
    bar->addSeparator();
    QAction* close = bar->addAction(QStringLiteral("关闭"));
    close->setObjectName(QStringLiteral("关闭"));
    close->setToolTip(QStringLiteral("关闭打印预览（Esc）"));
    connect(close, &QAction::triggered, dialog, &QDialog::reject);
  }
  // Escape closes the preview wherever the keys are in it: the page view
  // and the zoom box would keep the key for themselves.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), dialog);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, dialog, &QDialog::reject);
  // Large enough to read a page without zooming first.
  if (QScreen* screen = parent_ ? parent_->screen() : QGuiApplication::primaryScreen())
    dialog->resize(screen->availableGeometry().size() * 0.85);
  dialog->open();
  // The page fitted to the view's width, readable at once; the dialog's own
  // action, so its tool bar and zoom box say the same.
  if (auto* fitWidth = dialog->findChild<QAction*>(QStringLiteral("fitWidthAction")))
    fitWidth->trigger();
  // The keys go to the preview, so Escape reaches it at once.
  dialog->raise();
  dialog->activateWindow();
  return dialog;
}

bool ReportOutput::print(const std::vector<Report>& reports) {
  QPrinter printer(QPrinter::HighResolution);
  reportprint::prepare(printer, reportprint::firstTitle(reports));
  if (setup_) {
    if (!setup_(printer)) return false;
  } else {
    QPrintDialog dialog(&printer, parent_);
    if (dialog.exec() != QDialog::Accepted) return false;
  }
  if (!printer.isValid()) {
    app_.prompts().message("没有可用的打印机。可以在打印预览中用“导出PDF”存成文件。");
    return false;
  }
  if (reportprint::paint(reports, printer, printedAt()) == 0) {
    app_.prompts().message("打印失败：打印机没有开始打印");
    return false;
  }
  return true;
}

std::string ReportOutput::choosePath(const std::string& caption, const std::string& title,
                                     const std::string& extension, const std::string& filter) {
  QString folder = qs(app_.settings().get(setting::kReportFolder));
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
    folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  }
  const QString suggested = QDir(folder).filePath(qs(reportprint::fileNameFor(title, extension)));
  const auto chosen = app_.prompts().chooseSaveFile(caption, filter, ss(suggested));
  if (!chosen || chosen->empty()) return {};
  std::string path = *chosen;
  if (!QString::fromStdString(path).endsWith(qs(extension), Qt::CaseInsensitive)) path += extension;
  app_.settings().set(setting::kReportFolder, ss(QFileInfo(qs(path)).absolutePath()));
  return path;
}

bool ReportOutput::savePdf(const std::vector<Report>& reports) {
  const std::string path =
      choosePath("导出PDF", reportprint::firstTitle(reports), ".pdf", "PDF 文件 (*.pdf)");
  if (path.empty()) return false;
  if (!reportprint::writePdf(path, reports, printedAt())) {
    app_.prompts().message("导出失败：无法写入文件 " + path);
    return false;
  }
  app_.prompts().message("已导出到：\n" + path);
  return true;
}

bool ReportOutput::exportWorkbook(const Report& report) {
  const std::string path = choosePath("输出EXCEL", report.title, ".xlsx", "Excel 工作簿 (*.xlsx)");
  if (path.empty()) return false;
  if (!writeReportWorkbook(path, report)) {
    app_.prompts().message("导出失败：无法写入文件 " + path);
    return false;
  }
  reportprint::openWorkbook(app_.prompts(), open_, path);
  return true;
}

void ReportOutput::addButtons(QBoxLayout* row, QWidget* parent, std::function<Report()> report) {
  QPushButton* preview = pageparts::namedButton(QStringLiteral("打印预览"), parent);
  QPushButton* print = pageparts::namedButton(QStringLiteral("打印"), parent);
  QPushButton* excel = pageparts::namedButton(QStringLiteral("输出EXCEL"), parent);
  row->addStretch();
  row->addWidget(preview);
  row->addWidget(print);
  row->addWidget(excel);
  connect(preview, &QPushButton::clicked, this, [this, report] { this->preview({report()}); });
  connect(print, &QPushButton::clicked, this, [this, report] { this->print({report()}); });
  connect(excel, &QPushButton::clicked, this, [this, report] { exportWorkbook(report()); });
}
