// An edit box with a display label over it: the label shows the box's text
// (a password as one "l" per character, at most 40, drawn as dots); a click
// on the label hides it and shows the box with the focus; when the box loses
// the focus its text goes back to the label and the box hides again.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

class GluedField : public QWidget {
  Q_OBJECT

 public:
  GluedField(const QString& labelName, const QString& editName, bool password,
             QWidget* parent = nullptr);

  QString text() const { return edit_->text(); }
  void setText(const QString& text);
  QLineEdit* edit() const { return edit_; }
  QLabel* label() const { return label_; }
  // What the label holds: the text, or "l" per password character (at most 40).
  QString labelText() const { return labelText_; }
  bool editing() const { return edit_->isVisible(); }

  // Shows the box with the focus, as a click on the label does.
  void beginEdit();

 signals:
  void returnPressed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void endEdit();

  bool password_;
  QLabel* label_;
  QLineEdit* edit_;
  QString labelText_;
};
