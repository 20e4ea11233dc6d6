// The Debian package as a user gets it: unpacked with dpkg-deb into a temporary folder, its
// programs run from there (on this machine's libraries) with a home folder of the test's
// own, the command line over the fake web, the desktop program on Qt's offscreen platform.
// CPack builds the package first (the ctest fixture "package.build").
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/startup.h"
#include "support/fake_web.h"
#include "support/temp_dir.h"

extern char** environ;

namespace zentrow::test {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct Outcome {
  int status = -1;  // -1 when the command did not exit by itself
  std::string out, err;
};

Outcome Shell(const std::string& command) {
  const TempDir streams;
  const int raw = std::system((command + " >" + Quoted(streams.File("out").string()) + " 2>" +
                               Quoted(streams.File("err").string()) + " </dev/null")
                                  .c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, streams.Read("out"), streams.Read("err")};
}

bool IsExecutableFile(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXOTH) != 0;
}

// The package unpacked, and a home folder that is nobody's.
class Package : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(ZENTROW_PACKAGE_FILE)) << ZENTROW_PACKAGE_FILE << " is missing: build it with make package";
    const Outcome unpack = Shell("dpkg-deb -x " + Quoted(ZENTROW_PACKAGE_FILE) + " " + Quoted(root_.path().string()));
    ASSERT_EQ(unpack.status, 0) << unpack.err;
  }

  fs::path Installed(const std::string& path) const { return root_.path() / "usr" / path; }
  fs::path DataFolder() const { return home_.path() / ".local/share/zentrow"; }
  // The environment a program gets here: nothing of the test run's own but PATH.
  std::string CleanEnvironment() const { return "env -i PATH=/usr/bin:/bin HOME=" + Quoted(home_.path().string()); }

  TempDir root_, home_;
};

TEST_F(Package, HoldsBothProgramsTheirMenuEntryAndIconTheManualAndTheManPage) {
  for (const char* program : {"bin/zentrow", "bin/zentrow-cli"}) {
    EXPECT_TRUE(IsExecutableFile(Installed(program))) << program;
  }
  for (const char* file : {"share/applications/zentrow.desktop", "share/icons/hicolor/scalable/apps/zentrow.svg",
                           "share/zentrow/manual.md", "share/zentrow/README.md", "share/zentrow/docs/screenshots/main-window.png",
                           "share/man/man1/zentrow-cli.1.gz"}) {
    EXPECT_TRUE(fs::is_regular_file(Installed(file))) << file;
  }

  // The menu entry is valid and starts the program the package holds.
  const fs::path entry = Installed("share/applications/zentrow.desktop");
  const Outcome validate = Shell("desktop-file-validate " + Quoted(entry.string()));
  EXPECT_EQ(validate.status, 0) << validate.out << validate.err;
  EXPECT_EQ(validate.out + validate.err, "");
  const std::string text = ReadFile(entry);
  EXPECT_NE(text.find("\nExec=zentrow\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nIcon=zentrow\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nCategories=Network;FileTransfer;\n"), std::string::npos) << text;

  const Outcome man = Shell("gzip -dc " + Quoted(Installed("share/man/man1/zentrow-cli.1.gz").string()));
  EXPECT_EQ(man.status, 0) << man.err;
  EXPECT_NE(man.out.find(".TH ZENTROW-CLI 1"), std::string::npos);

  // The control data, with the dependencies dpkg-shlibdeps found in the binaries.
  const Outcome info = Shell("dpkg-deb -I " + Quoted(ZENTROW_PACKAGE_FILE));
  ASSERT_EQ(info.status, 0) << info.err;
  std::cout << "dpkg-deb -I " << ZENTROW_PACKAGE_FILE << "\n" << info.out;
  EXPECT_NE(info.out.find(" Package: zentrow\n"), std::string::npos);
  EXPECT_NE(info.out.find(std::string(" Version: ") + kProgramVersion + "\n"), std::string::npos);
  const size_t depends = info.out.find(" Depends: ");
  ASSERT_NE(depends, std::string::npos);
  const std::string line = info.out.substr(depends, info.out.find('\n', depends) - depends);
  for (const char* library : {"libc6 ", "libcurl4 ", "zlib1g ", "libqt6widgets6 ", "libqt6webenginewidgets6 "}) {
    EXPECT_NE(line.find(library), std::string::npos) << library << " in" << line;
  }
}

TEST_F(Package, TheCommandLineProgramListsOverTheFakeWebKeepingItsDataInTheDataFolder) {
  const std::string cli = Quoted(Installed("bin/zentrow-cli").string());
  const Outcome version = Shell(CleanEnvironment() + " " + cli + " --version");
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out, std::string("zentrow-cli ") + kProgramVersion + "\n");

  FakeWeb web;
  std::string error;
  ASSERT_TRUE(web.LoadManifest(ZENTROW_TEST_DATA "/sites/56/manifest.txt", &error)) << error;
  const Outcome list = Shell(CleanEnvironment() + " http_proxy=" + web.ProxyAddress() + " " + cli +
                         " list 'http://photo.56.com/photo/album/index.php?user=lanlan&perPage=20'");
  ASSERT_EQ(list.status, 0) << list.err;
  for (const char* row : {"0001\t旅行\t", "0002\t美食\t", "0003\t宠物\t"}) {
    EXPECT_NE(list.out.find(row), std::string::npos) << row << "\n" << list.out;
  }
  EXPECT_EQ(Mode(DataFolder()), 0700u);
  EXPECT_EQ(FileSize(DataFolder() / "soft.dat"), 19808);
}

TEST_F(Package, TheDesktopProgramStartsKeepingItsDataInTheDataFolder) {
  const std::string program = Installed("bin/zentrow").string();
  const std::string home = "HOME=" + home_.path().string();
  std::vector<std::string> settings{"PATH=/usr/bin:/bin", home, "QT_QPA_PLATFORM=offscreen"};
  std::vector<char*> env;
  for (std::string& entry : settings) env.push_back(entry.data());
  env.push_back(nullptr);
  const std::string log = (home_.path() / "zentrow.log").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(spawned, 0);

  // Up once its settings are written and the first run's save folder is proposed.
  const fs::path settingsFile = DataFolder() / "soft.dat";
  const fs::path saveFolder = home_.path() / "Pictures/Trelvik";
  int status = 0;
  bool exited = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!(fs::exists(settingsFile) && fs::is_directory(saveFolder)) && std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!exited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // and it keeps running
    exited = ::waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!exited) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, &status, 0);
  }
  EXPECT_FALSE(exited) << "zentrow ended by itself, status " << status << ":\n" << ReadFile(log);
  EXPECT_EQ(Mode(DataFolder()), 0700u);
  EXPECT_EQ(FileSize(settingsFile), 19808) << ReadFile(log);
  EXPECT_TRUE(fs::is_directory(saveFolder)) << ReadFile(log);
}

}  // namespace
}  // namespace zentrow::test
