/*
 * Builds a callback that shows image bytes in a label and does nothing once the label has been
 * deleted.
 */
#include "mall/ui/qr_picture.h"

#include <QLabel>
#include <QPixmap>
#include <QPointer>

PictureTarget pictureTarget(QLabel* label) {
  QPointer<QLabel> box(label);
  return [box](const std::string& bytes) {
    if (!box) return;
    QPixmap picture;
    if (!bytes.empty() && picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                               static_cast<uint>(bytes.size()))) {
      const QSize room = box->contentsRect().size();
      // The service draws 160 pixels; a smaller box gets it scaled down.
      if (room.width() > 0 && room.height() > 0 &&
          (picture.width() > room.width() || picture.height() > room.height())) {
        picture = picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      }
      box->setPixmap(picture);
    } else {
      // The old picture is cleared so the note replaces an earlier QR image.
      box->setPixmap(QPixmap());
      box->setText(QStringLiteral("二维码暂时无法显示"));
    }
  };
}
