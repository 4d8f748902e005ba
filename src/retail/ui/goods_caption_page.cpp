/*
 * A page that shows the caption "商品资料" and a note pointing to where goods are maintained, built
 * from the shared page parts. Its "返回" button asks, through showTabRequested, for the company tab.
 */
#include "retail/ui/goods_caption_page.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"

GoodsCaptionPage::GoodsCaptionPage(QWidget* parent)
    : StationPage(tab::kGoodsCaption, QStringLiteral("商品资料"), parent) {
  QVBoxLayout* body = pageparts::pageLayout(this, QStringLiteral("商品资料"), QString());
  back_ = pageparts::namedButton(QStringLiteral("返回"), this);
  auto* tools = new QHBoxLayout;
  tools->addStretch();
  tools->addWidget(back_);
  body->addLayout(tools);
  // The stretch factor 1 lets the note take the page's remaining height.
  body->addWidget(pageparts::pendingNote(
                      QStringLiteral("商品资料在「设置 → 基础设置 → 商品录入」中维护"), this),
                  1);
  connect(back_, &QPushButton::clicked, this, [this] { emit showTabRequested(tab::kCompany); });
}
