// The goods picture window "商品图片" (not modal): a 360 by 360 picture and
// six 100 by 100 slot pictures; a click on a slot chooses a file, shows it
// and, after "保存", saves and uploads that slot; the right button clears a
// slot of the mall's goods. One window at a time: a new opening replaces
// the product of the open one.
#pragma once

#include <QLabel>
#include <QPointer>
#include <array>
#include <memory>

#include "mall/goods_pictures.h"

class AppContext;
class BaseDataWindow;

// A picture that answers a left click.
class SlotPicture : public QLabel {
  Q_OBJECT

 public:
  explicit SlotPicture(int slot, QWidget* parent = nullptr);
  int slot() const { return slot_; }

 signals:
  void clicked(int slot);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int slot_;
};

class GoodsPicturesWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSlotSide = 100;

  // Opens the window for the product (closing an open one first) and shows
  // its pictures. Null, after the message, when the product has no usable
  // id.
  static GoodsPicturesWindow* open(AppContext& app, QWidget* parent, PictureKind kind,
                                   const ProductRow& product);
  static GoodsPicturesWindow* current() { return current_; }

  GoodsPictures& pictures() { return *pictures_; }
  QLabel* largePicture() const { return large_; }
  SlotPicture* slotPicture(int slot) const { return slots_.at(slot - 1); }
  QLabel* statusLine() const { return status_; }

 private:
  // The click on slot picture s.
  void chooseForSlot(int slot);
  // "清除图片" of slot s's right-button menu (the mall's goods only).
  void clearSlot(int slot);

  GoodsPicturesWindow(AppContext& app, QWidget* parent, PictureKind kind,
                      const ProductRow& product);
  void loadSlots();
  void showInSlot(int slot, const QPixmap& picture);

  static QPointer<GoodsPicturesWindow> current_;
  AppContext& app_;
  std::unique_ptr<GoodsPictures> pictures_;
  QLabel* large_;
  std::array<SlotPicture*, GoodsPictures::kSlots> slots_{};
  QLabel* status_;
};

// What the product view's "添加图片" opens: the window of the product in the
// kind "普通商品", for the roles that manage products.
void openProductPictures(BaseDataWindow& window, const ProductRow& product);
