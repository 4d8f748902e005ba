/*
 * Lays out the mall goods page and routes its buttons and right-click menu to MallGoods, which
 * owns the grid and does the data work. The page keeps one opener function, shared with
 * ReportOutput for exported files and used for previews, and setOpener replaces it in both places.
 * Query and removal refresh the status line from MallGoods afterwards, and the menu's actions act
 * on the grid's current row.
 */
#include "mall/ui/mall_goods_page.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "data/prompts.h"
#include "mall/ui/goods_pictures_window.h"
#include "station/app_context.h"
#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"
#include "station/ui/qt_text.h"
#include "station/ui/report_print.h"

namespace {}  // namespace

MallGoodsPage::MallGoodsPage(AppContext& app, QWidget* parent)
    : StationPage(tab::kMallGoods, QStringLiteral("B2C商城商品"), parent),
      app_(app),
      goods_(std::make_unique<MallGoods>(app)),
      open_([](const std::string& target) {
        const QString t = qs(target);
        // Text starting with "http" opens as a web address and anything else as a local file path.
        // For example, "/tmp/goods.xlsx" becomes a file URL.
        const QUrl url = t.startsWith(QStringLiteral("http")) ? QUrl(t) : QUrl::fromLocalFile(t);
        return QDesktopServices::openUrl(url);
      }),
      output_(new ReportOutput(app, this)) {
  // The same opener goes to ReportOutput, so exports open the same way as previews.
  output_->setOpener(open_);
  QVBoxLayout* body = pageparts::pageLayout(
      this, QStringLiteral("B2C商城商品"),
      QStringLiteral("本店在商城上架的商品。查询时可把商城还没有的产品连同图片一起上传；"
                     "在表格上单击右键管理图片、导出、删除或预览。"));
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  query_ = pageparts::namedButton(QStringLiteral("查询"), this);
  query_->setObjectName(QStringLiteral("商品管理查询按钮"));
  query_->setProperty("role", "primary");
  save_ = pageparts::namedButton(QStringLiteral("保存商品ID"), this);
  save_->setToolTip(QStringLiteral("把上传时商城给出的商品编号保存到本站产品"));
  buttons->addWidget(query_);
  buttons->addWidget(save_);
  buttons->addStretch(1);
  body->addLayout(buttons);

  goodsView_ = new GridView(goods_->grid(), QStringLiteral("商品管理高级表格"),
                            QStringLiteral("点击“查询”列出商城上的商品"), this);
  goodsView_->setContextMenuPolicy(Qt::CustomContextMenu);
  goodsView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  goodsView_->setSelectionMode(QAbstractItemView::SingleSelection);
  body->addWidget(goodsView_, 1);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("商品状态栏"));
  status_->setProperty("role", "info");
  body->addWidget(status_);

  connect(query_, &QPushButton::clicked, this, &MallGoodsPage::query);
  connect(save_, &QPushButton::clicked, this, &MallGoodsPage::saveGoodsNumbers);
  connect(goodsView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The row under the pointer becomes the selected one, as a left click
    // would make it.
    const QModelIndex index = goodsView_->indexAt(at);
    // A right-click on empty space keeps the current selection, so the menu acts on the row chosen
    // earlier.
    if (index.isValid()) goodsView_->setCurrentIndex(index);
    // The menu is built fresh for each right-click and destroyed when exec returns, because the
    // unique_ptr is a temporary. By then the triggered action has already run.
    goodsMenu()->exec(goodsView_->viewport()->mapToGlobal(at));
  });
}

MallGoodsPage::~MallGoodsPage() = default;

void MallGoodsPage::setUpGoodsHeader(TextGrid& grid) { MallGoods::setUpHeader(grid); }

std::unique_ptr<QMenu> MallGoodsPage::goodsMenu() {
  auto menu = std::make_unique<QMenu>(QStringLiteral("商品处理"));
  menu->setObjectName(QStringLiteral("商品处理"));
  // Each entry pairs a label, which also becomes the action's object name, with the member
  // function its triggered signal calls.
  const std::pair<const char*, void (MallGoodsPage::*)()> items[] = {
      {"图片管理", &MallGoodsPage::managePictures},
      {"导出EXCEL", &MallGoodsPage::exportToExcel},
      {"删除", &MallGoodsPage::removeGoods},
      {"预览", &MallGoodsPage::preview},
  };
  for (const auto& [text, slot] : items) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setObjectName(QString::fromUtf8(text));
    connect(action, &QAction::triggered, this, slot);
  }
  return menu;
}

int MallGoodsPage::selectedRow() const { return goods_->grid().currentRow(); }

void MallGoodsPage::showStatus() { status_->setText(qs(goods_->statusText())); }

void MallGoodsPage::query() {
  goods_->query();
  showStatus();
}

void MallGoodsPage::saveGoodsNumbers() { goods_->saveGoodsNumbers(); }

void MallGoodsPage::managePictures() {
  // When picturesProduct gives nothing for the row, no window opens. Otherwise the pictures window
  // opens over the page's top-level window.
  if (auto product = goods_->picturesProduct(selectedRow())) {
    GoodsPicturesWindow::open(app_, window(), PictureKind::MallGoods, *product);
  }
}

void MallGoodsPage::setOpener(std::function<bool(const std::string& urlOrFile)> opener) {
  open_ = std::move(opener);
  output_->setOpener(open_);
}

void MallGoodsPage::exportToExcel() {
  // The export takes the whole grid with MallGoods' heading, not just the selected row.
  output_->exportWorkbook(report::ofGrid(goods_->exportHeading(), goods_->grid()));
}

void MallGoodsPage::removeGoods() {
  goods_->removeGoods(selectedRow());
  showStatus();
}

void MallGoodsPage::preview() {
  const auto address = goods_->previewAddress(selectedRow());
  if (!address) return;
  // An empty opener, or one that returns false, falls through to the box with the copyable
  // address.
  if (open_ && open_(*address)) return;
  // No browser could be started (none installed, none set as the desktop's
  // choice): the address is shown in a box where it can be copied.
  app_.prompts().input("没有能打开网页的浏览器。请复制下面的地址，在浏览器中打开：", "预览",
                       *address);
}
