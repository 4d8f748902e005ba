// The sign-in window "禾岚_2.1.1": account and password fields with their
// display labels, the sign-in button, "关闭", and the WeChat QR code under
// "微信扫码登录". 650 pixels wide, centred horizontally.
#pragma once

#include <QByteArray>
#include <QWidget>

class GluedField;
class QLabel;
class QLineEdit;
class QPushButton;
class SignIn;

// left := screen width / 2 - window width / 2; the top is left unchanged.
void centreHorizontally(QWidget* window);

inline constexpr const char* kSignInCaption = "禾岚_2.1.1";

class SignInWindow : public QWidget {
  Q_OBJECT

 public:
  explicit SignInWindow(SignIn& signIn, QWidget* parent = nullptr);

  GluedField* accountField() const { return account_; }
  GluedField* passwordField() const { return password_; }
  QPushButton* signInButton() const { return signInButton_; }
  QPushButton* closeButton() const { return closeButton_; }
  QLabel* qrPicture() const { return qrPicture_; }

  // Shows the QR image; bytes that are no picture leave a short note instead.
  void setQrPicture(const QByteArray& bytes);

 signals:
  void closed();

 public slots:
  void signInClicked();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  SignIn& signIn_;
  GluedField* account_;
  GluedField* password_;
  QPushButton* signInButton_;
  QPushButton* closeButton_;
  QLabel* qrPicture_;
  QLineEdit* focusSink_;
};
