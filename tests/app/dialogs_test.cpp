// The settings dialogs and the menu commands.
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTest>
#include <map>

#include "app/dlg_help.h"
#include "app/dlg_settings.h"
#include "app/prompts.h"
#include "app/qt_translations.h"
#include "app/qtext.h"
#include "window_fixture.h"

namespace zentrow::test {
namespace {

// The option word of a slot in "soft.dat" as it is on disk.
uint16_t OptionWordOnDisk(const QString& path, int slot) {
  // Returns 0xFFFF when the file cannot be opened or is not exactly 19808 bytes long. No case
  // below expects that value, so a missing or wrongly sized file fails the comparison instead of
  // passing by chance.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return 0xFFFF;
  const QByteArray bytes = file.readAll();
  // The word sits 480 bytes into the slot's 484-byte record, and the records start after 192
  // bytes. For slot 2 this gives 192 + 968 + 480 = 1640.
  const qsizetype at = 192 + slot * 484 + 480;
  if (bytes.size() != 19808) return 0xFFFF;
  // Little-endian: the low byte comes first. Each byte goes through uint8_t so that a negative
  // char does not sign-extend into the high bits.
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// Each case types all four fields, clicks "确 定" and checks one of two outcomes. Either the dialog
// accepts and copies every value into the record with no prompt, or it shows exactly one error
// message, stays open and leaves the record untouched.
TEST(DownloadSettingsDialog, RefusesBadValuesNamingTheFieldAndStoresGoodOnes) {
  RecordingPrompts prompts;
  struct Case {
    const char* threads;
    const char* timeout;
    const char* minSize;
    const char* maxSize;
    const char16_t* error;  // null: accepted
  };
  // A null error marks an accepted row. "65541" fails the thread range rather than wrapping into
  // it. In the last row both sizes are wrong, but only the minimum size is reported.
  const std::vector<Case> cases = {
      {"15", "10", "0", "0", nullptr},
      {"1", "300", "20", "5000", nullptr},
      {"5", "30", "", " ", nullptr},  // an empty size limit is no limit
      {"0", "30", "0", "0", u"参数错误：线程数(1~15)"},
      {"16", "30", "0", "0", u"参数错误：线程数(1~15)"},
      {"5", "9", "0", "0", u"参数错误：超时(S, >=10)"},
      {"abc", "30", "0", "0", u"参数错误：线程数(1~15)"},
      {"", "30", "0", "0", u"参数错误：线程数(1~15)"},
      {"5", "", "0", "0", u"参数错误：超时(S, >=10)"},
      {"5", "30", "-1", "0", u"参数错误：图片最小值(K)"},
      {"5", "30", "0", "70000", u"参数错误：图片最大值(K)"},
      {"65541", "30", "0", "0", u"参数错误：线程数(1~15)"},
      {"5", "30", "x", "y", u"参数错误：图片最小值(K)"},  // the first wrong field
  };
  for (const Case& c : cases) {
    // Tags every failure with the four typed values, so a failing row can be told apart from the
    // others.
    SCOPED_TRACE(std::string(c.threads) + "|" + c.timeout + "|" + c.minSize + "|" + c.maxSize);
    // A fresh record for each case: the checks below read 5 as the thread count, 30 as the timeout
    // and 1 as the minimum size.
    DownloadParams params{1, 2, 5, 30};
    // The one prompt recorder serves every case, so messages left by the previous row are dropped
    // here.
    prompts.messages.clear();
    CDlgDownSet dialog(params, prompts, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("下载参数设置"));
    // The dialog is filled from the record when it is built, before anything is typed.
    EXPECT_EQ(dialog.Threads()->text(), QStringLiteral("5"));
    EXPECT_EQ(dialog.MinSize()->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog.OkButton()->text(), QStringLiteral("确 定"));
    // Shown so that, after a refused click, isVisible can prove the dialog kept itself open.
    dialog.show();
    dialog.Threads()->setText(QString::fromLatin1(c.threads));
    dialog.Timeout()->setText(QString::fromLatin1(c.timeout));
    dialog.MinSize()->setText(QString::fromLatin1(c.minSize));
    dialog.MaxSize()->setText(QString::fromLatin1(c.maxSize));
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    // Accepted exactly when the row expects no error.
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.error == nullptr);
    if (!c.error) {
      EXPECT_TRUE(prompts.messages.isEmpty());
      EXPECT_EQ(params.threadCount, QByteArray(c.threads).toInt());
      EXPECT_EQ(params.timeoutSeconds, QByteArray(c.timeout).toInt());
      // The expected value is trimmed because the dialog reads both "" and " " as 0, meaning no
      // limit. QByteArray::toInt also gives 0 for an empty array.
      EXPECT_EQ(params.minSizeKb, QByteArray(c.minSize).trimmed().toInt());
      EXPECT_EQ(params.maxSizeKb, QByteArray(c.maxSize).trimmed().toInt());
    } else {
      // Comparing whole lists checks that only one message was shown, worded for the first field
      // that failed.
      EXPECT_EQ(prompts.messages, QStringList{QString::fromUtf16(c.error)});
      EXPECT_TRUE(dialog.isVisible());  // stays open
      // A refused entry never reaches the record.
      EXPECT_EQ(params.threadCount, 5);
      EXPECT_EQ(params.timeoutSeconds, 30);
      EXPECT_EQ(params.minSizeKb, 1);
    }
  }
}

// Both dialogs close with "取消" leaving the record as it was, and every input has a label
// that names it (its buddy), so a reader of the screen hears what each box is for.
TEST(SettingsDialogs, CancelKeepsTheRecordAndEveryInputHasItsLabel) {
  // The record for each dialog is built before its dialog, because the dialogs are handed the
  // records when they are constructed.
  RecordingPrompts prompts;
  DownloadParams params{1, 2, 5, 30};
  CDlgDownSet downSet(params, prompts, nullptr);
  NamingRecord naming;
  naming.filePrefix.Set(u"pre_");
  CDlgSaveSet saveSet(naming, prompts, nullptr);
  EXPECT_EQ(saveSet.windowTitle(), QStringLiteral("文件名设置"));

  downSet.show();
  downSet.Threads()->setText(QStringLiteral("9"));
  EXPECT_EQ(downSet.CancelButton()->text(), QStringLiteral("取消"));
  // Cancelling after an edit must drop the typed "9" and close the dialog.
  QTest::mouseClick(downSet.CancelButton(), Qt::LeftButton);
  EXPECT_EQ(downSet.result(), QDialog::Rejected);
  EXPECT_FALSE(downSet.isVisible());
  EXPECT_EQ(params.threadCount, 5);
  saveSet.show();
  saveSet.FilePrefix()->setText(QStringLiteral("changed"));
  EXPECT_EQ(saveSet.CancelButton()->text(), QStringLiteral("取消"));
  QTest::mouseClick(saveSet.CancelButton(), Qt::LeftButton);
  EXPECT_EQ(saveSet.result(), QDialog::Rejected);
  // The prefix typed before cancelling is not stored.
  EXPECT_EQ(naming.filePrefix.Get(), u"pre_");
  EXPECT_TRUE(prompts.messages.isEmpty());

  // Both dialogs face the same label check.
  for (QDialog* dialog : std::initializer_list<QDialog*>{&downSet, &saveSet}) {
    std::map<QWidget*, QString> labels;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
      // Maps each labelled widget to its label's text. A label without a buddy adds nothing.
      if (label->buddy()) labels[label->buddy()] = label->text();
    }
    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
      // operator[] inserts an empty text for a box that no label names, so an unlabelled box fails
      // here rather than being skipped.
      EXPECT_FALSE(labels[edit].isEmpty()) << dialog->windowTitle().toStdString() << " has a box without a label";
    }
  }
  // The two replace labels, mapped to the text typed into their boxes. This proves each label is
  // tied to the right box and not merely to some box.
  const std::map<QString, QString> expected = {{QStringLiteral("替换"), QStringLiteral("a")},
                                               {QStringLiteral("替换为"), QStringLiteral("b")}};
  saveSet.ReplaceFrom()->setText(QStringLiteral("a"));
  saveSet.ReplaceWith()->setText(QStringLiteral("b"));
  for (QLabel* label : saveSet.findChildren<QLabel*>()) {
    const auto found = expected.find(label->text());
    if (found == expected.end()) continue;
    // ASSERT stops the test before the cast below could dereference a null buddy.
    ASSERT_NE(qobject_cast<QLineEdit*>(label->buddy()), nullptr) << label->text().toStdString();
    EXPECT_EQ(qobject_cast<QLineEdit*>(label->buddy())->text(), found->second);
  }
  // The two rows of choices are labelled too.
  QStringList rowLabels;
  // The choice rows are button groups with no line edit, so only the presence of their label texts
  // is checked.
  for (QLabel* label : saveSet.findChildren<QLabel*>()) rowLabels.append(label->text());
  EXPECT_TRUE(rowLabels.contains(QStringLiteral("文件名取自")));
  EXPECT_TRUE(rowLabels.contains(QStringLiteral("相册文件夹")));
}

