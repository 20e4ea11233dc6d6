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
#include <set>
#include <sstream>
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

// Wraps text in single quotes for the shell that std::system uses; each embedded quote becomes
// '\'' (close the quote, an escaped quote, reopen it), so "it's" becomes 'it'\''s' and the shell
// passes it back as one word.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The result of one command run through Shell: its exit code and the captured standard output and
// standard error.
struct Outcome {
  int status = -1;  // -1 when the command did not exit by itself
  std::string out, err;
};

// Runs the command through std::system, sending stdout and stderr to two files in a temporary
// folder and reading stdin from /dev/null, so no program can wait on the terminal. Both files are
// read back before the folder goes out of scope. A command ended by a signal fails WIFEXITED and
// reports -1.
Outcome Shell(const std::string& command) {
  const TempDir streams;
  const int raw = std::system((command + " >" + Quoted(streams.File("out").string()) + " 2>" +
                               Quoted(streams.File("err").string()) + " </dev/null")
                                  .c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, streams.Read("out"), streams.Read("err")};
}

// True only for a regular file whose others-execute bit is set. stat follows symbolic links, so a
// link to such a file also passes. A missing path fails stat and gives false.
bool IsExecutableFile(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXOTH) != 0;
}

// The package unpacked, and a home folder that is nobody's.
class Package : public ::testing::Test {
 protected:
  // Each test unpacks the package afresh into root_, so every Installed path points into this
  // copy. A fatal failure here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(fs::exists(ZENTROW_PACKAGE_FILE)) << ZENTROW_PACKAGE_FILE << " is missing: build it with make package";
    const Outcome unpack = Shell("dpkg-deb -x " + Quoted(ZENTROW_PACKAGE_FILE) + " " + Quoted(root_.path().string()));
    ASSERT_EQ(unpack.status, 0) << unpack.err;
  }

  // Maps a path under /usr to the unpacked copy, e.g. "bin/zentrow" becomes
  // <root_>/usr/bin/zentrow.
  fs::path Installed(const std::string& path) const { return root_.path() / "usr" / path; }
  // The folder under the test's own home where both programs are expected to keep their data.
  fs::path DataFolder() const { return home_.path() / ".local/share/zentrow"; }
  // The environment a program gets here: nothing of the test run's own but PATH.
  std::string CleanEnvironment() const { return "env -i PATH=/usr/bin:/bin HOME=" + Quoted(home_.path().string()); }

  // Each test gets its own unpack folder and its own home.
  TempDir root_, home_;
};

TEST_F(Package, HoldsBothProgramsTheirMenuEntryAndIconTheManualAndTheManPages) {
  for (const char* program : {"bin/zentrow", "bin/zentrow-cli"}) {
    EXPECT_TRUE(IsExecutableFile(Installed(program))) << program;
  }
  for (const char* file : {"share/applications/" ZENTROW_APP_ID ".desktop", "share/icons/hicolor/scalable/apps/zentrow.svg",
                           "share/metainfo/" ZENTROW_APP_ID ".metainfo.xml", "share/zentrow/manual.md",
                           "share/zentrow/README.md", "share/zentrow/docs/screenshots/main-window.png",
                           "share/man/man1/zentrow-cli.1.gz", "share/man/man1/zentrow.1.gz",
                           "share/doc/zentrow/copyright", "share/doc/zentrow/changelog.gz",
                           "share/bash-completion/completions/zentrow-cli"}) {
    EXPECT_TRUE(fs::is_regular_file(Installed(file))) << file;
  }

  // The menu entry is valid and starts the program the package holds.
  const fs::path entry = Installed("share/applications/" ZENTROW_APP_ID ".desktop");
  // Status 0 alone still allows hints and warnings to be printed, so the empty-output check makes
  // any message fail the test.
  const Outcome validate = Shell("desktop-file-validate " + Quoted(entry.string()));
  EXPECT_EQ(validate.status, 0) << validate.out << validate.err;
  EXPECT_EQ(validate.out + validate.err, "");
  const std::string text = ReadFile(entry);
  // The key is searched with a newline on both sides, so it must be a whole line:
  // "Exec=zentrow-cli" or "TryExec=zentrow" would not match.
  EXPECT_NE(text.find("\nExec=zentrow\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nIcon=zentrow\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nCategories=Network;FileTransfer;\n"), std::string::npos) << text;

  // Each page is decompressed and must carry its .TH header, which names the page and section 1.
  for (const auto& [page, title] : {std::pair{"zentrow-cli", ".TH ZENTROW-CLI 1"}, std::pair{"zentrow", ".TH ZENTROW 1"}}) {
    const Outcome man = Shell("gzip -dc " + Quoted(Installed(std::string("share/man/man1/") + page + ".1.gz").string()));
    EXPECT_EQ(man.status, 0) << page << man.err;
    EXPECT_NE(man.out.find(title), std::string::npos) << page;
  }

  // The control data, with the dependencies dpkg-shlibdeps found in the binaries.
  const Outcome info = Shell("dpkg-deb -I " + Quoted(ZENTROW_PACKAGE_FILE));
  // Fatal, because the Depends line below is cut out of this output.
  ASSERT_EQ(info.status, 0) << info.err;
  std::cout << "dpkg-deb -I " << ZENTROW_PACKAGE_FILE << "\n" << info.out;
  EXPECT_NE(info.out.find(" Package: zentrow\n"), std::string::npos);
  EXPECT_NE(info.out.find(std::string(" Version: ") + kProgramVersion + "\n"), std::string::npos);
  const size_t depends = info.out.find(" Depends: ");
  ASSERT_NE(depends, std::string::npos);
  // Takes the field from " Depends: " up to the end of its line.
  const std::string line = info.out.substr(depends, info.out.find('\n', depends) - depends);
  // Each name carries a trailing space, so it must appear as a whole package name followed by its
  // version constraint; a longer name that merely starts with it does not count.
  for (const char* library : {"libc6 ", "libcurl4 ", "zlib1g ", "libqt6widgets6 ", "libqt6webenginewidgets6 "}) {
    EXPECT_NE(line.find(library), std::string::npos) << library << " in" << line;
  }
}

