/*
 * Builds the local paths, upload names and addresses of a product's picture slots, and carries a
 * picture from a chosen file to the station folder and then to the mall or the staff site.
 * readPicture loads the file, saveSlot frames it with framed, encodes it with jpegBytes, writes
 * the slot file and uploads it, while fetchSlot reads a slot back from its address. handCookies
 * passes the mall session's cookie to the HTTP access's cookie store for the mall's address. Every
 * address depends on the kind, the product id and, for mall goods, a valid shop id.
 */
#include "mall/goods_pictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>
#include <QPainter>
#include <filesystem>

#include "data/atomic_file.h"
#include "data/cookie_store.h"
#include "data/http_access.h"
#include "data/prompts.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "mall/mall_client.h"
#include "products/product_pictures.h"
#include "station/app_context.h"
#include "station/roles.h"

namespace {

// Strips every trailing slash, so a base ending in "//" loses both before a path beginning with
// "/" is appended.
std::string withoutTrailingSlash(std::string base) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

// Larger files are no picture the window should hold in memory.
constexpr std::size_t kMaxFileBytes = 64u * 1024 * 1024;

}  // namespace

GoodsPictures::GoodsPictures(AppContext& app, PictureKind kind, ProductRow product)
    : app_(app), kind_(kind), product_(std::move(product)) {}

// The id goes unencoded into file names and addresses, which is why only digit ids give a usable
// window.
bool GoodsPictures::usable() const { return isDigits(product_.id); }

std::string GoodsPictures::kindText() const {
  return kind_ == PictureKind::MallGoods ? "B2C商品" : "普通商品";
}

std::string GoodsPictures::caption() const {
  const std::string company = app_.session().workhoursPiece(4);
  if (kind_ == PictureKind::MallGoods) return company + "-B2C商城商品图片-" + product_.name;
  return company + "-普通商品图片-" + product_.id;
}

// Slot 2 of product 123 is <station folder>/image/123-2.jpg for either kind; only the upload name
// differs by kind.
std::string GoodsPictures::slotFile(int slot) const {
  return app_.stationFolder() + "/image/" + product_.id + "-" + std::to_string(slot) + ".jpg";
}

// An ordinary product has one slot, so its name carries no slot number: product 123 uploads as
// 123.jpg, mall goods slot 2 as 123-2.jpg.
std::string GoodsPictures::uploadName(int slot) const {
  if (kind_ == PictureKind::MallGoods) return product_.id + "-" + std::to_string(slot) + ".jpg";
  return product_.id + ".jpg";
}

// Mall goods are read from the shop's upload folder, named by shop id; ordinary products from the
// staff site's folder of the signed-in user, whose name is percent-encoded by queryValue.
std::string GoodsPictures::slotAddress(int slot) const {
  if (!usable()) return {};
  if (kind_ == PictureKind::MallGoods) {
    if (!app_.mall().shopIdValid()) return {};
    return withoutTrailingSlash(app_.deployment().mallBase) + "/public/uploads/images/shop" +
           app_.mall().shopId() + "/" + uploadName(slot);
  }
  return withoutTrailingSlash(app_.deployment().staffSiteBase) + "/uploads/" +
         MallClient::queryValue(app_.session().user) + "/" + uploadName(slot);
}

std::string GoodsPictures::uploadAddress() const {
  if (kind_ == PictureKind::MallGoods) {
    if (!app_.mall().shopIdValid()) return {};
    return withoutTrailingSlash(app_.deployment().mallBase) + "/upload.php?shop=shop" +
           app_.mall().shopId();
  }
  return withoutTrailingSlash(app_.deployment().staffSiteBase) +
         "/upload.php?shop=" + MallClient::queryValue(app_.session().user);
}

void GoodsPictures::handCookies() {
  setSystemCookies(app_.http().cookieStore(), app_.deployment().mallBase, app_.mall().cookie());
}

// The reply is capped at kMaxPictureReplyBytes; no address gives an empty string without any
// request.
std::string GoodsPictures::fetchSlot(int slot) {
  const std::string address = slotAddress(slot);
  if (address.empty()) return {};
  HttpRequest req;
  req.url = address;
  req.maxReplyBytes = kMaxPictureReplyBytes;
  HttpReply reply;
  std::string bytes = app_.http().fetch(req, &reply);
  // A missing picture answers an error page, which is no picture.
  if (reply.statusCode != 200) return {};
  return bytes;
}

