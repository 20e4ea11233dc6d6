#include "app/prompts.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QVariantMap>

namespace zentrow {

int CaptionWidth(const QWidget& box, const QString& caption) {
  // Title bars often use a bigger, bold font, and keep room for the icon and three buttons.
  constexpr int kTitleBarExtras = 160;
  return box.fontMetrics().horizontalAdvance(caption) * 3 / 2 + kTitleBarExtras;
}

std::unique_ptr<QMessageBox> NewMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                           const QString& text, QMessageBox::StandardButtons buttons) {
  const QString title = caption.isEmpty() ? kProgramName : caption;
  auto box = std::make_unique<QMessageBox>(icon, title, text, buttons, parent);
  // The box takes the width its layout needs: a row as wide as the caption.
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
    grid->addItem(new QSpacerItem(CaptionWidth(*box, title), 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(),
                  0, 1, grid->columnCount());
  }
  return box;
}

void DesktopPrompts::Message(QWidget* parent, const QString& text) {
  NewMessageBox(parent, QMessageBox::NoIcon, QString(), text, QMessageBox::Ok)->exec();
}

bool DesktopPrompts::YesNo(QWidget* parent, const QString& text, const QString& caption) {
  return NewMessageBox(parent, QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No)->exec() ==
         QMessageBox::Yes;
}

QString DesktopPrompts::ChooseFolder(QWidget* parent, const QString& title, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, title, start);
}

QString DesktopPrompts::SaveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(filter);
  dialog.setDefaultSuffix(defaultSuffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

QStringList DesktopPrompts::OpenFileNames(QWidget* parent, const QString& filter) {
  return QFileDialog::getOpenFileNames(parent, QString(), QString(), filter);
}

void DesktopPrompts::Notify(QWidget* window, const QString& title, const QString& text) {
  if (window) QApplication::alert(window);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage notify =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
                                     QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  const QVariantMap hints{{QStringLiteral("category"), QStringLiteral("transfer.complete")}};
  // Application name, no notification to replace, no icon, summary, body (where servers
  // read markup, so the text is escaped), no actions, hints, the server's own time-out.
  notify << kProgramName << 0u << QString() << title << text.toHtmlEscaped() << QStringList() << hints << -1;
  // Sent without waiting: the window never blocks on the bus, and no service means no answer.
  bus.send(notify);
}

}  // namespace zentrow
