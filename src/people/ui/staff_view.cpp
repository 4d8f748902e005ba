/*
 * Builds the menu "配送员" with a password reset for the selected staff member and a mall-id matching
 * action for the listed staff. When the view opens on an empty staff cache, it offers batch
 * generation and refreshes the list only if that left rows in the cache.
 */
#include "people/ui/staff_view.h"

#include <QAction>
#include <QMenu>

#include "station/app_context.h"
#include "station/ui/base_data_window.h"

StaffView::StaffView(AppContext& app) : PeopleListView(app) {}

void StaffView::fillMenu(QMenu& menu, BaseDataWindow& window) {
  menu.setTitle(QStringLiteral("配送员"));
  QAction* reset = menu.addAction(QStringLiteral("恢复原始密码"));
  reset->setObjectName(QStringLiteral("恢复原始密码"));
  // The row is read from the window's list when the item is clicked, not when the menu is built,
  // and the list is refilled only when the reset reports Done.
  QObject::connect(reset, &QAction::triggered, &menu, [this, &window] {
    if (admin_.resetPassword(StaffAdmin::selectedRow(window.viewList())) ==
        StaffAdmin::Outcome::Done) {
      refresh(window);
    }
  });
  QAction* match = menu.addAction(QStringLiteral("自动配对商城员工ID"));
  match->setObjectName(QStringLiteral("自动配对商城员工ID"));
  QObject::connect(match, &QAction::triggered, &menu, [this, &window] {
    // Matching is given the visible list and the current filter, and afterwards only the column
    // widths are recomputed; the list is not refreshed.
    admin_.matchMallIds(window.viewList(), filter_);
    window.sizeColumns(listNumber());
  });
}

void StaffView::opened(BaseDataWindow& window) {
  // The cache size is checked again after the offer, so a declined or failed generation leaves the
  // list as it was.
  if (app_.staffCache().size() != 0) return;
  admin_.offerGeneration();
  if (app_.staffCache().size() != 0) refresh(window);
}
