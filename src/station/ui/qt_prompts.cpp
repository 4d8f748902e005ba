/*
 * Implements the Prompts calls with Qt dialogs and a shared balloon-tip window. Every box goes
 * through onWindowThread, which opens it inside an ActionGate::Scope. From a worker thread,
 * onWindowThread moves the call to the application's thread and blocks the worker until the answer
 * comes back. The message, OK/Cancel, yes/no and yes/no/cancel forms all go through askButtons and
 * map the pressed standard button back to their own result. The balloon tip is one window, created
 * at its first use and reused afterwards.
 */
#include "station/ui/qt_prompts.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <type_traits>

#include "station/action_gate.h"
#include "station/ui/qt_text.h"
#include "station/window_fit.h"

namespace {

// Box texts are plain text, and the "\r\n" line breaks they carry show as
// one line break each.
QString boxText(const std::string& s) {
  QString t = qs(s);
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return t;
}

QMessageBox::Icon qtIcon(Prompts::Icon icon) {
  switch (icon) {
    case Prompts::Icon::Information:
      return QMessageBox::Information;
    case Prompts::Icon::Warning:
      return QMessageBox::Warning;
    case Prompts::Icon::Question:
      return QMessageBox::Question;
    case Prompts::Icon::Error:
      return QMessageBox::Critical;
    case Prompts::Icon::None:
      break;
  }
  // Icon::None gives a box without an icon.
  return QMessageBox::NoIcon;
}

// Runs f on the window thread and waits for it; a box must never be opened
// on a worker thread.
// A box is part of the action that asks: what timers and pollers hold for
// later does not run under it.
template <typename F>
auto onWindowThread(F g) -> decltype(g()) {
  // Wrapping g puts the gate scope around the box on whichever thread it finally runs.
  auto f = [&g] {
    ActionGate::Scope action;
    return g();
  };
  QCoreApplication* app = QCoreApplication::instance();
  // With no application object, or when already on its thread, the box runs directly in the
  // caller.
  if (!app || QThread::currentThread() == app->thread()) return f();
  using R = decltype(f());
  if constexpr (std::is_void_v<R>) {
    // The blocking queued call keeps the caller waiting until the lambda has run on the window
    // thread, which keeps the by-reference captures valid.
    QMetaObject::invokeMethod(app, f, Qt::BlockingQueuedConnection);
  } else {
    // The result is written on the window thread and read here only after the blocking call has
    // returned; R must be default-constructible.
    R result{};
    QMetaObject::invokeMethod(
        app, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
  }
}

}  // namespace

QString QtPrompts::qtFilter(const std::string& filter) {
  const QString f = qs(filter);
  if (!f.contains(QLatin1Char('|'))) return f;
  const QStringList parts = f.split(QLatin1Char('|'));
  QStringList out;
  // Parts come in description/pattern pairs: "Text|*.txt" gives "Text (*.txt)", and an unpaired
  // last part, as in "A|*.a|B", is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      p = p.trimmed();
      // "*" also matches file names without an extension.
      if (p == QStringLiteral("*.*")) p = QStringLiteral("*");
    }
    out << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
               QStringLiteral(")");
  }
  return out.join(QStringLiteral(";;"));
}

int QtPrompts::askButtons(const std::string& text, const std::string& caption, Icon icon,
                          int buttons, int defaultButton) {
  return onWindowThread([&]() -> int {
    QMessageBox box(qtIcon(icon), qs(caption), boxText(text), QMessageBox::StandardButtons(buttons),
                    window_);
    // Plain text keeps Qt from treating tags in the message as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::StandardButton(defaultButton));
    return box.exec();
  });
}

