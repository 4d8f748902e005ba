/*
 * Dialog that edits a MallSignIn's form: the boxes are prefilled from initialForm, the check box
 * writes to the sign-in object as soon as it is clicked, and "登录" calls signIn and closes the
 * dialog only on success. openMallSignInWindow makes a MallSignIn for one run and shows the dialog
 * modally.
 */
#include "mall/ui/mall_sign_in_window.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "mall/mall_sign_in.h"

MallSignInWindow::MallSignInWindow(MallSignIn& signIn, QWidget* parent)
    : QDialog(parent), signIn_(signIn) {
  setWindowTitle(QStringLiteral("B2B商城登录"));
  setModal(true);
  setAttribute(Qt::WA_StyledBackground);
  setFixedWidth(360);

  auto* banner = new QWidget(this);
  banner->setObjectName("mallBanner");
  banner->setProperty("role", "editBanner");
  banner->setProperty("tone", "mall");
  banner->setAttribute(Qt::WA_StyledBackground);
  auto* bannerLayout = new QVBoxLayout(banner);
  bannerLayout->setContentsMargins(20, 12, 20, 12);
  auto* title = new QLabel(QStringLiteral("B2B商城商户登录"), banner);
  title->setObjectName("mallBannerTitle");
  title->setProperty("role", "editBannerTitle");
  auto* note = new QLabel(QStringLiteral("登录后商城订单自动进入本系统"), banner);
  note->setObjectName("mallBannerNote");
  note->setProperty("role", "editBannerNote");
  note->setProperty("tone", "mall");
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
  // As the default button, Enter in either box presses "登录".
  signInButton_->setDefault(true);

  auto fieldLabel = [this](const QString& text) {
    auto* l = new QLabel(text, this);
    l->setProperty("role", "field");
    // The minimum width is the text's width plus 8 pixels, so the label is not cut short.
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

  // The stored form fills the boxes before the check box is connected.
  const MallSignIn::Form initial = signIn_.initialForm();
  user_->setText(QString::fromStdString(initial.user));
  password_->setText(QString::fromStdString(initial.password));
  dontUseMall_->setChecked(initial.dontUseMall);

  // clicked fires only on user clicks, not on the setChecked above, so prefilling never writes the
  // choice back.
  connect(dontUseMall_, &QCheckBox::clicked, this,
          [this](bool checked) { signIn_.setDontUseMall(checked); });
  connect(signInButton_, &QPushButton::clicked, this, &MallSignInWindow::signInClicked);
}

void MallSignInWindow::signInClicked() {
  // The button is disabled only while signIn runs and is enabled again whatever the result.
  signInButton_->setEnabled(false);
  const bool ok = signIn_.signIn(user_->text().toStdString(), password_->text().toStdString());
  signInButton_->setEnabled(true);
  // On failure the window stays open with the entries as typed.
  if (ok) accept();
}

void openMallSignInWindow(AppContext& app, QWidget* parent) {
  // The window keeps a reference to this MallSignIn, so it is declared first and outlives the
  // window; exec returns when the dialog closes.
  MallSignIn signIn(app);
  MallSignInWindow window(signIn, parent);
  window.exec();
}
