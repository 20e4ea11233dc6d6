// The real zentrow-cli across runs: a download killed in mid-picture and run again, and two
// programs changing the shared settings and logins at the same moment.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstring>
#include <map>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "support/fake_web.h"
#include "support/temp_dir.h"

extern char** environ;

namespace zentrow {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::FakeReply;
using test::TempDir;

// Starts zentrow-cli with `args`, its output into `streams`; `environment` is added.
pid_t Start(const std::vector<std::string>& args, const std::vector<std::string>& environment, const TempDir& streams,
            const std::string& tag) {
  std::vector<std::string> words = {ZENTROW_CLI_PATH};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> env(environment);
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, streams.File(tag + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, streams.File(tag + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, ZENTROW_CLI_PATH, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

int Wait(pid_t pid) {
  int raw = 0;
  if (::waitpid(pid, &raw, 0) != pid) return -1;
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
}

std::vector<std::string> TemporaryFiles(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".part.") != std::string::npos) names.push_back(name);
  }
  return names;
}

// Killed while one picture is still arriving: the next run leaves no temporary file,
// fetches only that picture, and every picture is there whole under its name.
TEST(TwoRuns, AKilledDownloadIsTakenUpWhereItStopped) {
  test::FakeWeb web;
  std::string error;
  ASSERT_TRUE(web.LoadManifest(ZENTROW_TEST_DATA "/sites/56/manifest.txt", &error)) << error;
  const std::string a = test::Str("\xFF\xD8 picture a", std::string(20000, 'a'));
  const std::string b = test::Str("\xFF\xD8 picture b", std::string(30000, 'b'));
  const std::string c = test::Str("\xFF\xD8 picture c", std::string(200000, 'c'));
  web.Get("http://p1.56img.com/photo/1001/a.jpg", a);
  web.Get("http://p1.56img.com/photo/1001/b.jpg", b);
  FakeReply arriving;
  arriving.body = c;
  arriving.stallAfter = 50000;
  arriving.stall = 5s;  // still arriving when the program is killed
  web.Get("http://p1.56img.com/photo/1001/c.jpg", arriving);

  TempDir work, save, streams;
  const std::vector<std::string> args = {"--work-dir", work.path().string(), "download",
                                         "http://photo.56.com/photo/album/index.php?user=lanlan&perPage=20",
                                         "--albums", "1", "--save-path", save.path().string()};
  const std::vector<std::string> environment = {test::Str("http_proxy=", web.ProxyAddress())};
  const fs::path album = save.path() / "lanlan" / "旅行";
  const pid_t first = Start(args, environment, streams, "first");
  ASSERT_GT(first, 0);
  // Until two pictures have landed (and are recorded) and the third is half there.
  const auto until = std::chrono::steady_clock::now() + 30s;
  const auto landed = [&] {
    std::ifstream journal(album / ".zentrow-saved");
    std::string line;
    int lines = 0;
    while (std::getline(journal, line)) ++lines;
    return lines == 2 && fs::exists(album) && !TemporaryFiles(album).empty();
  };
  while (!landed() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(landed()) << streams.Read("first.err");
  ::kill(first, SIGKILL);
  EXPECT_EQ(Wait(first), 128 + SIGKILL);
  EXPECT_FALSE(TemporaryFiles(album).empty());  // what the killed run left

  web.Get("http://p1.56img.com/photo/1001/c.jpg", c);
  const pid_t second = Start(args, environment, streams, "second");
  ASSERT_GT(second, 0);
  EXPECT_EQ(Wait(second), 0) << streams.Read("second.err");

  EXPECT_TRUE(TemporaryFiles(album).empty());
  std::map<std::string, std::string> expected = {{"西湖 日落.jpg", a}, {"旅行.jpg", b}, {"断桥.jpg", c}};
  for (const auto& [name, body] : expected) EXPECT_EQ(test::ReadFile(album / name), body) << name;
  int pictures = 0;
  for (const auto& entry : fs::directory_iterator(album)) pictures += entry.path().extension() == ".jpg";
  EXPECT_EQ(pictures, 3);
  // Every picture once: what the first run saved was not fetched again.
  EXPECT_EQ(web.RequestsTo("http://p1.56img.com/photo/1001/a.jpg").size(), 1u);
  EXPECT_EQ(web.RequestsTo("http://p1.56img.com/photo/1001/b.jpg").size(), 1u);
  EXPECT_EQ(web.RequestsTo("http://p1.56img.com/photo/1001/c.jpg").size(), 2u);
  EXPECT_NE(streams.Read("second.out").find("saved=3"), std::string::npos) << streams.Read("second.out");
}

// Two programs on one data folder change settings and logins at the same moment: every
// change of both is kept, round after round.
TEST(TwoRuns, TwoProgramsChangingSettingsAndLoginsAtOnceLoseNothing) {
  TempDir work, streams, cookies;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    const std::string mine = test::Str("a", round), theirs = test::Str("b", round);
    for (const std::string& name : {mine, theirs}) {
      std::ofstream(cookies.File(name)) << ".example.com\tTRUE\t/\tFALSE\t4102444800\t" << name << "\tv" << round << "\n";
    }
    const std::string threads = test::Str("threads=", round % 15 + 1);
    const std::string minimum = test::Str("min-size=", round + 1);
    const pid_t one = Start({"--work-dir", work.path().string(), "settings", "--category", "3", threads, "--cookies",
                             cookies.File(mine).string()},
                            {}, streams, "one");
    const pid_t two = Start({"--work-dir", work.path().string(), "settings", "--category", "4", minimum, "--cookies",
                             cookies.File(theirs).string()},
                            {}, streams, "two");
    ASSERT_EQ(Wait(one), 0) << streams.Read("one.err");
    ASSERT_EQ(Wait(two), 0) << streams.Read("two.err");

    const pid_t show3 = Start({"--work-dir", work.path().string(), "settings", "--category", "3"}, {}, streams, "show3");
    ASSERT_EQ(Wait(show3), 0);
    EXPECT_NE(streams.Read("show3.out").find(threads + "\n"), std::string::npos);
    const pid_t show4 = Start({"--work-dir", work.path().string(), "settings", "--category", "4"}, {}, streams, "show4");
    ASSERT_EQ(Wait(show4), 0);
    EXPECT_NE(streams.Read("show4.out").find(minimum + "\n"), std::string::npos);
    const std::string jar = test::ReadFile(work.path() / "cookies.txt");
    for (int r = 0; r <= round; ++r) {
      for (const char* who : {"a", "b"}) {
        EXPECT_NE(jar.find(test::Str("\t", who, r, "\tv", r, "\n")), std::string::npos)
            << who << r << "\n" << jar;
      }
    }
  }
}

// SIGINT and SIGTERM stop as the stop button: the picture under way finishes, none starts
// after it, the album line is printed, no temporary file is left, and the status tells the
// signal. A second signal ends the program at once.
TEST(TwoRuns, ASignalStopsTheDownloadAsTheStopButtonDoes) {
  test::FakeWeb web;
  std::string error;
  ASSERT_TRUE(web.LoadManifest(ZENTROW_TEST_DATA "/sites/56/manifest.txt", &error)) << error;
  FakeReply slow;
  slow.body = test::Str("\xFF\xD8 a picture", std::string(5000, 'p'));
  slow.delay = 1500ms;
  web.Get("http://p1.56img.com/*", slow);
  const std::vector<std::string> environment = {test::Str("http_proxy=", web.ProxyAddress())};
  const struct {
    std::vector<int> signals;
    int status;
    bool whole;  // the picture under way was let finish
  } cases[] = {{{SIGINT}, 130, true}, {{SIGTERM}, 143, true}, {{SIGINT, SIGINT}, 130, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signals.size() == 1 ? strsignal(c.signals[0]) : "twice");
    TempDir work, save, streams;
    // One picture at a time, so the stop finds the others not started.
    const pid_t settings =
        Start({"--work-dir", work.path().string(), "settings", "--category", "5", "threads=1"}, {}, streams, "settings");
    ASSERT_EQ(Wait(settings), 0);
    web.ClearRequests();
    const pid_t run = Start({"--work-dir", work.path().string(), "download",
                             "http://photo.56.com/photo/album/index.php?user=lanlan&perPage=20", "--albums", "1",
                             "--save-path", save.path().string()},
                            environment, streams, "run");
    ASSERT_GT(run, 0);
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (web.RequestsTo("http://p1.56img.com/").empty() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(10ms);
    ASSERT_EQ(web.RequestsTo("http://p1.56img.com/").size(), 1u) << streams.Read("run.err");
    const auto signalled = std::chrono::steady_clock::now();
    for (int number : c.signals) {
      ::kill(run, number);
      std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(Wait(run), c.status) << streams.Read("run.err");
    const fs::path album = save.path() / "lanlan" / "旅行";
    EXPECT_EQ(web.RequestsTo("http://p1.56img.com/").size(), 1u);  // nothing started after the signal
    if (c.whole) {
      EXPECT_EQ(test::ReadFile(album / "西湖 日落.jpg"), slow.body);
      EXPECT_TRUE(TemporaryFiles(album).empty());
      EXPECT_NE(streams.Read("run.out").find("\tqueued=3\tsaved=1\tfailed=0\t"), std::string::npos) << streams.Read("run.out");
    } else {
      EXPECT_LT(std::chrono::steady_clock::now() - signalled, 1200ms);  // did not wait for the picture
      EXPECT_FALSE(fs::exists(album / "西湖 日落.jpg"));  // never half a picture under its name
    }
  }
}

}  // namespace
}  // namespace zentrow
