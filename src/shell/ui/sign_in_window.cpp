/*
 * Builds the fixed 650 by 380 sign-in window: a styled banner on top, then the account and
 * password fields with the sign-in and close buttons on the left, and the QR picture box on the
 * right. Return in the account field moves editing to the password field. Return in the password
 * field, or a click, signs in. The picture box starts with a loading note and is filled later
 * through setQrPicture. Every close emits closed first, and losing activation moves the focus to a
 * hidden line edit.
 */
#include "shell/ui/sign_in_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "shell/sign_in.h"
#include "shell/ui/glued_field.h"

void centreHorizontally(QWidget* window) {
  QScreen* screen = window->screen();
  if (!screen) return;
  // Uses the screen's full geometry, not its available area. For example, a 1920-wide screen and
  // the 650-wide window give left = 960 - 325 = 635.
  const int left = screen->geometry().width() / 2 - window->width() / 2;
  window->move(left, window->y());
}

SignInWindow::SignInWindow(SignIn& signIn, QWidget* parent) : QWidget(parent), signIn_(signIn) {
  setWindowTitle(QString::fromUtf8(kSignInCaption));
  setAttribute(Qt::WA_StyledBackground);

  auto* banner = new QWidget(this);
  banner->setObjectName("banner");
  banner->setAttribute(Qt::WA_StyledBackground);
  auto* bannerLayout = new QVBoxLayout(banner);
  auto* title = new QLabel(QStringLiteral("禾岚牛奶配送站管理系统"), banner);
  title->setObjectName("bannerTitle");
  auto* note = new QLabel(QStringLiteral("订奶 · 商城订单 · 瓶箱 · 库存 · 零售"), banner);
  note->setObjectName("bannerNote");
  bannerLayout->addWidget(title);
  bannerLayout->addWidget(note);
  bannerLayout->setContentsMargins(24, 14, 24, 14);

  account_ = new GluedField("user", QStringLiteral("编辑框1"), false, this);
  password_ = new GluedField("password", QStringLiteral("编辑框2"), true, this);
  signInButton_ = new QPushButton(QStringLiteral("登    录"), this);
  signInButton_->setObjectName(QStringLiteral("图形按钮2"));
  signInButton_->setProperty("role", "primary");
  signInButton_->setCursor(Qt::PointingHandCursor);
  closeButton_ = new QPushButton(QStringLiteral("关闭"), this);
  closeButton_->setObjectName(QStringLiteral("关闭"));
  closeButton_->setToolTip(QStringLiteral("关闭"));

  auto caption = [this](const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName("fieldCaption");
    return l;
  };
  auto* form = new QVBoxLayout;
  form->setSpacing(6);
  form->addWidget(caption(QStringLiteral("账号（员工请输入工号）")));
  form->addWidget(account_);
  form->addSpacing(6);
  form->addWidget(caption(QStringLiteral("密码")));
  form->addWidget(password_);
  form->addSpacing(18);
  form->addWidget(signInButton_);
  form->addSpacing(4);
  form->addWidget(closeButton_);
  form->addStretch();

  auto* qrCaption = new QLabel(QStringLiteral("微信扫码登录"), this);
  qrCaption->setObjectName("qrCaption");
  qrCaption->setAlignment(Qt::AlignCenter);
  qrPicture_ = new QLabel(this);
  qrPicture_->setObjectName(QStringLiteral("微信图片框"));
  qrPicture_->setFixedSize(176, 176);
  qrPicture_->setAlignment(Qt::AlignCenter);
  qrPicture_->setText(QStringLiteral("二维码加载中…"));
  auto* qr = new QVBoxLayout;
  qr->setSpacing(12);
  qr->addWidget(qrCaption);
  qr->addWidget(qrPicture_, 0, Qt::AlignHCenter);
  qr->addStretch();

  auto* body = new QHBoxLayout;
  body->setContentsMargins(36, 24, 36, 20);
  body->setSpacing(40);
  body->addLayout(form, 1);
  body->addLayout(qr);

  // Takes the focus when the window is deactivated, so an open edit box
  // hands its text back to its label.
  focusSink_ = new QLineEdit(this);
  // Placed outside the visible area and lowered, so it can hold the focus without being seen or
  // clicked.
  focusSink_->setGeometry(-20, -20, 16, 16);
  focusSink_->lower();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(banner);
  layout->addLayout(body);

  connect(signInButton_, &QPushButton::clicked, this, &SignInWindow::signInClicked);
  connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
  connect(password_, &GluedField::returnPressed, this, &SignInWindow::signInClicked);
  connect(account_, &GluedField::returnPressed, password_, &GluedField::beginEdit);

  setFixedSize(650, 380);
}

void SignInWindow::setQrPicture(const QByteArray& bytes) {
  QPixmap picture;
  if (!bytes.isEmpty() && picture.loadFromData(bytes)) {
    // Scales to 168 by 168, 8 pixels inside the fixed 176 label, keeping the aspect ratio so a
    // non-square image is not stretched.
    qrPicture_->setPixmap(picture.scaled(qrPicture_->size() - QSize(8, 8), Qt::KeepAspectRatio,
                                         Qt::SmoothTransformation));
  } else {
    qrPicture_->setText(QStringLiteral("二维码暂不可用"));
  }
}

void SignInWindow::signInClicked() {
  // Ignores a call while a sign-in is already running. The button stays disabled until
  // signIn_.signInClicked returns.
  if (!signInButton_->isEnabled()) return;
  signInButton_->setEnabled(false);
  QPointer<SignInWindow> self(this);
  signIn_.signInClicked(account_->text().toStdString(), password_->text().toStdString());
  // The window may be gone: a successful sign-in closes it.
  if (self) signInButton_->setEnabled(true);
}

void SignInWindow::closeEvent(QCloseEvent* event) {
  // closed is emitted on every close event, before the base handling. QrLogin listens to it to
  // stop and join its watcher thread.
  emit closed();
  QWidget::closeEvent(event);
}

void SignInWindow::changeEvent(QEvent* event) {
  // Only the loss of activation moves the focus; the base handler still runs for every change
  // event.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) focusSink_->setFocus();
  QWidget::changeEvent(event);
}
