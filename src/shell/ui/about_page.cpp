/*
 * Builds the about page: a panel card with the mascot picture beside the program's name, version
 * and maker, and a description below. Every label is parented to the card. Only the version label
 * is kept, so versionLabel() can hand it out.
 */
#include "shell/ui/about_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "shell/ui/mascot_window.h"
#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"

AboutPage::AboutPage(const QString& version, QWidget* parent)
    : StationPage(tab::kAbout, QStringLiteral("关于"), parent) {
  QVBoxLayout* body = pageparts::pageLayout(this, QStringLiteral("关于"), QString());

  QVBoxLayout* inner = nullptr;
  QFrame* card = pageparts::panel(this, &inner);
  auto* logo = new QLabel(card);
  logo->setPixmap(QPixmap::fromImage(MascotWindow::picture(1, 2.0)));
  // The fixed square, with centred alignment, keeps the picture's slot the same size whatever the
  // pixmap's size.
  logo->setFixedSize(100, 100);
  logo->setAlignment(Qt::AlignCenter);

  auto* name = new QLabel(QStringLiteral("禾岚牛奶配送站管理系统"), card);
  name->setObjectName("programName");
  name->setProperty("role", "bannerTitleDark");
  version_ = new QLabel(QStringLiteral("版本：V") + version, card);
  version_->setObjectName("programVersion");
  version_->setProperty("role", "info");
  auto* maker = new QLabel(QStringLiteral("澜汐电子 出品"), card);
  maker->setProperty("role", "note");
  auto* heading = new QVBoxLayout;
  heading->setSpacing(6);
  // The stretches above and below centre the three labels vertically beside the logo.
  heading->addStretch();
  heading->addWidget(name);
  heading->addWidget(version_);
  heading->addWidget(maker);
  heading->addStretch();
  auto* top = new QHBoxLayout;
  top->setSpacing(18);
  top->addWidget(logo);
  // Stretch factor 1 gives the heading all of the row's spare width.
  top->addLayout(heading, 1);
  inner->addLayout(top);

  auto* text = new QLabel(QStringLiteral("为牛奶配送站打造的日常管理工具：\n"
                                         "· 普通订单的录入、停送、统计、打印与导出；\n"
                                         "· 商城订单与商品的同步管理；\n"
                                         "· 瓶箱回收台账、库存进出与门店零售收银；\n"
                                         "· 员工、产品与企业信息的统一维护。\n\n"
                                         "订单与员工数据保存在云端，本机只保存设置和记录文件。"),
                          card);
  text->setProperty("role", "body");
  // Without wrapping, the long description lines would widen the card.
  text->setWordWrap(true);
  inner->addSpacing(8);
  inner->addWidget(text);
  body->addWidget(card);
  // The trailing stretch keeps the card at the top of the page.
  body->addStretch();
}
