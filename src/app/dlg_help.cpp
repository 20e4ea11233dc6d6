#include "app/dlg_help.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextFrame>
#include <QUrl>
#include <QVBoxLayout>

#include "app/window_place.h"

namespace zentrow {

CDlgHelp::CDlgHelp(const QString& manualPath, QWidget* owner)
    : QDialog(owner, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      browser_(new QTextBrowser(this)) {
  setWindowTitle(QStringLiteral("Zentrow 使用手册"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(browser_);
  browser_->setOpenLinks(false);
  connect(browser_, &QTextBrowser::anchorClicked, this, &CDlgHelp::Follow);
  resize(860, 640);

  QFile file(manualPath);
  if (!manualPath.isEmpty() && file.open(QIODevice::ReadOnly)) {
    browser_->setSearchPaths({QFileInfo(manualPath).absolutePath()});
    browser_->setMarkdown(QString::fromUtf8(file.readAll()));
  } else {
    browser_->setPlainText(QStringLiteral("找不到使用手册（manual.md）。") +
                           (manualPath.isEmpty() ? QString() : QStringLiteral("\n查找的位置：") + manualPath));
  }
}

void CDlgHelp::ShowSection(const QString& heading) {
  if (!placed_) {
    placed_ = true;
    PlaceOver(*this, parentWidget());
  }
  show();
  raise();
  activateWindow();
  QTextDocument* document = browser_->document();
  // Room after the end, so that the last sections' headings can come to the top as well.
  QTextFrameFormat page = document->rootFrame()->frameFormat();
  if (page.bottomMargin() < browser_->viewport()->height()) {
    page.setBottomMargin(browser_->viewport()->height());
    document->rootFrame()->setFrameFormat(page);
  }
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    if (block.blockFormat().headingLevel() == 0 || block.text() != heading) continue;
    // The document is laid out up to the heading, whose top becomes the view's top.
    const QRectF place = document->documentLayout()->blockBoundingRect(block);
    browser_->verticalScrollBar()->setValue(static_cast<int>(place.top()));
    return;
  }
}

QString CDlgHelp::Anchor(const QString& heading) {
  QString anchor;
  for (const QChar c : heading.toLower()) {
    if (c.isLetterOrNumber() || c == u'-' || c == u'_') anchor += c;
    else if (c == u' ') anchor += u'-';
  }
  return anchor;
}

void CDlgHelp::Follow(const QUrl& link) {
  if (link.isRelative() && link.path().isEmpty() && link.hasFragment()) {
    QTextDocument* document = browser_->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
      if (block.blockFormat().headingLevel() > 0 && Anchor(block.text()) == link.fragment()) {
        ShowSection(block.text());
        return;
      }
    }
    return;
  }
  QDesktopServices::openUrl(link.isRelative() ? QUrl::fromLocalFile(browser_->searchPaths().value(0) + u'/' + link.path())
                                              : link);
}

QString CDlgHelp::TopHeading() const {
  const QTextCursor top = browser_->cursorForPosition(QPoint(4, 4));
  const QTextBlock block = top.block();
  return block.blockFormat().headingLevel() > 0 ? block.text() : QString();
}

}  // namespace zentrow