// As Debian's archive checks a package: lintian reports no error and no warning (an
// override needs a comment saying why).
TEST_F(Package, LintianFindsNoErrorAndNoWarning) {
  // --fail-on makes lintian exit non-zero on any error or warning. --display-info adds I: lines to
  // the log without failing the run.
  const Outcome lintian = Shell("lintian --fail-on error,warning --display-info " + Quoted(ZENTROW_PACKAGE_FILE));
  std::cout << "lintian --display-info " << ZENTROW_PACKAGE_FILE << "\n" << lintian.out << lintian.err;
  EXPECT_EQ(lintian.status, 0) << lintian.out << lintian.err;
  std::istringstream lines(lintian.out);
  for (std::string line; std::getline(lines, line);) {
    // Checks the tag lines as well, in case the exit status alone lets a tag through.
    EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;
  }
}

// What a software centre shows: valid metadata for the menu entry the package holds, this
// release, in Chinese and English, with the README's screenshots at https addresses.
TEST_F(Package, TheAppStreamMetadataIsValidAndMatchesThePackage) {
  const fs::path metainfo = Installed("share/metainfo/" ZENTROW_APP_ID ".metainfo.xml");
  // --no-net keeps the validation offline, so the https screenshot addresses are not fetched.
  const Outcome validate = Shell("appstreamcli validate --no-net " + Quoted(metainfo.string()));
  std::cout << "appstreamcli validate --no-net " << metainfo.filename().string() << "\n" << validate.out;
  EXPECT_EQ(validate.status, 0) << validate.out << validate.err;

  const std::string text = ReadFile(metainfo);
  EXPECT_NE(text.find("<launchable type=\"desktop-id\">" ZENTROW_APP_ID ".desktop</launchable>"), std::string::npos);
  // Only the start of the release element is checked: this version, followed directly by a date
  // attribute.
  EXPECT_NE(text.find(std::string("<release version=\"") + kProgramVersion + "\" date=\""), std::string::npos);
  for (const char* translated : {"<name xml:lang=\"zh_CN\">", "<summary xml:lang=\"zh_CN\">", "<p xml:lang=\"zh_CN\">"}) {
    EXPECT_NE(text.find(translated), std::string::npos) << translated;
  }

  const std::string folder = "docs/screenshots/";
  std::set<std::string> shown;  // by the README: ![...](docs/screenshots/NAME)
  const std::string readme = ReadFile(Installed("share/zentrow/README.md"));
  // Collects each README image under docs/screenshots/. For
  // "![x](docs/screenshots/main-window.png)", at points at "](", and the name starts 2 + 17
  // characters later, running up to ')', which gives "main-window.png". The search resumes at at +
  // 1.
  for (size_t at = readme.find("](" + folder); at != std::string::npos; at = readme.find("](" + folder, at + 1)) {
    const size_t name = at + 2 + folder.size();
    shown.insert(readme.substr(name, readme.find(')', name) - name));
  }
  std::set<std::string> listed;
  // For each <image> element, the address is the text between the tag's closing '>' and
  // "</image>". The name is whatever follows the last "/docs/screenshots/": slash + 1 skips the
  // slash, and folder.size() skips the folder.
  for (size_t at = text.find("<image"); at != std::string::npos; at = text.find("<image", at + 1)) {
    const size_t begin = text.find('>', at) + 1;
    const std::string address = text.substr(begin, text.find("</image>", begin) - begin);
    EXPECT_TRUE(address.starts_with("https://")) << address;
    const size_t slash = address.rfind('/' + folder);
    ASSERT_NE(slash, std::string::npos) << address;
    listed.insert(address.substr(slash + 1 + folder.size()));
  }
  EXPECT_EQ(shown.size(), 3u);
  // Comparing sets ignores order and duplicates: the metadata must name exactly the three files
  // the README shows.
  EXPECT_EQ(listed, shown);
}

