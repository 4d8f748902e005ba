/*
 * Shows and edits a product's pictures in a single non-modal window. open() replaces any earlier
 * window, builds one for the product and loads each visible slot. A click on a slot picks a file
 * and previews it framed in the large picture and the slot. Only after the user confirms does
 * saveSlot write it, and the status line then reports the outcome. The right-button clear is
 * offered only when GoodsPictures says slots are clearable. current_ is a QPointer, so it becomes
 * null by itself when the open window is deleted.
 */
#include "mall/ui/goods_pictures_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

#include "data/prompts.h"
#include "station/app_context.h"
#include "station/roles.h"
#include "station/ui/base_data_window.h"
#include "station/ui/qt_text.h"
#include "station/ui/window_place.h"

namespace {

// Empty bytes, or bytes QPixmap cannot decode, give a null pixmap, which showInSlot turns into the
// slot's placeholder text.
QPixmap pixmapOf(const std::string& bytes) {
  QPixmap p;
  if (!bytes.empty())
    p.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()));
  return p;
}

}  // namespace

SlotPicture::SlotPicture(int slot, QWidget* parent) : QLabel(parent), slot_(slot) {
  setObjectName(QStringLiteral("图片框%1").arg(slot));
  setFixedSize(GoodsPicturesWindow::kSlotSide, GoodsPicturesWindow::kSlotSide);
  setAlignment(Qt::AlignCenter);
  setFrameShape(QFrame::Box);
  setCursor(Qt::PointingHandCursor);
  setToolTip(QStringLiteral("单击选择第%1张图片").arg(slot));
}

void SlotPicture::mouseReleaseEvent(QMouseEvent* event) {
  // Fires only for a left-button release still inside the label, so a press dragged off the slot
  // does nothing. The base handler runs either way.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked(slot_);
  }
  QLabel::mouseReleaseEvent(event);
}

QPointer<GoodsPicturesWindow> GoodsPicturesWindow::current_;

GoodsPicturesWindow* GoodsPicturesWindow::open(AppContext& app, QWidget* parent, PictureKind kind,
                                               const ProductRow& product) {
  // The earlier window is closed and then deleted at once, instead of waiting for
  // WA_DeleteOnClose's deferred delete, so two never exist together.
  if (current_) {
    current_->close();
    delete current_.data();
  }
  // A temporary GoodsPictures checks the product before any window is made; the window then builds
  // its own.
  auto pictures = GoodsPictures(app, kind, product);
  if (!pictures.usable()) {
    app.prompts().message(GoodsPictures::kNoProduct);
    return nullptr;
  }
  auto* window = new GoodsPicturesWindow(app, parent, kind, product);
  window->setAttribute(Qt::WA_DeleteOnClose);
  current_ = window;
  window->show();
  // Over the window it was opened from, not at the screen's corner: placed
  // once shown, at the size its style and layout gave it.
  windowplace::placeOver(window, parent);
  // Slots are loaded only after the window is shown and placed.
  window->loadSlots();
  return window;
}

GoodsPicturesWindow::GoodsPicturesWindow(AppContext& app, QWidget* parent, PictureKind kind,
                                         const ProductRow& product)
    : QWidget(parent, Qt::Window),
      app_(app),
      pictures_(std::make_unique<GoodsPictures>(app, kind, product)) {
  setObjectName(QStringLiteral("商品图片"));
  setWindowTitle(qs(pictures_->caption()));
  // A picture is saved as soon as it is chosen: closing loses nothing.
  windowplace::closeOnEscape(this);

  large_ = new QLabel(this);
  large_->setObjectName(QStringLiteral("大图片框"));
  large_->setFixedSize(GoodsPictures::kSide, GoodsPictures::kSide);
  large_->setAlignment(Qt::AlignCenter);
  large_->setFrameShape(QFrame::Box);
  large_->setText(QStringLiteral("单击右边的小图选择图片"));

  auto* grid = new QGridLayout;
  grid->setSpacing(10);
  for (int s = 1; s <= GoodsPictures::kSlots; ++s) {
    auto* slot = new SlotPicture(s, this);
    // slots_ is zero-based while slot numbers start at 1, two per grid row. For example, s=3 goes
    // to slots_[2], grid row 1, column 0.
    slots_[s - 1] = slot;
    grid->addWidget(slot, (s - 1) / 2, (s - 1) % 2);
    connect(slot, &SlotPicture::clicked, this, &GoodsPicturesWindow::chooseForSlot);
    if (pictures_->clearable()) {
      // The right button offers to clear the slot (a wrong picture taken off
      // the goods without a new one in its place).
      slot->setContextMenuPolicy(Qt::CustomContextMenu);
      // The menu opens at the click point mapped from the slot to the screen. Only choosing the
      // action clears the slot; dismissing the menu does nothing.
      connect(slot, &QWidget::customContextMenuRequested, this, [this, s](const QPoint& at) {
        QMenu menu(this);
        QAction* clear = menu.addAction(QStringLiteral("清除图片"));
        clear->setObjectName(QStringLiteral("清除图片"));
        if (menu.exec(slotPicture(s)->mapToGlobal(at)) == clear) clearSlot(s);
      });
      slot->setToolTip(QStringLiteral("单击选择第%1张图片，右键单击可清除").arg(s));
    }
    // An ordinary product has one picture.
    slot->setVisible(s <= pictures_->slotCount());
  }
  auto* side = new QVBoxLayout;
  side->addLayout(grid);
  side->addStretch(1);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("图片状态栏"));
  status_->setProperty("role", "info");
  status_->setWordWrap(true);

  auto* row = new QHBoxLayout;
  row->setSpacing(16);
  row->addWidget(large_);
  row->addLayout(side);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->addLayout(row);
  layout->addWidget(status_);
}

