#include "people/ui/staff_view.h"

#include <QAction>
#include <QMenu>

#include "retail/ui/base_data_window.h"
#include "shell/app_context.h"

StaffView::StaffView(AppContext& app) : app_(app), admin_(app) {}

void StaffView::load(TextGrid& list) {
  filter_.clear();
  admin_.fillList(list);
}

void StaffView::find(TextGrid& list, const std::string& text) {
  filter_ = text;
  admin_.fillList(list, filter_);
}

void StaffView::refresh(BaseDataWindow& window) {
  admin_.fillList(window.viewList(), filter_);
  window.sizeColumns(listNumber());
}

void StaffView::openEditor(BaseDataWindow& window, StaffEditWindow::Mode mode) {
  // One edit window at a time: an open one is closed first.
  if (editor_) editor_->close();
  editor_ = StaffEditWindow::open(
      app_, mode, window.viewList(), [this, &window] { refresh(window); }, &window);
}

void StaffView::add(BaseDataWindow& window) {
  if (!admin_.mayManage()) return;
  openEditor(window, StaffEditWindow::Mode::Add);
}

void StaffView::modify(BaseDataWindow& window) {
  if (!admin_.mayManage() || window.selectedRow() < 1) return;
  openEditor(window, StaffEditWindow::Mode::Modify);
}

void StaffView::remove(BaseDataWindow& window) {
  if (admin_.remove(StaffAdmin::selectedRow(window.viewList())) == StaffAdmin::Outcome::Done) {
    refresh(window);
  }
}

void StaffView::fillMenu(QMenu& menu, BaseDataWindow& window) {
  menu.setTitle(QStringLiteral("配送员"));
  QAction* reset = menu.addAction(QStringLiteral("恢复原始密码"));
  reset->setObjectName(QStringLiteral("恢复原始密码"));
  QObject::connect(reset, &QAction::triggered, &menu, [this, &window] {
    if (admin_.resetPassword(StaffAdmin::selectedRow(window.viewList())) ==
        StaffAdmin::Outcome::Done) {
      refresh(window);
    }
  });
  QAction* match = menu.addAction(QStringLiteral("自动配对商城员工ID"));
  match->setObjectName(QStringLiteral("自动配对商城员工ID"));
  QObject::connect(match, &QAction::triggered, &menu, [this, &window] {
    admin_.matchMallIds(window.viewList(), filter_);
    window.sizeColumns(listNumber());
  });
}

void StaffView::opened(BaseDataWindow& window) {
  if (app_.staffCache().size() != 0) return;
  admin_.offerGeneration();
  if (app_.staffCache().size() != 0) refresh(window);
}
