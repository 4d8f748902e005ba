// The mall sign-in window "B2B商城登录": user name and password of the mall
// shop, the check box "不使用商城系统，以后不再提示" and "登录". Always
// opened modally over the main window.
#pragma once

#include <QDialog>

class AppContext;
class MallSignIn;
class QCheckBox;
class QLineEdit;
class QPushButton;

class MallSignInWindow : public QDialog {
  Q_OBJECT

 public:
  explicit MallSignInWindow(MallSignIn& signIn, QWidget* parent = nullptr);

  QLineEdit* userBox() const { return user_; }
  QLineEdit* passwordBox() const { return password_; }
  QCheckBox* dontUseMallBox() const { return dontUseMall_; }
  QPushButton* signInButton() const { return signInButton_; }

 public slots:
  // "登录": signs in and closes the window on success.
  void signInClicked();

 private:
  MallSignIn& signIn_;
  QLineEdit* user_;
  QLineEdit* password_;
  QCheckBox* dontUseMall_;
  QPushButton* signInButton_;
};

// Opens the window modally over `parent` and returns when it has closed:
// what the main window gives the mall start-up and the shop application as
// MallHooks::openSignInWindow.
void openMallSignInWindow(AppContext& app, QWidget* parent);