void GoodsPicturesWindow::showInSlot(int slot, const QPixmap& picture) {
  SlotPicture* target = slotPicture(slot);
  if (picture.isNull()) {
    target->setPixmap(QPixmap());
    target->setText(QStringLiteral("图片%1").arg(slot));
    return;
  }
  // Scaled to fit 96 by 96 inside the 100 by 100 boxed label, keeping the aspect ratio. For
  // example, a 360 by 180 picture becomes 96 by 48.
  target->setPixmap(
      picture.scaled(kSlotSide - 4, kSlotSide - 4, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void GoodsPicturesWindow::loadSlots() {
  pictures_->handCookies();
  status_->setText(QStringLiteral("正在读取图片……"));
  // Only slots up to slotCount are fetched, one after another.
  for (int s = 1; s <= pictures_->slotCount(); ++s) {
    showInSlot(s, pixmapOf(pictures_->fetchSlot(s)));
  }
  status_->setText(QStringLiteral("%1：%2。单击小图选择新的图片。")
                       .arg(qs(pictures_->kindText()), qs(pictures_->product().name)));
}

void GoodsPicturesWindow::chooseForSlot(int slot) {
  const auto path = pictures_->chooseFile();
  if (!path) return;  // nothing chosen: nothing changes
  const auto image = pictures_->readPicture(*path);
  if (!image) return;
  // The current pixmaps are kept so that a cancelled save restores both labels, and a null large
  // picture gets its hint text back.
  const QPixmap beforeSlot = slotPicture(slot)->pixmap();
  const QPixmap beforeLarge = large_->pixmap();
  // The framed image is what is shown, but saveSlot receives the unframed image.
  const QPixmap chosen = QPixmap::fromImage(GoodsPictures::framed(*image));
  large_->setPixmap(chosen);
  showInSlot(slot, chosen);
  if (!app_.prompts().okCancel("保存")) {
    showInSlot(slot, beforeSlot);
    large_->setPixmap(beforeLarge);
    if (beforeLarge.isNull()) large_->setText(QStringLiteral("单击右边的小图选择图片"));
    return;
  }
  switch (pictures_->saveSlot(slot, *image)) {
    case GoodsPictures::SaveOutcome::Saved:
      status_->setText(QStringLiteral("图片%1已保存并上传").arg(slot));
      break;
    case GoodsPictures::SaveOutcome::NotUploaded:
      status_->setText(QStringLiteral("图片%1已保存在本机，没有上传").arg(slot));
      break;
    case GoodsPictures::SaveOutcome::NotWritten:
      // NotWritten puts the slot's previous picture back.
      showInSlot(slot, beforeSlot);
      status_->setText(QStringLiteral("图片%1没有保存").arg(slot));
      break;
  }
}

void GoodsPicturesWindow::clearSlot(int slot) {
  // The slot is blanked only when GoodsPictures reports that the clear worked.
  if (!pictures_->clearSlot(slot)) return;
  showInSlot(slot, QPixmap());
  status_->setText(QStringLiteral("图片%1已清除").arg(slot));
}

void openProductPictures(BaseDataWindow& window, const ProductRow& product) {
  AppContext& app = window.app();
  // Users without the ManageProducts duty get no window; the prompts are handed to checkDuty.
  if (!checkDuty(app.prompts(), app.session().role, Duty::ManageProducts)) return;
  GoodsPicturesWindow::open(app, &window, PictureKind::Ordinary, product);
}