std::optional<std::string> GoodsPictures::chooseFile() {
  return app_.prompts().chooseOpenFile("选择商品图片",
                                       "图片 (*.jpg *.jpeg *.png *.bmp *.gif);;全部文件 (*)");
}

// A file whose size can't be read, or that exceeds kMaxFileBytes, is never loaded and ends in the
// same message as bytes that don't decode.
std::optional<QImage> GoodsPictures::readPicture(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  std::optional<std::string> bytes;
  if (!ec && size <= kMaxFileBytes) bytes = files::readWhole(path);
  QImage image;
  if (bytes) image.loadFromData(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
  if (image.isNull()) {
    app_.prompts().message("这个文件不是能读取的图片，没有保存");
    return std::nullopt;
  }
  return image;
}

// A 720 by 360 picture scales to 360 by 180 and is drawn at (0, 90), leaving white bands above and
// below; a null picture gives a plain white square.
QImage GoodsPictures::framed(const QImage& picture) {
  QImage square(kSide, kSide, QImage::Format_RGB32);
  square.fill(Qt::white);
  if (picture.isNull()) return square;
  const QImage scaled = picture.scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPainter painter(&square);
  painter.drawImage((kSide - scaled.width()) / 2, (kSide - scaled.height()) / 2, scaled);
  return square;
}

// Encodes into an in-memory buffer; a failed write gives an empty string, which saveSlot treats as
// not written.
std::string GoodsPictures::jpegBytes(const QImage& image, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpg");
  writer.setQuality(quality);
  if (!writer.write(image)) return {};
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The local file is written before the upload is tried, so a failed upload still leaves the slot
// file; for mall goods without a valid shop id the upload address is empty and no request is made.
GoodsPictures::SaveOutcome GoodsPictures::saveSlot(int slot, const QImage& picture) {
  Prompts& prompts = app_.prompts();
  if (!usable() || slot < 1 || slot > slotCount()) {
    prompts.message(kNoProduct);
    return SaveOutcome::NotWritten;
  }
  const std::string jpeg = jpegBytes(framed(picture));
  std::error_code ec;
  // Errors here are not reported on their own; a missing folder shows up as the failed write
  // below.
  std::filesystem::create_directories(app_.stationFolder() + "/image", ec);
  if (jpeg.empty() || !files::writeAtomically(slotFile(slot), jpeg, 0600)) {
    prompts.message("图片没有保存：无法写入本机的图片文件夹");
    return SaveOutcome::NotWritten;
  }
  const std::string address = uploadAddress();
  const bool uploaded =
      !address.empty() &&
      MallClient::uploadPicture(app_.http(), address, app_.mall().cookie(), uploadName(slot), jpeg);
  if (!uploaded) {
    prompts.message(address.empty() ? "图片已保存在本机；商城未开通或未登录，没有上传"
                                    : "图片已保存在本机，但没有上传成功，请稍后再试");
    return SaveOutcome::NotUploaded;
  }
  return SaveOutcome::Saved;
}

// Bad arguments and non-mall kinds return false silently; the duty check and the user's
// confirmation both come before any request to the mall.
bool GoodsPictures::clearSlot(int slot) {
  Prompts& prompts = app_.prompts();
  if (!clearable() || !usable() || slot < 1 || slot > slotCount()) return false;
  if (!checkDuty(prompts, app_.session().role, Duty::ManageMallGoods)) return false;
  if (!prompts.okCancel("确定清除图片" + std::to_string(slot) + "吗？商城上的这张图片也会删除。")) {
    return false;
  }
  if (!app_.mall().shopIdValid()) {
    prompts.message("商城未开通或未登录，图片没有清除");
    return false;
  }
  // The mall's copy first: a slot file deleted while the mall still shows
  // the picture would come back at the next opening of the window.
  MallClient client(app_.http(), app_.deployment().mallBase, app_.mall());
  const MallAnswer a = client.deletePicture(uploadName(slot));
  // The mall confirms a deletion with the text 1; an ok answer with anything else is reported as
  // unconfirmed, and a sign-in page reports its own error text.
  if (!a.ok || text::trim(a.text) != "1") {
    prompts.message("图片没有清除：" + (a.ok           ? std::string("商城没有确认")
                                        : a.signInPage ? a.error
                                                       : "无法连接商城"));
    return false;
  }
  std::error_code ec;
  // A slot file that does not exist makes remove return false without setting ec, so it still
  // counts as cleared.
  std::filesystem::remove(slotFile(slot), ec);
  if (ec) {
    prompts.message("商城上的图片已删除，但本机的图片文件没有删除：" + slotFile(slot));
    return false;
  }
  return true;
}
