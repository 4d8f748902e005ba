// What views 3 (staff) and 4 (the cloud products) of the base-data window do
// alike. Their list is filled from a cache by an admin object (StaffAdmin,
// ProductAdmin) with the search text as the filter; "添加" and "修改" open
// the admin's edit window beside the list, one at a time, and every save
// refreshes the list; "删除" removes the selected row through the admin.
#pragma once

#include <QPointer>
#include <string>
#include <vector>

#include "data/prompts.h"
#include "station/app_context.h"
#include "station/roles.h"
#include "station/ui/base_data_view.h"
#include "station/ui/base_data_window.h"
#include "station/ui/edit_window_frame.h"

class AppContext;

template <class Admin, class EditWindow>
class PeopleListView : public BaseDataView {
 public:
  std::vector<std::string> columns() const override { return Admin::columns(); }

  void load(TextGrid& list) override {
    filter_.clear();
    admin_.fillList(list);
  }
  // The admin's list with the text as its filter.
  void find(TextGrid& list, const std::string& text) override {
    filter_ = text;
    admin_.fillList(list, filter_);
  }
  // "显示全部": the whole list again.
  void showAll(TextGrid& list) override { load(list); }

  void add(BaseDataWindow& window) override {
    if (!mayManage()) return;
    openEditor(window, EditWindow::Mode::Add);
  }
  void modify(BaseDataWindow& window) override {
    if (!mayManage()) return;
    if (window.selectedRow() < 1) {
      app_.prompts().message("请在下面列表框选择要修改的项目");
      return;
    }
    openEditor(window, EditWindow::Mode::Modify);
  }
  void remove(BaseDataWindow& window) override {
    if (admin_.remove(Admin::selectedRow(window.viewList())) == Admin::Outcome::Done) {
      refresh(window);
    }
  }

  // The open edit window, if any.
  EditWindow* editWindow() const { return editor_; }
  const std::string& filter() const { return filter_; }

 protected:
  explicit PeopleListView(AppContext& app) : app_(app), admin_(app) {}

  // The list again from the cache, with the current search filter.
  // The edited row stays the current one, so the open edit window can save
  // it again.
  virtual void refresh(BaseDataWindow& window) {
    TextGrid& list = window.viewList();
    editframe::refillKeepingRow(list, [&] { admin_.fillList(list, filter_); });
    window.sizeColumns(listNumber());
  }

  AppContext& app_;
  Admin admin_;
  std::string filter_;

 private:
  // A role that may not manage the rows hears so, instead of nothing.
  bool mayManage() {
    if (admin_.mayManage()) return true;
    app_.prompts().message(kNoRightMessage);
    return false;
  }

  void openEditor(BaseDataWindow& window, typename EditWindow::Mode mode) {
    // One edit window at a time: an open one is closed first.
    if (editor_) editor_->close();
    editor_ = EditWindow::open(
        app_, mode, window.viewList(), [this, &window] { refresh(window); }, &window);
  }

  QPointer<EditWindow> editor_;
};