// The dialog shows every field of the naming record and writes every edited field back on "确 定".
TEST(FileNameDialog, ShowsAndStoresTheNamingRecord) {
  RecordingPrompts prompts;
  NamingRecord naming;
  naming.filePrefix.Set(u"pre_");
  naming.replaceFrom.Set(u"a|b");
  naming.baseName = BASE_NUMBER;
  naming.albumFolder = ALBUM_FOLDER_NONE;
  // optionFlags has no control in this dialog; it must come through the accept unchanged.
  naming.optionFlags = 77;
  CDlgSaveSet dialog(naming, prompts, nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("文件名设置"));
  EXPECT_EQ(dialog.FilePrefix()->text(), QStringLiteral("pre_"));
  EXPECT_EQ(dialog.ReplaceFrom()->text(), QStringLiteral("a|b"));
  EXPECT_EQ(dialog.BaseName()->checkedId(), BASE_NUMBER);
  EXPECT_EQ(dialog.AlbumFolder()->checkedId(), ALBUM_FOLDER_NONE);
  QStringList choices;
  for (QAbstractButton* b : dialog.BaseName()->buttons()) choices.append(b->text());
  for (QAbstractButton* b : dialog.AlbumFolder()->buttons()) choices.append(b->text());
  // Buttons come in group order: the three base-name choices, then the two album-folder choices.
  EXPECT_EQ(choices, (QStringList{QStringLiteral("描述"), QStringLiteral("序号"), QStringLiteral("网址"),
                                  QStringLiteral("相册名"), QStringLiteral("无")}));

  // Emitting the signal stands in for a click on the help link. The help text then arrives through
  // the prompt recorder.
  emit dialog.HelpLink()->linkActivated(QStringLiteral("#"));
  ASSERT_EQ(prompts.messages.size(), 1);
  EXPECT_EQ(prompts.messages[0], CDlgSaveSet::kHelpText);
  EXPECT_TRUE(prompts.messages[0].startsWith(QStringLiteral("设置前后缀，可以在图片本来的文件名前后加上指定的字符\n")));
  EXPECT_TRUE(prompts.messages[0].endsWith(QStringLiteral("?9:相册在列表中的序号(格式为：0001,0002,0003...)")));
  EXPECT_TRUE(dialog.HelpLink()->text().contains(QStringLiteral("前后缀说明")));

  // 39 characters are typed, one more than the 38 the record keeps.
  dialog.FilePrefix()->setText(QString(39, u'前'));
  dialog.FileSuffix()->setText(QStringLiteral("_?2"));
  dialog.ReplaceWith()->setText(QStringLiteral("x|y"));
  dialog.FolderPrefix()->setText(QStringLiteral("?9 "));
  dialog.FolderSuffix()->setText(QStringLiteral("!"));
  // Checking a button in an exclusive group unchecks the one set from the record.
  dialog.BaseName()->button(BASE_ADDRESS)->setChecked(true);
  dialog.AlbumFolder()->button(ALBUM_FOLDER_NAME)->setChecked(true);
  QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(naming.filePrefix.Get(), Text(38, u'前'));  // 38 characters are kept
  EXPECT_EQ(naming.fileSuffix.Get(), u"_?2");
  // A field that was not edited is written back as it was shown.
  EXPECT_EQ(naming.replaceFrom.Get(), u"a|b");
  EXPECT_EQ(naming.replaceWith.Get(), u"x|y");
  EXPECT_EQ(naming.folderPrefix.Get(), u"?9 ");
  EXPECT_EQ(naming.folderSuffix.Get(), u"!");
  EXPECT_EQ(naming.baseName, BASE_ADDRESS);
  EXPECT_EQ(naming.albumFolder, ALBUM_FOLDER_NAME);
  EXPECT_EQ(naming.optionFlags, 77);
}