void QtPrompts::doMessage(const std::string& text, const std::string& caption, Icon icon) {
  askButtons(text, caption, icon, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtPrompts::doOkCancel(const std::string& text, const std::string& caption, Icon icon) {
  // Only OK counts as agreement; Cancel or any other close gives false.
  return askButtons(text, caption, icon, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) ==
         QMessageBox::Ok;
}

bool QtPrompts::doYesNo(const std::string& text, const std::string& caption, Icon icon) {
  return askButtons(text, caption, icon, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
         QMessageBox::Yes;
}

Prompts::Answer QtPrompts::doYesNoCancel(const std::string& text, const std::string& caption,
                                         Icon icon) {
  const int b =
      askButtons(text, caption, icon, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                 QMessageBox::Yes);
  if (b == QMessageBox::Yes) return Answer::Yes;
  if (b == QMessageBox::No) return Answer::No;
  // Any result other than Yes or No, such as closing the box, counts as Cancel.
  return Answer::Cancel;
}

std::optional<std::string> QtPrompts::doInput(const std::string& prompt, const std::string& caption,
                                              const std::string& initial) {
  return onWindowThread([&]() -> std::optional<std::string> {
    bool ok = false;
    const QString t = QInputDialog::getText(window_, qs(caption), boxText(prompt),
                                            QLineEdit::Normal, qs(initial), &ok);
    // A cancelled dialog gives nullopt; OK with an empty field gives an empty string.
    if (!ok) return std::nullopt;
    return t.toStdString();
  });
}

namespace {

// The balloon tip: a frameless tip window that takes no focus, so the user
// types on in the box it is about. It hides after a while or at a click.
class BalloonTip : public QLabel {
 public:
  BalloonTip() : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("balloonTip"));
    // Showing without activating leaves the keyboard focus in the box the user is typing in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setFrameShape(QFrame::Box);
    setMargin(6);
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setMaximumWidth(360);
    hideTimer_.setSingleShot(true);
    // The timer fires once and hides the tip; each showAbout restarts it, so new text gets the
    // full time.
    QObject::connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
  }

  void showAbout(const QString& text, QWidget* about) {
    setText(text);
    adjustSize();
    const QScreen* screen = about ? about->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size());
    // Under the box, its left edges in line; above it where the screen ends
    // below; never past an edge of the screen.
    QRect tip(QPoint(0, 0), size());
    if (about) {
      const QRect box(about->mapToGlobal(QPoint(0, 0)), about->size());
      tip.moveTopLeft(box.bottomLeft() + QPoint(0, 3));
      // When the tip would pass the screen's bottom, it moves above the box, 3 pixels clear of it.
      if (tip.bottom() > area.bottom()) tip.moveBottom(box.top() - 3);
    } else {
      tip.moveTopLeft(QCursor::pos() + QPoint(2, 16));
    }
    move(windowfit::keptInside(tip, area).topLeft());
    show();
    raise();
    hideTimer_.start(QtPrompts::kBalloonMilliseconds);
  }

 protected:
  // Any mouse press on the tip hides it at once.
  void mousePressEvent(QMouseEvent*) override { hide(); }

 private:
  QTimer hideTimer_;
};

// The QPointer turns null if the tip window is destroyed, and doBalloon then creates a new one.
QPointer<BalloonTip> theBalloon;

}  // namespace

// Null until the first balloon has been shown.
QWidget* QtPrompts::balloonTip() { return theBalloon; }

void QtPrompts::doBalloon(const std::string& text) {
  onWindowThread([&] {
    // The tip is about the box the user is in; without one, about the
    // window the prompts belong to.
    QWidget* about = QApplication::focusWidget();
    // Falls back to the prompts' window; when that is hidden too, about becomes null and the tip
    // appears beside the mouse cursor.
    if (!about || !about->isVisible()) about = window_;
    if (about && !about->isVisible()) about = nullptr;
    if (!theBalloon) theBalloon = new BalloonTip;
    theBalloon->showAbout(qs(text), about);
  });
}

std::optional<std::string> QtPrompts::doChooseOpenFile(const std::string& caption,
                                                       const std::string& filter,
                                                       const std::string& startDir) {
  return onWindowThread([&]() -> std::optional<std::string> {
    const QString path =
        QFileDialog::getOpenFileName(window_, qs(caption), qs(startDir), qtFilter(filter));
    // The file dialog returns an empty path when cancelled, which becomes nullopt here and in
    // doChooseSaveFile.
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
  });
}

std::optional<std::string> QtPrompts::doChooseSaveFile(const std::string& caption,
                                                       const std::string& filter,
                                                       const std::string& startDir) {
  return onWindowThread([&]() -> std::optional<std::string> {
    const QString path =
        QFileDialog::getSaveFileName(window_, qs(caption), qs(startDir), qtFilter(filter));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
  });
}
