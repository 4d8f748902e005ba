#include "stock/ui/company_page.h"

#include <QVBoxLayout>

#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"

CompanyPage::CompanyPage(QWidget* parent)
    : StationPage(tab::kCompany, QStringLiteral("企业信息"), parent) {
  QVBoxLayout* body = pageparts::pageLayout(
      this, QStringLiteral("企业信息"),
      QStringLiteral("配送站的名称、联系电话、电子邮箱和配送区域，以及允许修改订单的时间段。"));
  body->addWidget(
      pageparts::pendingNote(QStringLiteral("企业资料和订单时间段将在这里填写和保存"), this), 1);
}