using Menus = WindowTest;

// The settings commands save to soft.dat at once, under the category of the current address. The
// entries of other categories stay as they were.
TEST_F(Menus, DialogOkWritesTheSettingsFileForTheCurrentCategory) {
  CZentrowDlg& w = Start();
  Type(QStringLiteral("http://www.yupoo.com/photos/x/"));
  // The typed address is what picks the yupoo category.
  ASSERT_EQ(w.State().Category(), SITE_YUPOO);
  const QString softDat = WorkFile(QStringLiteral("soft.dat"));
  // The handler must be registered before the trigger, because the dialog runs modally inside
  // trigger(). Returning false lets any other modal window pass by unhandled.
  WhenModal([](QWidget* modal) {
    auto* dialog = qobject_cast<CDlgDownSet*>(modal);
    if (!dialog) return false;
    dialog->Threads()->setText(QStringLiteral("9"));
    dialog->Timeout()->setText(QStringLiteral("45"));
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    return true;
  });
  w.CommandAction(ID_DOWNLOAD_SETTINGS)->trigger();
  WhenModal([](QWidget* modal) {
    auto* dialog = qobject_cast<CDlgSaveSet*>(modal);
    if (!dialog) return false;
    dialog->FilePrefix()->setText(QStringLiteral("又拍_"));
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    return true;
  });
  w.CommandAction(ID_NAME_SETTINGS)->trigger();

  // Loading from a copy reads what reached the disk rather than the window's copy in memory.
  SettingsFile onDisk;
  QTemporaryDir copy;
  ASSERT_TRUE(QFile::copy(softDat, copy.path() + QStringLiteral("/soft.dat")));
  // Load takes the folder, with its trailing slash, not the file's path.
  onDisk.Load(T(copy.path() + u'/'));
  EXPECT_EQ(onDisk.Params(SITE_YUPOO).threadCount, 9);
  EXPECT_EQ(onDisk.Params(SITE_YUPOO).timeoutSeconds, 45);
  EXPECT_EQ(onDisk.Naming(SITE_YUPOO).filePrefix.Get(), u"又拍_");
  // Another category's naming record is still empty, so the yupoo edit went only to its own slot.
  EXPECT_EQ(onDisk.Naming(SITE_QQ).filePrefix.Get(), u"");

  // Cancelled with the window's close button: nothing is saved.
  WhenModal([](QWidget* modal) {
    auto* dialog = qobject_cast<CDlgSaveSet*>(modal);
    if (!dialog) return false;
    dialog->FilePrefix()->setText(QStringLiteral("never"));
    // reject() is what the window's close button does: the edited prefix must not be saved.
    dialog->reject();
    return true;
  });
  w.CommandAction(ID_NAME_SETTINGS)->trigger();
  SettingsFile again;
  // QFile::copy does not overwrite an existing file, so the earlier copy is removed first.
  QFile::remove(copy.path() + QStringLiteral("/soft.dat"));
  ASSERT_TRUE(QFile::copy(softDat, copy.path() + QStringLiteral("/soft.dat")));
  again.Load(T(copy.path() + u'/'));
  // Still the prefix saved by the first accepted dialog.
  EXPECT_EQ(again.Naming(SITE_YUPOO).filePrefix.Get(), u"又拍_");
}