// Tab in bash, with bash-completion and the completion file the package installs. A line
// is split into words as bash splits it ('=' and ':' are words of their own); the output
// is what Tab offers, sorted, one per line.
class Completion : public Package {
 protected:
  // The driver sources the machine's bash_completion and then the package's file ($1). It takes
  // the function name that follows "-F " in `complete -p` and splits $2 as bash does. For "list x
  // --category=2" the words end in "--category", "=", "2". A trailing space leaves an empty last
  // word, which becomes the current word. It then cds to $3, so file names complete relative to
  // that folder, and prints COMPREPLY sorted in C order.
  void SetUp() override {
    Package::SetUp();
    driver_.Write("complete.sh", R"(source /usr/share/bash-completion/bash_completion
source "$1"
spec=$(complete -p zentrow-cli) || exit 1
function=${spec##*-F }
function=${function%% *}
line=$2 word=
COMP_LINE=$line COMP_POINT=${#line} COMP_WORDS=()
for ((k = 0; k < ${#line}; k++)); do
  c=${line:k:1}
  case $c in
    ' ') [[ -n $word ]] && COMP_WORDS+=("$word"); word= ;;
    [=:]) [[ -n $word && $word != [=:]* ]] && { COMP_WORDS+=("$word"); word=; }; word+=$c ;;
    *) [[ $word == [=:]* ]] && { COMP_WORDS+=("$word"); word=; }; word+=$c ;;
  esac
done
COMP_WORDS+=("$word")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
cd "$3" || exit 1
"$function" zentrow-cli "$word" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
if ((${#COMPREPLY[@]})); then printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort; fi
)");
  }

  // What Tab offers at the end of `line`, in the folder `folder`.
  std::string Offers(const std::string& line, const fs::path& folder = "/") {
    // The driver runs in the clean environment. LC_ALL=C.UTF-8 keeps the Chinese key values
    // intact. A non-zero status means the completion spec was not found or the cd failed.
    const Outcome outcome = Shell(CleanEnvironment() + " LC_ALL=C.UTF-8 bash " + Quoted(driver_.File("complete.sh").string()) +
                                  " " + Quoted(Installed("share/bash-completion/completions/zentrow-cli").string()) + " " +
                                  Quoted(line) + " " + Quoted(folder.string()));
    EXPECT_EQ(outcome.status, 0) << line << "\n" << outcome.err;
    return outcome.out;
  }

  // The arguments are pasted into the command line unquoted, so callers quote any value
  // themselves, as the settings call does with Quoted.
  std::string Cli(const std::string& arguments) {
    const Outcome outcome = Shell(CleanEnvironment() + " " + Quoted(Installed("bin/zentrow-cli").string()) + " " + arguments);
    EXPECT_EQ(outcome.status, 0) << arguments << "\n" << outcome.err;
    return outcome.out;
  }

  TempDir driver_;
};

// The folder holds one file (cookies.txt) and one folder (cache), which lets file-only,
// folder-only and mixed completions be told apart.
TEST_F(Completion, CompletesCommandsOptionsValuesKeysAndFileNames) {
  TempDir files;
  files.Write("cookies.txt", "");
  fs::create_directory(files.File("cache"));
  const struct {
    const char* line;
    const char* offers;
  } cases[] = {
      {"zentrow-cli --sav", "--save-list\n--save-path\n"},
      {"zentrow-cli list --sav", "--save-list\n"},  // --save-path is download's
      {"zentrow-cli ", "download\nlist\nsettings\n"},
      {"zentrow-cli --work-dir /tmp l", "list\n"},  // an option's value is not the command
      {"zentrow-cli list --j", "--json\n"},
      {"zentrow-cli settings --j", ""},  // --json is list's
      {"zentrow-cli download x --a", "--albums\n--aria2-rpc\n--aria2-secret\n"},
      {"zentrow-cli download x --from-list c", "cache\ncookies.txt\n"},
      {"zentrow-cli list x --category 1", "1\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n"},
      {"zentrow-cli list x --category=2", "2\n20\n"},
      {"zentrow-cli list x --subkind ", "0\n1\n2\n"},
      {"zentrow-cli list x --cookies-from-browser chr", "chrome\nchromium\n"},
      {"zentrow-cli list x --cookie-domains ", "all\n"},
      {"zentrow-cli download x --cookies c", "cache\ncookies.txt\n"},  // files and folders
      {"zentrow-cli download x --save-path c", "cache\n"},             // folders only
      {"zentrow-cli download x --work-dir=c", "cache\n"},
      {"zentrow-cli settings thr", "threads=\n"},
      {"zentrow-cli settings --category 3 fix-", "fix-format=\nfix-order=\n"},
      {"zentrow-cli settings base-name=", "address\ndescription\nnumber\n序号\n描述\n网址\n"},
      {"zentrow-cli settings yupoo-big=o", "off\non\n"},
      {"zentrow-cli list ", ""},  // the address is the user's
  };
  // Every line is completed inside that folder, and the sorted offers must match exactly,
  // including an empty result.
  for (const auto& c : cases) EXPECT_EQ(Offers(c.line, files.path()), c.offers) << c.line;
}

// A set of the lines: order and repeats are dropped, and empty text gives an empty set.
std::set<std::string> LinesOf(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

// The completion and --help come from one table: Tab offers exactly the options --help
// describes, the keys `settings` shows, and the categories --help lists.
TEST_F(Completion, OffersWhatHelpAndSettingsName) {
  const std::string help = Cli("--help");
  const size_t options = help.find("\nOptions:\n");
  const size_t categories = help.find("\nCategories:\n");
  ASSERT_NE(options, std::string::npos);
  ASSERT_NE(categories, std::string::npos);
  std::set<std::string> described;  // "  --yes, -y        answer ..." gives --yes and -y
  // The Options section runs from its heading to the next blank line.
  for (const std::string& line : LinesOf(help.substr(options, help.find("\n\n", options + 1) - options))) {
    if (!line.starts_with("  -")) continue;
    // The name column runs from column 2 to the first double space. "  --yes, -y        answer"
    // yields "--yes," and "-y"; the comma is dropped, and words not starting with '-' are skipped.
    std::istringstream names(line.substr(2, line.find("  ", 2) - 2));
    for (std::string name; names >> name;) {
      if (name.ends_with(',')) name.pop_back();
      if (name.starts_with('-')) described.insert(name);
    }
  }
  // These samples show the parsing found real options, so the comparison below cannot pass with
  // both sides wrongly empty.
  for (const char* sample : {"--save-path", "--cookies-from-browser", "-y", "--version"}) {
    EXPECT_EQ(described.count(sample), 1u) << sample;  // what the list is made of
  }
  // A lone "-" makes Tab offer every option at once.
  EXPECT_EQ(LinesOf(Offers("zentrow-cli -")), described);

  std::set<std::string> numbers;  // "  %2d name"
  // 13 is the length of "\nCategories:\n". stoi skips the padding of "  %2d name" and stops at the
  // name, and to_string gives the bare number, so " 3 name" becomes "3".
  for (const std::string& line : LinesOf(help.substr(categories + 13))) numbers.insert(std::to_string(std::stoi(line)));
  EXPECT_EQ(numbers.size(), 21u);
  EXPECT_EQ(LinesOf(Offers("zentrow-cli list x --category ")), numbers);

  TempDir work;
  std::set<std::string> keys;  // "threads=8" gives threads=
  // A fresh work folder. Each "key=value" line is cut just past '=', so "threads=8" gives
  // "threads=". A line without '=' would add an empty key and change the count.
  for (const std::string& line : LinesOf(Cli("settings --work-dir " + Quoted(work.path().string())))) {
    keys.insert(line.substr(0, line.find('=') + 1));
  }
  EXPECT_EQ(keys.size(), 21u);
  EXPECT_EQ(LinesOf(Offers("zentrow-cli settings ")), keys);
}

TEST_F(Package, TheCommandLineProgramListsOverTheFakeWebKeepingItsDataInTheDataFolder) {
  const std::string cli = Quoted(Installed("bin/zentrow-cli").string());
  // --version must print exactly one line naming the program and kProgramVersion.
  const Outcome version = Shell(CleanEnvironment() + " " + cli + " --version");
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out, std::string("zentrow-cli ") + kProgramVersion + "\n");

  FakeWeb web;
  std::string error;
  // The fake web answers from the manifest's recorded pages. The program reaches it through the
  // proxy named in http_proxy.
  ASSERT_TRUE(web.LoadManifest(ZENTROW_TEST_DATA "/sites/56/manifest.txt", &error)) << error;
  const Outcome list = Shell(CleanEnvironment() + " http_proxy=" + web.ProxyAddress() + " " + cli +
                         " list 'http://photo.56.com/photo/album/index.php?user=lanlan&perPage=20'");
  ASSERT_EQ(list.status, 0) << list.err;
  // Each row is number, tab, title, tab, matched anywhere in the output.
  for (const char* row : {"0001\t旅行\t", "0002\t美食\t", "0003\t宠物\t"}) {
    EXPECT_NE(list.out.find(row), std::string::npos) << row << "\n" << list.out;
  }
  // The data folder must be owner-only (0700), and the settings file must have this fixed size.
  EXPECT_EQ(Mode(DataFolder()), 0700u);
  EXPECT_EQ(FileSize(DataFolder() / "soft.dat"), 19808);
}

TEST_F(Package, TheDesktopProgramStartsKeepingItsDataInTheDataFolder) {
  const std::string program = Installed("bin/zentrow").string();
  const std::string home = "HOME=" + home_.path().string();
  // The program's only environment is PATH, the test home, and Qt's offscreen platform, so no
  // display is needed. posix_spawn is used because this program does not end by itself.
  std::vector<std::string> settings{"PATH=/usr/bin:/bin", home, "QT_QPA_PLATFORM=offscreen"};
  std::vector<char*> env;
  // The pointers point into settings' strings, so settings must outlive the spawn.
  for (std::string& entry : settings) env.push_back(entry.data());
  env.push_back(nullptr);
  const std::string log = (home_.path() / "zentrow.log").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // stdout is opened onto the log before stderr is duplicated from it, so both streams end up in
  // the one file.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  // The program is started by its full path, without a PATH search. posix_spawn returns an error
  // number rather than setting errno.
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(spawned, 0);

  // Up once its settings are written and the first run's save folder is proposed.
  const fs::path settingsFile = DataFolder() / "soft.dat";
  const fs::path saveFolder = home_.path() / "Pictures/Trelvik";
  int status = 0;
  bool exited = false;
  // Polls every 50 ms for up to 60 s until both the settings file and the save folder exist. A
  // WNOHANG wait that returns pid means the program has exited; that call also reaps it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!(fs::exists(settingsFile) && fs::is_directory(saveFolder)) && std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!exited) {
    // A further half second shows the program did not quit right after starting up.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // and it keeps running
    exited = ::waitpid(pid, &status, WNOHANG) == pid;
  }
  // A program still running is stopped and waited for, so it is reaped and its log is complete
  // before it is read.
  if (!exited) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, &status, 0);
  }
  // An exit on its own counts as failure, and the log is shown with its status.
  EXPECT_FALSE(exited) << "zentrow ended by itself, status " << status << ":\n" << ReadFile(log);
  EXPECT_EQ(Mode(DataFolder()), 0700u);
  EXPECT_EQ(FileSize(settingsFile), 19808) << ReadFile(log);
  EXPECT_TRUE(fs::is_directory(saveFolder)) << ReadFile(log);
}

}  // namespace
}  // namespace zentrow::test
