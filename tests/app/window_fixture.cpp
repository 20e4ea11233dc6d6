/*
 * Helpers and fixture steps for driving the main window from tests, on the window thread. SetUp
 * points the network at the fake web and installs a site table whose listing and photo readers
 * read the pages Serve publishes. Start builds the window from those options, and List,
 * WaitListingEnded and PressDownloadAndWait move a test forward. The shared `hold` and `holding`
 * flags let a test pause a reader thread in mid-work, while WaitUntil and Drain run the events it
 * posts to the window.
 */
#include "window_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <thread>

#include "app/combo_box2.h"
#include "app/qtext.h"
#include "engine/main_state.h"
#include "net/http.h"

namespace zentrow::test {

// Checks `done` before the clock, so a condition that already holds returns true even with a zero
// timeout; each round runs events for up to 10 ms, then sleeps 2 ms.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qSleep(2);
  }
  return true;
}

// Three rounds, so calls that are posted while earlier ones are handled also run, up to three
// levels deep.
void Drain() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// The timer belongs to qApp and fires every 20 ms until `act` returns true; only then does it stop
// and delete itself.
void WhenModal(const std::function<bool(QWidget*)>& act) {
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && act(modal)) {
      poll->stop();
      poll->deleteLater();
    }
  });
  poll->start(20);
}

// Sends every file, http and https open request to Open, so nothing reaches the real desktop; the
// destructor takes the handlers back.
OpenedUrls::OpenedUrls() {
  for (const char* scheme : {"file", "http", "https"}) QDesktopServices::setUrlHandler(scheme, this, "Open");
}

OpenedUrls::~OpenedUrls() {
  for (const char* scheme : {"file", "http", "https"}) QDesktopServices::unsetUrlHandler(scheme);
}

namespace {

// Empty parts are kept: a field with no pictures gives one empty string, which the photo reader
// skips.
std::vector<QString> Split(const Text& text, char16_t separator) {
  std::vector<QString> parts;
  for (const QString& part : Q(text).split(QChar(separator))) parts.push_back(part);
  return parts;
}

}  // namespace

void WindowTest::SetUp() {
  ASSERT_TRUE(work.isValid());
  ASSERT_TRUE(pictures.isValid());
  net::SetProxy(web.ProxyAddress());
  QGuiApplication::clipboard()->clear();

  // The empty message is set before the fetch, so a listing that adds no row still carries it. A
  // failed fetch returns with no rows.
  sites[SITE_QQ].listing = [this](MainState& state, Text key, ListingOutcome& outcome) {
    state.ownerFolder = u"owner";
    outcome.emptyMessage = u"没有找到相册";
    net::UrlRequest request(u"http://albums.example.com/list?key=" + key, Text(), 5000);
    net::UrlResponse response;
    if (!net::Fetch(request, response)) return;
    Text page;
    net::GetText(response, page, net::DM_UTF8);
    for (const QString& line : Q(page).split(u'\n', Qt::SkipEmptyParts)) {
      const QStringList fields = line.split(u'\t');
      // Only lines with all five fields become albums; shorter lines are skipped.
      if (fields.size() < 5) continue;
      ST_PERLISTRECORD album;
      album.name = T(fields[0]);
      album.count = fields[1].toInt();
      album.remarks = fields[2].toInt();
      album.coverAddress = T(fields[3]);
      album.listAddress = T(fields[4]);
      // Raises `holding` before the row is added, so a test sees the reader waiting on its first
      // album.
      while (hold) {
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      AddAlbumRow(album, state);
      // Stop is checked only after a row is added. A stop pressed during the hold still keeps that
      // album, which is why the test reports "已获取1个相册".
      if (state.listState == LIST_STOP) return;
    }
  };
  sites[SITE_QQ].photos = [this](MainState& state, int albumIndex) {
    ST_PERLISTRECORD album;
    state.albums.Get(albumIndex, album);
    int number = 0;
    for (const QString& address : Split(album.listAddress, u',')) {
      if (address.isEmpty()) continue;
      while (hold) {
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      // Pictures are named p1, p2, … counting only non-empty addresses.
      AddPictureItem(state, T(address), u"p" + NumberText(++number), Text(), albumIndex);
    }
  };
  // Every category lists the same way, so the address decides nothing but the category.
  for (int site = 1; site < SITE_COUNT; ++site) sites[site] = sites[SITE_QQ];

  options.sites = &sites;
  options.workingFolder = T(work.path());
  options.firstSavePath = T(FirstSavePath());
  options.prompts = &prompts;
  options.manualPath = QStringLiteral("/opt/zentrow/manual.md");
  options.projectPagePath = QStringLiteral("/opt/zentrow/README.md");
}

void WindowTest::TearDown() {
  // Lowered before the window goes, so a reader still looping on it can finish.
  hold = false;
  window.reset();
  net::SetProxy("");
}

CZentrowDlg& WindowTest::Start() {
  window = std::make_unique<CZentrowDlg>(options);
  // EXPECT, not ASSERT: the window is returned even when it never became ready.
  EXPECT_TRUE(WaitUntil([&] { return window->State().Ready() && window->isVisible(); }));
  // The test's own save path, with nothing remembered: every category downloads 4 at a time.
  for (int slot = 0; slot < SITE_COUNT; ++slot) {
    window->State().Settings().Params(slot).threadCount = 4;
    window->State().Settings().Naming(slot).optionFlags = 0;
  }
  window->Ui().savePath->setEditText(SavePath());
  return *window;
}

void WindowTest::Serve(const QString& key, const std::vector<AlbumSpec>& albums) {
  QString page;
  for (const AlbumSpec& album : albums) {
    // The two-argument arg fills %4 and %5. For example, {"一", 1, 0, "", {"a"}} gives
    // "一\t1\t0\t\ta\n", still five fields.
    page += QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                .arg(album.name)
                .arg(album.count)
                .arg(album.remarks)
                .arg(album.cover, album.pictures.join(u','));
  }
  FakeReply reply;
  reply.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
  reply.body = page.toStdString();
  web.Get("http://albums.example.com/list?key=" + key.toStdString(), reply);
}

void WindowTest::Type(const QString& text) {
  QLineEdit* edit = window->Ui().address->lineEdit();
  edit->clear();
  QTest::keyClicks(edit, text);
}

void WindowTest::List(const QString& key) {
  Type(key);
  QTest::mouseClick(window->Ui().getAlbums, Qt::LeftButton);
  WaitListingEnded();
}

void WindowTest::WaitListingEnded() {
  // Waits for the state to go idle, then for the listing worker, then runs the window updates that
  // worker queued.
  ASSERT_TRUE(WaitUntil([&] { return window->State().listState == LIST_IDLE; }));
  window->State().WaitListing();
  Drain();
}

void WindowTest::PressDownloadAndWait() {
  QTest::mouseClick(window->Ui().download, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return window->State().downloadState == DOWNLOAD_IDLE; }));
  window->State().WaitDownload();
  Drain();
}

// 2 header bytes plus 2046 fill bytes, 2048 in all.
std::string WindowTest::PictureBody(char fill) { return "\xFF\xD8" + std::string(2046, fill); }

std::string WindowTest::CoverPicture(const QColor& colour, const char* format) {
  QImage image(300, 240, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

}  // namespace zentrow::test