// Each option command flips one bit of the category's option word, in memory and in soft.dat, and
// updates the menu check mark. The word starts at 0 for every category used.
TEST_F(Menus, OptionTogglesFlipTheirBitAndSaveAtOnce) {
  CZentrowDlg& w = Start();
  const QString softDat = WorkFile(QStringLiteral("soft.dat"));
  struct Case {
    int id;
    const char16_t* text;
    uint16_t bit;
    int site;
  };
  const std::vector<Case> cases = {
      {ID_LIST_ONLY, u"只生成迅雷下载列表", OPT_LIST_ONLY, SITE_QQ},
      {ID_SOURCE_NAMES, u"生成图片原始名文件", OPT_SOURCE_NAMES, SITE_QQ},
      {ID_FIX_ORDER, u"修正图片顺序", OPT_FIX_ORDER, SITE_BAIDU},
      {ID_FIX_FORMAT, u"修正图片格式", OPT_FIX_FORMAT, SITE_BAIDU},
      {ID_SKIP_DOWNLOADED, u"不下载以前下载过的图片", OPT_SKIP_DOWNLOADED, SITE_SINA},
      {ID_OPEN_FOLDER, u"下载完成后打开保存路径", OPT_OPEN_FOLDER, SITE_SINA},
      {ID_YUPOO_BIG, u"又拍相册下载大图（不勾选为下载原图，下载原图速度更慢）", OPT_YUPOO_BIG, SITE_YUPOO},
      {ID_MAIN_PICTURES, u"只下载宝贝(商品)主图", OPT_MAIN_PICTURES, SITE_SHOPS},
      {ID_DESCRIPTION_PICTURES, u"只下载宝贝(商品)描述里的图片", OPT_DESCRIPTION_PICTURES, SITE_JD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
    w.Ui().category->setCurrentIndex(c.site);
    // setCurrentIndex alone does not emit activated, which is what the window reacts to. The
    // signal is emitted by hand as a user's pick would emit it.
    emit w.Ui().category->activated(c.site);
    QAction* action = w.CommandAction(c.id);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString::fromUtf16(c.text));
    // The window fills in enabled states and check marks when the menu is about to open, so this
    // is emitted before they are read.
    emit w.OptionsMenu()->aboutToShow();
    EXPECT_TRUE(action->isEnabled());
    EXPECT_FALSE(action->isChecked());
    action->trigger();
    // After the first trigger, only this command's bit is set.
    EXPECT_EQ(w.State().Settings().Naming(c.site).optionFlags, c.bit);
    // The site number doubles as the slot number in soft.dat.
    EXPECT_EQ(OptionWordOnDisk(softDat, c.site), c.bit);
    EXPECT_TRUE(action->isChecked());
    // The second trigger clears the bit again, so the next case starts from 0.
    action->trigger();
    EXPECT_EQ(w.State().Settings().Naming(c.site).optionFlags, 0);
    EXPECT_EQ(OptionWordOnDisk(softDat, c.site), 0);
  }

  // The two shop choices exclude each other.
  w.Ui().category->setCurrentIndex(SITE_SHOPS);
  emit w.Ui().category->activated(SITE_SHOPS);
  // Main pictures on, then description pictures: the second choice must clear the first, not add
  // to it.
  w.CommandAction(ID_MAIN_PICTURES)->trigger();
  w.CommandAction(ID_DESCRIPTION_PICTURES)->trigger();
  EXPECT_EQ(w.State().Settings().Naming(SITE_SHOPS).optionFlags, OPT_DESCRIPTION_PICTURES);
  EXPECT_FALSE(w.CommandAction(ID_MAIN_PICTURES)->isChecked());
  // And back: the main-picture choice clears the description bit.
  w.CommandAction(ID_MAIN_PICTURES)->trigger();
  EXPECT_EQ(w.State().Settings().Naming(SITE_SHOPS).optionFlags, OPT_MAIN_PICTURES);

  // Check marks follow the category the menu opens for.
  w.Ui().category->setCurrentIndex(SITE_QQ);
  emit w.Ui().category->activated(SITE_QQ);
  // The menu opens for QQ, whose word has no shop bit, so the mark set for the shop category must
  // not carry over.
  emit w.OptionsMenu()->aboutToShow();
  EXPECT_FALSE(w.CommandAction(ID_MAIN_PICTURES)->isChecked());
}

