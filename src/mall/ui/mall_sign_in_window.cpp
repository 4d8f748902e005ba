#include "mall/ui/mall_sign_in_window.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "mall/mall_sign_in.h"

namespace {

const char* kStyle = R"(
  MallSignInWindow { background: #f4f8fc; }
  #mallBanner { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #d9480f, stop:1 #f08c00); }
  #mallBannerTitle { color: white; font-size: 18px; font-weight: bold; }
  #mallBannerNote { color: #fff4e6; font-size: 12px; }
  QLabel[role="field"] { color: #33475b; font-size: 13px; }
  QLineEdit { background: white; border: 1px solid #b9c8d8; border-radius: 4px;
    padding: 4px 8px; font-size: 14px; min-height: 22px; }
  QLineEdit:focus { border-color: #f08c00; }
  QCheckBox { color: #5b6b7b; }
  #登录 { background: #e8590c; color: white; border: none; border-radius: 4px;
    font-size: 15px; padding: 7px 0; }
  #登录:hover { background: #f76707; }
  #登录:disabled { background: #f0b78f; }
)";

}  // namespace

MallSignInWindow::MallSignInWindow(MallSignIn& signIn, QWidget* parent)
    : QDialog(parent), signIn_(signIn) {
  setWindowTitle(QStringLiteral("B2B商城登录"));
  setModal(true);
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QString::fromUtf8(kStyle));
  setFixedWidth(360);

  auto* banner = new QWidget(this);
  banner->setObjectName("mallBanner");
  banner->setAttribute(Qt::WA_StyledBackground);
  auto* bannerLayout = new QVBoxLayout(banner);
  bannerLayout->setContentsMargins(20, 12, 20, 12);
  auto* title = new QLabel(QStringLiteral("B2B商城商户登录"), banner);
  title->setObjectName("mallBannerTitle");
  auto* note = new QLabel(QStringLiteral("登录后商城订单自动进入本系统"), banner);
  note->setObjectName("mallBannerNote");
  bannerLayout->addWidget(title);
  bannerLayout->addWidget(note);

  user_ = new QLineEdit(this);
  user_->setObjectName(QStringLiteral("用户名"));
  password_ = new QLineEdit(this);
  password_->setObjectName(QStringLiteral("密码"));
  password_->setEchoMode(QLineEdit::Password);
  dontUseMall_ = new QCheckBox(QStringLiteral("不使用商城系统，以后不再提示"), this);
  dontUseMall_->setObjectName(QStringLiteral("不使用商城系统，以后不再提示"));
  signInButton_ = new QPushButton(QStringLiteral("登录"), this);
  signInButton_->setObjectName(QStringLiteral("登录"));
  signInButton_->setCursor(Qt::PointingHandCursor);
  signInButton_->setDefault(true);

  auto fieldLabel = [this](const QString& text) {
    auto* l = new QLabel(text, this);
    l->setProperty("role", "field");
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(text) + 8);
    return l;
  };
  auto* form = new QFormLayout;
  form->setContentsMargins(24, 18, 24, 4);
  form->setVerticalSpacing(10);
  form->setHorizontalSpacing(12);
  form->addRow(fieldLabel(QStringLiteral("用户名")), user_);
  form->addRow(fieldLabel(QStringLiteral("密码")), password_);

  auto* bottom = new QVBoxLayout;
  bottom->setContentsMargins(24, 6, 24, 20);
  bottom->setSpacing(12);
  bottom->addWidget(dontUseMall_);
  bottom->addWidget(signInButton_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(banner);
  layout->addLayout(form);
  layout->addLayout(bottom);

  const MallSignIn::Form initial = signIn_.initialForm();
  user_->setText(QString::fromStdString(initial.user));
  password_->setText(QString::fromStdString(initial.password));
  dontUseMall_->setChecked(initial.dontUseMall);

  connect(dontUseMall_, &QCheckBox::clicked, this,
          [this](bool checked) { signIn_.setDontUseMall(checked); });
  connect(signInButton_, &QPushButton::clicked, this, &MallSignInWindow::signInClicked);
}

void MallSignInWindow::signInClicked() {
  signInButton_->setEnabled(false);
  const bool ok = signIn_.signIn(user_->text().toStdString(), password_->text().toStdString());
  signInButton_->setEnabled(true);
  if (ok) accept();
}

void openMallSignInWindow(AppContext& app, QWidget* parent) {
  MallSignIn signIn(app);
  MallSignInWindow window(signIn, parent);
  window.exec();
}
