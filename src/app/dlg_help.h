// The user manual inside the program: a window of its own that shows the manual (Markdown,
// docs/manual.md) and opens at the section a help command asks for. Nothing outside the
// program is needed to read it.
#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;
class QUrl;

namespace zentrow {

class CDlgHelp : public QDialog {
  Q_OBJECT
 public:
  // `manualPath` empty or unreadable: the window says where the manual was looked for.
  CDlgHelp(const QString& manualPath, QWidget* owner);

  // Shows the window (raised) with the heading of that text at the top of its view.
  void ShowSection(const QString& heading);
  QTextBrowser* Browser() const { return browser_; }
  // The text of the heading at the top of the view, or empty.
  QString TopHeading() const;
  // The anchor a heading has on the project's web pages ("The window (使用说明)" →
  // "the-window-使用说明"), by which the manual links to its own sections.
  static QString Anchor(const QString& heading);

 private:
  // A link of the manual: its own sections are shown here, anything else by the desktop.
  void Follow(const QUrl& link);

  QTextBrowser* browser_;
  bool placed_ = false;
};

}  // namespace zentrow