TEST_F(Menus, ShopAndYupooOptionsAreEnabledForTheirCategoriesOnly) {
  CZentrowDlg& w = Start();
  // Every category is visited, so an option enabled for one extra category also fails.
  for (int site = 0; site < SITE_COUNT; ++site) {
    w.Ui().category->setCurrentIndex(site);
    emit w.Ui().category->activated(site);
    emit w.OptionsMenu()->aboutToShow();
    // Both shop categories enable the two picture choices. Only yupoo enables the big-picture
    // choice, while the fix-order choice stays enabled throughout.
    const bool shop = site == SITE_SHOPS || site == SITE_JD;
    EXPECT_EQ(w.CommandAction(ID_MAIN_PICTURES)->isEnabled(), shop) << site;
    EXPECT_EQ(w.CommandAction(ID_DESCRIPTION_PICTURES)->isEnabled(), shop) << site;
    EXPECT_EQ(w.CommandAction(ID_YUPOO_BIG)->isEnabled(), site == SITE_YUPOO) << site;
    EXPECT_TRUE(w.CommandAction(ID_FIX_ORDER)->isEnabled()) << site;
  }
}

// The four help commands open the real manual in the program's own help window, each at
// its own section; nothing is handed to the desktop.
TEST_F(Menus, HelpCommandsOpenTheirSectionsOfTheManualAndTheAboutBoxShowsTheVersion) {
  // Set before Start so the window reads the manual from the source tree.
  options.manualPath = QStringLiteral(ZENTROW_SOURCE_DIR "/docs/manual.md");
  CZentrowDlg& w = Start();
  const std::vector<std::pair<int, const char16_t*>> commands = {{ID_FILE_TOOL, u"文件处理"},
                                                                 {ID_INSTRUCTIONS, u"使用说明"},
                                                                 {ID_CONSULTATION, u"软件咨询"},
                                                                 {ID_FEEDBACK, u"问题反馈"}};
  QSet<QString> sections;
  for (const auto& [id, text] : commands) {
    SCOPED_TRACE(QString::fromUtf16(text).toStdString());
    QAction* action = w.CommandAction(id);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString::fromUtf16(text));
    action->trigger();
    // The help window is one per main window, reused by each command.
    CDlgHelp* help = w.HelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    // Lets queued events run so the browser has laid out and scrolled before the top heading is
    // read.
    Drain();
    const QString section = CZentrowDlg::HelpSections().at(id);
    EXPECT_TRUE(section.contains(QString::fromUtf16(text)));  // the heading names the command
    EXPECT_EQ(help->TopHeading(), section);
    sections.insert(section);
  }
  // Four distinct headings, one for each command.
  EXPECT_EQ(sections.size(), 4);
  // opened records URLs handed to the desktop; it stays empty while the help window does the
  // showing.
  EXPECT_TRUE(opened.urls.isEmpty());
  // The manual is rendered, not shown as its source.
  EXPECT_FALSE(w.HelpWindow()->Browser()->toPlainText().contains(QStringLiteral("## ")));
  emit w.Ui().contactLink->linkActivated(QStringLiteral("#"));
  // Unlike the help commands, the contact link is handed to the desktop.
  EXPECT_EQ(opened.urls.back(), QUrl::fromLocalFile(QStringLiteral("/opt/zentrow/README.md")));

  // The list commands (download_lists_test.cpp) open nothing in the desktop.
  opened.urls.clear();
  for (int id : {ID_IMPORT_LIST, ID_EXPORT_LIST, ID_EXPORT_THUNDER, ID_SEND_ARIA2}) {
    ASSERT_NE(w.CommandAction(id), nullptr);
    // ID_SEND_ARIA2 is only checked to exist, not triggered.
    if (id != ID_SEND_ARIA2) w.CommandAction(id)->trigger();
  }
  EXPECT_TRUE(opened.urls.isEmpty());

  QString title;
  QStringList texts;
  // The handler captures by reference, reads the about box's title and labels, and closes the box
  // so trigger() returns.
  WhenModal([&](QWidget* modal) {
    title = modal->windowTitle();
    for (QLabel* label : modal->findChildren<QLabel*>()) texts.append(label->text());
    static_cast<QDialog*>(modal)->accept();
    return true;
  });
  w.CommandAction(ID_ABOUT)->trigger();
  EXPECT_EQ(title, QStringLiteral("关于"));
  EXPECT_TRUE(texts.contains(QStringLiteral("版本号：") + QString::fromLatin1(kProgramVersion))) << texts.join(u'|').toStdString();
}

