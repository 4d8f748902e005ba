/*
 * Stacks a label over an edit box in one spot. The label shows the text, or dots for a password. A
 * click on the label swaps in the box, and losing focus swaps back. The event filter on both
 * children drives the swap, and endEdit copies the text to the label. setText also goes through
 * endEdit, so the label stays in step.
 */
#include "shell/ui/glued_field.h"

#include <QEvent>
#include <QStackedLayout>

GluedField::GluedField(const QString& labelName, const QString& editName, bool password,
                       QWidget* parent)
    : QWidget(parent), password_(password) {
  auto* stack = new QStackedLayout(this);
  // StackAll keeps both children in the same place. Visibility and raise, not the layout, decide
  // which one shows.
  stack->setStackingMode(QStackedLayout::StackAll);
  label_ = new QLabel(this);
  label_->setObjectName(labelName);
  label_->setCursor(Qt::IBeamCursor);
  label_->installEventFilter(this);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(editName);
  if (password) edit_->setEchoMode(QLineEdit::Password);
  edit_->installEventFilter(this);
  edit_->hide();
  stack->addWidget(edit_);
  stack->addWidget(label_);
  connect(edit_, &QLineEdit::returnPressed, this, &GluedField::returnPressed);
  // Focus given to the field goes to the box.
  setFocusProxy(edit_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFixedHeight(36);
  endEdit();
}

void GluedField::setText(const QString& text) {
  edit_->setText(text);
  endEdit();
}

void GluedField::beginEdit() {
  label_->hide();
  edit_->show();
  edit_->raise();
  edit_->setFocus(Qt::MouseFocusReason);
}

void GluedField::endEdit() {
  if (password_) {
    // labelText_ holds one "l" per character, capped at 40. The label shows the same number of
    // U+25CF dots.
    labelText_ = QString(std::min<qsizetype>(edit_->text().size(), 40), QLatin1Char('l'));
    // The "l" of the station's symbol font is a dot.
    label_->setText(QString(labelText_.size(), QChar(0x25CF)));
  } else {
    labelText_ = edit_->text();
    label_->setText(labelText_);
  }
  edit_->hide();
  label_->show();
  label_->raise();
}

bool GluedField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == label_ && event->type() == QEvent::MouseButtonPress) {
    beginEdit();
    // Returning true consumes the press, so the label does nothing else with it.
    return true;
  }
  if (watched == edit_ && event->type() == QEvent::FocusOut) endEdit();
  return QWidget::eventFilter(watched, event);
}
