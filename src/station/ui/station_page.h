// A page of the main window's tab control "选择夹1". Each page is its own
// widget class in the ui folder of the subsystem that owns it; the main
// window only hosts the pages and dispatches to them.
#pragma once

#include <QString>
#include <QWidget>

class StationPage : public QWidget {
  Q_OBJECT

 public:
  StationPage(int index, const QString& caption, QWidget* parent = nullptr)
      : QWidget(parent), index_(index), caption_(caption) {
    setObjectName(caption);
  }

  int index() const { return index_; }
  QString caption() const { return caption_; }

  // Called each time the page is brought to the front.
  virtual void pageShown() {}
  // A function key pressed while this page is current (only the retail sale
  // page and the bottle ledger receive them). The key is the Windows
  // virtual-key code: F3 114, F4 115, F5 116, F6 117, F8 119, F9 120, F11 122.
  virtual void functionKey(int virtualKey) { (void)virtualKey; }
  // The program is about to end (the main window closes): a page with work
  // that would be lost asks or keeps it now, and returns false to keep the
  // program open.
  virtual bool mayEndProgram() { return true; }

 signals:
  // The page asks the main window to bring another page to the front.
  void showTabRequested(int index);

 private:
  int index_;
  QString caption_;
};