// With Qt's own Chinese translations (found where QLibraryInfo says Qt keeps them) the
// standard buttons and the choosers speak Chinese like the rest of the window.
TEST(QtTranslations, StandardButtonsSpeakChinese) {
  // The test needs Qt's own zh_CN catalogue in the folder Qt reports, and fails early with that
  // folder named if it is missing.
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/qtbase_zh_CN.qm"))) << folder.toStdString();
  ASSERT_TRUE(InstallQtTranslations(*qApp));
  auto box = NewMessageBox(nullptr, QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("继续？"),
                           QMessageBox::Yes | QMessageBox::No);
  // startsWith allows for a suffix after the Chinese word, such as a shortcut marker.
  EXPECT_TRUE(box->button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是"))) << box->button(QMessageBox::Yes)->text();
  EXPECT_TRUE(box->button(QMessageBox::No)->text().startsWith(QStringLiteral("否"))) << box->button(QMessageBox::No)->text();
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  EXPECT_TRUE(buttons.button(QDialogButtonBox::Cancel)->text().startsWith(QStringLiteral("取消")));
  QFileDialog chooser;
  // Qt's own widget dialog, whose label texts can be read, in place of the platform's.
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  chooser.setFileMode(QFileDialog::Directory);
  // Only the absence of the English word is checked, whatever the Chinese wording.
  EXPECT_FALSE(chooser.labelText(QFileDialog::LookIn).contains(QStringLiteral("Look")))
      << chooser.labelText(QFileDialog::LookIn);
}

// Message boxes carry the caption they are given, or the program's name; they are wide
// enough that the caption need not be cut, even for a short text.
TEST(MessageBoxes, CarryTheirCaptionUncut) {
  // An empty caption falls back to the program's name. The long caption is there to test the
  // width.
  const struct {
    QString caption;
    QString shown;
  } cases[] = {{QString(), QStringLiteral("Zentrow")},
               {QStringLiteral("提示"), QStringLiteral("提示")},
               {QStringLiteral("一个很长很长的标题，用来试一试标题栏的宽度"), QStringLiteral("一个很长很长的标题，用来试一试标题栏的宽度")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown.toStdString());
    auto box = NewMessageBox(nullptr, QMessageBox::NoIcon, c.caption, QStringLiteral("err1"), QMessageBox::Ok);
    EXPECT_EQ(box->windowTitle(), c.shown);
    // The box is shown and events drained so that it has its final width before that width is
    // measured.
    box->show();
    Drain();
    // The box is at least as wide as the caption needs.
    EXPECT_GE(box->width(), CaptionWidth(*box, c.shown));
    // CaptionWidth counts more than the bare text advance, so the check above is stricter than
    // fitting the text alone.
    EXPECT_GT(CaptionWidth(*box, c.shown), box->fontMetrics().horizontalAdvance(c.shown));
    box->hide();
  }
}

TEST(HelpWindow, AMissingManualSaysWhereItWasLookedFor) {
  // No file exists at this path; the window still opens and says where it looked.
  CDlgHelp help(QStringLiteral("/nowhere/manual.md"), nullptr);
  help.ShowSection(QStringLiteral("The window (使用说明)"));
  EXPECT_TRUE(help.isVisible());
  EXPECT_TRUE(help.Browser()->toPlainText().contains(QStringLiteral("找不到使用手册"))) << help.Browser()->toPlainText();
  EXPECT_TRUE(help.Browser()->toPlainText().contains(QStringLiteral("/nowhere/manual.md")));
}

// The whole manual renders: every heading of its source is a heading in the window (text
// that Markdown takes for HTML, such as an unquoted "<number>", would swallow what follows).
// Its links to its own sections ("#the-window-使用说明") lead there in the window.
TEST(HelpWindow, TheManualRendersWholeAndItsOwnLinksLeadToItsSections) {
  const QString path = QStringLiteral(ZENTROW_SOURCE_DIR "/docs/manual.md");
  CDlgHelp help(path, nullptr);
  QFile source(path);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  QStringList written, shown;
  // Toggled at each fence line, so lines between fences are never taken for headings.
  bool code = false;  // inside a fenced code block a "#" starts a comment, no heading
  for (const QString& line : QString::fromUtf8(source.readAll()).split(u'\n')) {
    if (line.startsWith(QStringLiteral("```"))) code = !code;
    // section(' ', 1) drops the leading hashes and keeps the rest, so "## The window (使用说明)" gives
    // "The window (使用说明)".
    if (!code && line.startsWith(QStringLiteral("#"))) written.append(line.section(u' ', 1));
  }
  for (QTextBlock block = help.Browser()->document()->begin(); block.isValid(); block = block.next()) {
    // Every block with a heading level counts, whatever its level, in document order.
    if (block.blockFormat().headingLevel() > 0) shown.append(block.text());
  }
  // The same headings in the same order: one swallowed by HTML-like text would be missing here.
  EXPECT_EQ(shown, written);
  EXPECT_GE(written.size(), 9);

  help.ShowSection(QStringLiteral("The window (使用说明)"));
  // The anchor lowercases the heading, turns spaces into hyphens and drops the parentheses.
  EXPECT_EQ(CDlgHelp::Anchor(QStringLiteral("Reporting a problem (问题反馈)")), QStringLiteral("reporting-a-problem-问题反馈"));
  QTextBrowser& browser = *help.Browser();
  QScrollBar& scroll = *browser.verticalScrollBar();
  // Where the heading stands in the viewport; -1 when it is not a heading of the manual.
  const auto headingTop = [&](const QString& heading) {
    for (QTextBlock block = browser.document()->begin(); block.isValid(); block = block.next()) {
      if (block.blockFormat().headingLevel() == 0 || block.text() != heading) continue;
      return static_cast<int>(browser.document()->documentLayout()->blockBoundingRect(block).top()) - scroll.value();
    }
    return -1;
  };
  for (const auto& [id, heading] : CZentrowDlg::HelpSections()) {
    SCOPED_TRACE(heading.toStdString());
    // From the far end of the manual: the link must bring the section into view (at the
    // top, unless the manual ends before it can scroll so far).
    scroll.setValue(0);
    // Starts at the end of the manual farther from the heading. For a heading in the lower half,
    // that is the top; otherwise it is the bottom.
    scroll.setValue(headingTop(heading) > browser.document()->size().height() / 2 ? 0 : scroll.maximum());
    // Emitting the signal stands in for clicking the manual's own link to that section.
    emit browser.anchorClicked(QUrl(u'#' + CDlgHelp::Anchor(heading)));
    const int top = headingTop(heading);
    // Passes when the section is the top heading. It also passes when the manual has scrolled as
    // far as it can and the heading lies inside the viewport.
    EXPECT_TRUE(help.TopHeading() == heading || (scroll.value() == scroll.maximum() && top >= 0 &&
                                                  top < browser.viewport()->height()))
        << top;
  }
}

}  // namespace
}  // namespace zentrow::test
