#include "station/ui/qt_prompts.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>
#include <QThread>
#include <QToolTip>
#include <type_traits>

#include "station/action_gate.h"
#include "station/ui/qt_text.h"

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
  return QMessageBox::NoIcon;
}

// Runs f on the window thread and waits for it; a box must never be opened
// on a worker thread.
// A box is part of the action that asks: what timers and pollers hold for
// later does not run under it.
template <typename F>
auto onWindowThread(F g) -> decltype(g()) {
  auto f = [&g] {
    ActionGate::Scope action;
    return g();
  };
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) return f();
  using R = decltype(f());
  if constexpr (std::is_void_v<R>) {
    QMetaObject::invokeMethod(app, f, Qt::BlockingQueuedConnection);
  } else {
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
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      p = p.trimmed();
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
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::StandardButton(defaultButton));
    return box.exec();
  });
}

void QtPrompts::doMessage(const std::string& text, const std::string& caption, Icon icon) {
  askButtons(text, caption, icon, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtPrompts::doOkCancel(const std::string& text, const std::string& caption, Icon icon) {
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
  return Answer::Cancel;
}

std::optional<std::string> QtPrompts::doInput(const std::string& prompt, const std::string& caption,
                                              const std::string& initial) {
  return onWindowThread([&]() -> std::optional<std::string> {
    bool ok = false;
    const QString t = QInputDialog::getText(window_, qs(caption), boxText(prompt),
                                            QLineEdit::Normal, qs(initial), &ok);
    if (!ok) return std::nullopt;
    return t.toStdString();
  });
}

void QtPrompts::doBalloon(const std::string& text) {
  onWindowThread([&] { QToolTip::showText(QCursor::pos(), qs(text), window_); });
}

std::optional<std::string> QtPrompts::doChooseOpenFile(const std::string& caption,
                                                       const std::string& filter,
                                                       const std::string& startDir) {
  return onWindowThread([&]() -> std::optional<std::string> {
    const QString path =
        QFileDialog::getOpenFileName(window_, qs(caption), qs(startDir), qtFilter(filter));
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
