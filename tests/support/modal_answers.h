// Answers the program's real message boxes and input boxes with keys, as a
// person at the keyboard does: each box that opens gets the next key of the
// script (a box's own event loop is running then, so a timer watches for
// it). What every box said is kept, so a test sees how often it was asked.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <deque>
#include <string>
#include <vector>

class ModalAnswers : public QObject {
 public:
  // `keys`: one key per box, in the order the boxes open ('Y' for 是, 'N'
  // for 否, Escape for 取消, Return for the default button). A box beyond
  // the script is closed with Escape.
  explicit ModalAnswers(std::deque<int> keys = {}) : keys_(std::move(keys)) {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_.start();
  }

  void add(int key) { keys_.push_back(key); }
  // The texts of the boxes that opened, in order.
  const std::vector<std::string>& asked() const { return asked_; }

 private:
  void poll() {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || !box->isVisible()) return;
    for (const QPointer<QWidget>& done : answered_)
      if (done == box) return;  // still closing after its key
    answered_.emplace_back(box);
    if (auto* m = qobject_cast<QMessageBox*>(box))
      asked_.push_back(m->text().toStdString());
    else if (auto* i = qobject_cast<QInputDialog*>(box))
      asked_.push_back(i->labelText().toStdString());
    else
      asked_.push_back(box->windowTitle().toStdString());
    int key = Qt::Key_Escape;
    if (!keys_.empty()) {
      key = keys_.front();
      keys_.pop_front();
    }
    QTest::keyClick(box, static_cast<Qt::Key>(key));
  }

  QTimer timer_;
  std::deque<int> keys_;
  std::vector<std::string> asked_;
  std::vector<QPointer<QWidget>> answered_;
};
