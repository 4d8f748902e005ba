// The goods picture window "商品图片": up to six pictures of one product, in
// one of two kinds.
//
//   B2C商品  opened from the mall goods' "图片管理": six slots, shown from the
//           mall's picture store and uploaded there ("<id>-<slot>.jpg").
//   普通商品  opened from the product view's "添加图片": one slot, shown from
//           the staff site's folder of the station and uploaded there
//           ("<id>.jpg").
//
// Slot s of product p is the local file "image/<p>-<s>.jpg" of the station
// folder: a 360 by 360 JPEG of quality 50. A chosen picture keeps its aspect
// ratio and is padded with white to the square. A file choice that was
// cancelled or that holds no picture saves nothing, and every upload is
// checked: a failed one says so (the local file is kept).
#pragma once

#include <QImage>
#include <optional>
#include <string>

#include "station/caches.h"

class AppContext;

enum class PictureKind { MallGoods, Ordinary };

class GoodsPictures {
 public:
  static constexpr int kSide = 360;
  static constexpr int kQuality = 50;
  static constexpr int kSlots = 6;

  enum class SaveOutcome {
    Saved,        // written here and uploaded
    NotUploaded,  // written here; the upload failed (said)
    NotWritten,   // the local file could not be written (said)
  };

  GoodsPictures(AppContext& app, PictureKind kind, ProductRow product);

  PictureKind kind() const { return kind_; }
  const ProductRow& product() const { return product_; }
  // Product ids name files: a product whose id is not digits has no slots,
  // and the window refuses it (with the message) rather than open.
  bool usable() const;
  static constexpr const char* kNoProduct = "没有找到这个商品对应的产品，不能管理图片";

  // "B2C商品" or "普通商品".
  std::string kindText() const;
  // Company name + "-B2C商城商品图片-" (the product's name follows), or
  // company name + "-普通商品图片-" + product id.
  std::string caption() const;
  // 6 for the mall's goods, 1 for an ordinary product.
  int slotCount() const { return kind_ == PictureKind::MallGoods ? kSlots : 1; }

  // The local slot file.
  std::string slotFile(int slot) const;
  // Where the picture of a slot is fetched from; empty when there is no
  // address (no shop id yet).
  std::string slotAddress(int slot) const;
  // Hands the mall session's cookies to the program's cookie store for the
  // mall's address, so the picture requests carry the session.
  void handCookies();
  // The picture of a slot (empty when there is none).
  std::string fetchSlot(int slot);

  // Asks for a picture file; nothing when cancelled.
  std::optional<std::string> chooseFile();
  // The picture in a file; nothing (and the message) when the file can't be
  // read or holds no picture.
  std::optional<QImage> readPicture(const std::string& path);
  // Saves slot s: the picture framed to 360 by 360, encoded, written to the
  // slot file, uploaded.
  SaveOutcome saveSlot(int slot, const QImage& picture);
  // Whether slots can be cleared: the mall's goods only (the staff site
  // keeps an ordinary product's picture until a new one replaces it).
  bool clearable() const { return kind_ == PictureKind::MallGoods; }
  // Clears slot s of a mall goods item, asking first: the mall takes the
  // picture out of the goods and its store, then the slot file goes. True
  // when cleared; false (and why, unless the user cancelled) otherwise,
  // with the slot file kept.
  bool clearSlot(int slot);

  // The picture scaled to fit the square, keeping its aspect ratio, centred
  // on white.
  static QImage framed(const QImage& picture);
  // JPEG bytes of an image at the quality; empty when encoding failed.
  static std::string jpegBytes(const QImage& image, int quality = kQuality);

 private:
  std::string uploadName(int slot) const;
  std::string uploadAddress() const;

  AppContext& app_;
  PictureKind kind_;
  ProductRow product_;
};
