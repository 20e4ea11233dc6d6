#include "app/dlg_browser_cookies.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/window_place.h"
#include "net/cookies.h"

namespace zentrow {
namespace {

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// What went wrong and what the user can do, in the user's words. The reader's own
// (English) account, with paths and database errors, is the result's tool tip.
QString ErrorText(const net::BrowserImport& import, const QString& browserName) {
  QString text, hint;
  switch (import.error) {
    case net::BrowserError::NoBrowser:
      text = QStringLiteral("未找到%1的配置文件").arg(browserName);
      hint = QStringLiteral("请确认本机装有%1并且用它打开过网站。").arg(browserName);
      break;
    case net::BrowserError::NoProfile:
      text = QStringLiteral("未找到所选的配置文件");
      hint = QStringLiteral("请重新选择配置文件。");
      break;
    case net::BrowserError::NoCookieFile:
      text = QStringLiteral("该配置文件中没有Cookie数据库");
      hint = QStringLiteral("请先用%1登录要下载的网站。").arg(browserName);
      break;
    case net::BrowserError::Unreadable:
      text = QStringLiteral("无法读取该配置文件的Cookie数据库");
      hint = QStringLiteral("请检查文件权限，或关闭%1后再试。").arg(browserName);
      break;
    case net::BrowserError::Keyring:
      text = QStringLiteral("无法从系统密钥环读取%1的Cookie密钥").arg(browserName);
      hint = QStringLiteral("请在桌面会话中解锁密钥环后再试。");
      break;
    case net::BrowserError::Decryption:
      text = QStringLiteral("无法解密%1的Cookie").arg(browserName);
      hint = QStringLiteral("该浏览器的Cookie可能用其他密钥加密。");
      break;
    case net::BrowserError::UnknownBrowser:
    case net::BrowserError::None: text = QStringLiteral("不支持该浏览器"); break;
  }
  return text + QStringLiteral("，未导入任何Cookie。") + (hint.isEmpty() ? QString() : u'\n' + hint);
}

// The reader's account of a failure, for those who want the details.
QString DetailsOf(const std::string& message) {
  return message.empty() ? QString() : QStringLiteral("详细信息：") + Utf8(message);
}

}  // namespace

CDlgBrowserCookies::CDlgBrowserCookies(std::vector<net::CookieDomainGroup> groups, net::BrowserPlaces places,
                                       QWidget* owner)
    : QDialog(owner),
      groups_(std::move(groups)),
      places_(std::move(places)),
      browser_(new QComboBox(this)),
      profile_(new QComboBox(this)),
      import_(new QPushButton(QStringLiteral("导入"), this)),
      close_(new QPushButton(QStringLiteral("关闭"), this)),
      result_(new QLabel(this)) {
  setWindowTitle(QStringLiteral("从浏览器导入登录信息"));
  for (const net::BrowserInfo& browser : net::KnownBrowsers()) {
    browser_->addItem(QString::fromUtf8(browser.shown), QString::fromUtf8(browser.name));
  }
  auto* hint = new QLabel(QStringLiteral("读取本机浏览器中已登录网站的Cookie（只取本软件支持的网站），"
                                         "之后获取相册和下载时会带上这些登录信息。浏览器不必关闭。"),
                          this);
  hint->setWordWrap(true);
  result_->setWordWrap(true);
  result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  result_->setMinimumHeight(60);
  result_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  import_->setDefault(true);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("浏览器："), browser_);
  form->addRow(QStringLiteral("配置文件："), profile_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(import_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(hint);
  layout->addLayout(form);
  layout->addWidget(result_, 1);
  layout->addLayout(buttons);
  resize(440, 260);

  connect(browser_, &QComboBox::currentIndexChanged, this, &CDlgBrowserCookies::FillProfiles);
  connect(import_, &QPushButton::clicked, this, &CDlgBrowserCookies::Import);
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  FillProfiles();
}

// The chosen browser's profiles, its default one chosen; none found: the reason instead.
void CDlgBrowserCookies::FillProfiles() {
  profile_->clear();
  net::BrowserError error = net::BrowserError::None;
  std::string message;
  const auto profiles =
      net::ListBrowserProfiles(browser_->currentData().toString().toStdString(), places_, error, message);
  for (const net::BrowserProfile& profile : profiles) {
    const QString folder = Utf8(profile.folder);
    profile_->addItem(Utf8(profile.name) + (profile.isDefault ? QStringLiteral("（默认）") : QString()), folder);
    profile_->setItemData(profile_->count() - 1, folder, Qt::ToolTipRole);
    if (profile.isDefault) profile_->setCurrentIndex(profile_->count() - 1);
  }
  profile_->setEnabled(!profiles.empty());
  import_->setEnabled(!profiles.empty());
  if (profiles.empty()) {
    net::BrowserImport failed;
    failed.error = error;
    failed.message = message;
    result_->setText(ErrorText(failed, browser_->currentText()));
    result_->setToolTip(DetailsOf(message));
  } else {
    result_->clear();
    result_->setToolTip(QString());
  }
}

void CDlgBrowserCookies::Import() {
  net::BrowserCookieRequest request;
  request.browser = browser_->currentData().toString().toStdString();
  request.profile = profile_->currentData().toString().toStdString();  // the folder
  request.places = places_;
  request.groups = groups_;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const net::BrowserImport import = net::ImportBrowserCookies(request, net::CookieStore::Instance());
  QApplication::restoreOverrideCursor();
  result_->setText(ResultOf(import, groups_, browser_->currentText()));
  result_->setToolTip(import.Ok() ? QString() : DetailsOf(import.message));
  if (import.Ok() && import.Imported() > 0) emit Imported();
}

QString CDlgBrowserCookies::ResultOf(const net::BrowserImport& import,
                                     const std::vector<net::CookieDomainGroup>& groups, const QString& browserName) {
  if (!import.Ok()) return ErrorText(import, browserName);
  QStringList lines;
  if (import.Imported() == 0) {
    lines << QStringLiteral("该配置文件中没有本软件支持的网站的Cookie，请先在%1中登录这些网站。").arg(browserName);
  } else {
    lines << QStringLiteral("已导入%1个Cookie：").arg(import.Imported());
    for (size_t g = 0; g < groups.size() && g < import.imported.size(); ++g) {
      if (import.imported[g] > 0) lines << QStringLiteral("%1：%2个").arg(Utf8(groups[g].name)).arg(import.imported[g]);
    }
    if (import.importedElsewhere > 0) lines << QStringLiteral("其他网站：%1个").arg(import.importedElsewhere);
  }
  if (import.skipped > 0) lines << QStringLiteral("另有%1个已过期或无法使用的Cookie未导入。").arg(import.skipped);
  return lines.join(u'\n');
}

void CDlgBrowserCookies::showEvent(QShowEvent* event) {
  if (!placed_) {
    placed_ = true;
    PlaceOver(*this, parentWidget());
  }
  QDialog::showEvent(event);
}

}  // namespace zentrow
