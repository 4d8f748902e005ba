/*
 * Gives windows two shared behaviours: Escape closes a window, and a window is moved to sit
 * centred over the top-level window of the widget that opened it. The arithmetic of centring and
 * of staying inside the screen is left to windowfit::centredOver.
 */
#include "station/ui/window_place.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QWidget>

#include "station/window_fit.h"

namespace windowplace {

void closeOnEscape(QWidget* window) {
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  escape->setObjectName(QStringLiteral("escapeCloses"));
  // WindowShortcut makes Escape fire from any child widget of this window, not from other windows;
  // the shortcut is parented to the window and goes with it.
  escape->setContext(Qt::WindowShortcut);
  QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
}

void placeOver(QWidget* window, const QWidget* over) {
  const QWidget* top = over ? over->window() : nullptr;
  const QScreen* screen = top ? top->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // With no opener, or an opener that is hidden, the whole free area is what gets centred over, so
  // the window lands in the screen's middle; with no screen at all the window stays where it is.
  const QRect beneath = top && top->isVisible() ? top->frameGeometry() : area;
  // The frame adds to the size when the window system has drawn one.
  const QSize size = window->frameGeometry().size().expandedTo(window->size());
  const QPoint at = windowfit::centredOver(size, beneath, area);
  window->move(at);
}

}  // namespace windowplace
