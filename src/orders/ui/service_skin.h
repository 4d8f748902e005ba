// The skin of the service window: eight pictures of its edges and corners in
// "Skin/VistaSimpleAero/Skin-1.bmp" .. "Skin-8.bmp" under the station folder
// (1 left, 2 top, 3 right, 4 bottom, 5 top-left, 6 top-right, 7 bottom-left,
// 8 bottom-right), red where they are see-through; and the tray icon. The
// pictures are drawn here; a first start lays them into the folder, where a
// station may replace them with its own.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <string>

namespace serviceskin {

// The folder of the pictures under a station folder.
QString skinFolder(const std::string& stationFolder);
// Piece n (1..8) as we draw it.
QImage drawPiece(int n);
// Writes the pieces that are missing (never over a station's own); the
// number written.
int layDownSkin(const std::string& stationFolder);
// Piece n from the folder with its red made see-through; a null pixmap when
// the file is missing or no picture.
QPixmap loadPiece(const std::string& stationFolder, int n);
// The tray icon: a milk bottle.
QIcon trayIcon();

}  // namespace serviceskin
