#include "app/combo_box2.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStringListModel>

namespace zentrow {
namespace {
const QString kShownUpTo = QStringLiteral("vrk?!oxff");
}

CComboBox2::CComboBox2(QWidget* parent)
    : QComboBox(parent), shown_(new QStringListModel(this)), matches_(new QCompleter(this)) {
  setEditable(true);
  setInsertPolicy(NoInsert);
  setMaxVisibleItems(12);
  matches_->setModel(shown_);
  matches_->setCaseSensitivity(Qt::CaseInsensitive);
  matches_->setFilterMode(Qt::MatchContains);
  matches_->setCompletionMode(QCompleter::PopupCompletion);
  setCompleter(matches_);
  connect(lineEdit(), &QLineEdit::textEdited, this, &CComboBox2::EditedByUser);
  connect(this, &QComboBox::textActivated, this, [this](const QString& text) {
    setEditText(text);
    emit EditedByUser(text);
  });
  connect(matches_, qOverload<const QString&>(&QCompleter::activated), this, &CComboBox2::EditedByUser);
  // Both lists are pop-ups: a press outside them only closes them, unless it lands on a button.
  matches_->popup()->installEventFilter(this);
  view()->parentWidget()->installEventFilter(this);
}

bool CComboBox2::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress) return QComboBox::eventFilter(watched, event);
  auto* popup = static_cast<QWidget*>(watched);
  const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
  if (popup->rect().contains(popup->mapFromGlobal(at))) return QComboBox::eventFilter(watched, event);
  QWidget* top = window();
  auto* button = qobject_cast<QAbstractButton*>(top->childAt(top->mapFromGlobal(at)));
  if (!button || !button->isEnabled()) return QComboBox::eventFilter(watched, event);
  // Some desktops have Qt replay the press after the list closed; the button is pressed here.
  popup->setAttribute(Qt::WA_NoMouseReplay);
  if (popup == matches_->popup()) popup->hide();
  else hidePopup();
  QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
  return true;
}

QString CComboBox2::Shown(const QString& entry) {
  const qsizetype marker = entry.indexOf(kShownUpTo);
  return marker < 0 ? entry : entry.left(marker);
}

void CComboBox2::AddRemembered(const QString& entry) {
  remembered_.append(entry);
  Refill();
}

void CComboBox2::SetRemembered(const QStringList& entries) {
  remembered_ = entries;
  Refill();
}

// The list and the completer show the same entries; refilling the list must not touch
// what the user is typing.
void CComboBox2::Refill() {
  const QString text = currentText();
  const int cursor = lineEdit()->cursorPosition();
  QStringList shown;
  for (const QString& entry : remembered_) shown.append(Shown(entry));
  blockSignals(true);
  clear();
  addItems(shown);
  setCurrentIndex(-1);
  setEditText(text);
  blockSignals(false);
  lineEdit()->setCursorPosition(cursor);
  shown_->setStringList(shown);
}

}  // namespace zentrow
