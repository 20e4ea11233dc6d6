// "从浏览器导入登录信息…": the logins the user already has in a browser on this machine. The
// user picks the browser and one of its profiles; "导入" puts the profile's cookies of the
// categories' domains into the cookie store (all or none) and the dialog shows how many
// went to which site, or what was not found.
#pragma once

#include <QDialog>
#include <vector>

#include "net/browser_cookies.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace zentrow {

class CDlgBrowserCookies : public QDialog {
  Q_OBJECT
 public:
  CDlgBrowserCookies(std::vector<net::CookieDomainGroup> groups, net::BrowserPlaces places, QWidget* owner);

  QComboBox* BrowserBox() const { return browser_; }
  QComboBox* ProfileBox() const { return profile_; }
  QPushButton* ImportButton() const { return import_; }
  QPushButton* CloseButton() const { return close_; }
  QLabel* ResultText() const { return result_; }

  // The result's text for an import (shown in the dialog).
  static QString ResultOf(const net::BrowserImport& import, const std::vector<net::CookieDomainGroup>& groups,
                          const QString& browserName);

 signals:
  // Cookies went into the store.
  void Imported();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FillProfiles();
  void Import();

  std::vector<net::CookieDomainGroup> groups_;
  net::BrowserPlaces places_;
  QComboBox* browser_;
  QComboBox* profile_;
  QPushButton* import_;
  QPushButton* close_;
  QLabel* result_;
  bool placed_ = false;
};

}  // namespace zentrow
