/*
 * Tests how the user's data folder and pictures folder are chosen from environment variables. A
 * FakeEnvironment provides the lookup function, and a per-test temporary directory stands in for
 * home, so no real variables or folders are touched. UserDataFolder returns a DataFolder carrying
 * either a path it has created or an error message; the tests check the order of precedence
 * between variables, path normalisation, the permissions of newly made folders, and the error
 * text. UserPicturesFolder and FirstRunSavePath read user-dirs.dirs and create nothing.
 */
#include "toolkit/user_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/temp_dir.h"

namespace zentrow {
namespace {

namespace fs = std::filesystem;
using test::Mode;

// An environment of the test's own; unnamed variables are unset.
struct FakeEnvironment {
  // A name that is missing from the map makes the lookup return nullptr, which stands for an unset
  // variable.
  std::map<std::string, std::string> values;
  Environment Lookup() const {
    // The lambda captures this and hands out pointers into the map, so the FakeEnvironment must
    // outlive every call to the returned lookup; each test keeps it in scope while it calls.
    return [this](const char* name) -> const char* {
      auto it = values.find(name);
      return it == values.end() ? nullptr : it->second.c_str();
    };
  }
};

class UserFolders : public ::testing::Test {
 protected:
  // Not created by the fixture; each test decides whether home exists.
  std::string Home() const { return (dir_.path() / "home").string(); }
  test::TempDir dir_;
};

TEST_F(UserFolders, TheDataFolderIsChosenByZentrowHomeThenXdgDataHomeThenHome) {
  const std::string root = dir_.path().string();
  const struct {
    const char* name;
    std::map<std::string, std::string> env;
    std::string expected;
  } cases[] = {
      {"ZENTROW_HOME wins", {{"ZENTROW_HOME", root + "/chosen"}, {"XDG_DATA_HOME", root + "/xdg"}, {"HOME", Home()}},
       root + "/chosen"},
      {"trailing slashes and dots go", {{"ZENTROW_HOME", root + "/./chosen//"}}, root + "/chosen"},
      {"an empty ZENTROW_HOME counts as unset",
       {{"ZENTROW_HOME", ""}, {"XDG_DATA_HOME", root + "/xdg"}, {"HOME", Home()}}, root + "/xdg/zentrow"},
      {"XDG_DATA_HOME", {{"XDG_DATA_HOME", root + "/xdg/"}, {"HOME", Home()}}, root + "/xdg/zentrow"},
      {"a relative XDG_DATA_HOME is ignored", {{"XDG_DATA_HOME", "xdg"}, {"HOME", Home()}},
       Home() + "/.local/share/zentrow"},
      {"an empty XDG_DATA_HOME is ignored", {{"XDG_DATA_HOME", ""}, {"HOME", Home()}},
       Home() + "/.local/share/zentrow"},
      {"HOME alone", {{"HOME", Home() + "/"}}, Home() + "/.local/share/zentrow"},
  };
  // Rows share the temporary directory, so folders made by earlier rows can still be present for
  // later ones.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FakeEnvironment env{c.env};
    const DataFolder folder = UserDataFolder(env.Lookup());
    EXPECT_EQ(folder.path, c.expected);
    EXPECT_EQ(folder.error, "");
    // The chosen folder must exist on disk afterwards, not only be named.
    EXPECT_TRUE(fs::is_directory(c.expected));
  }
}

TEST_F(UserFolders, TheDataFolderAndTheFoldersAboveItAreMadePrivate) {
  // ~/.local/share does not exist yet; home does, with its own mode.
  fs::create_directory(Home());
  // Home is given 0755 so the test can check that an existing parent keeps its own mode.
  fs::permissions(Home(), fs::perms(0755));
  const FakeEnvironment env{{{"HOME", Home()}}};
  const DataFolder folder = UserDataFolder(env.Lookup());
  ASSERT_EQ(folder.error, "");
  EXPECT_EQ(Mode(Home()), 0755u);
  for (const char* made : {"/.local", "/.local/share", "/.local/share/zentrow"}) {
    // Every folder the call creates, down to the data folder, gets 0700.
    EXPECT_EQ(Mode(Home() + made), 0700u) << made;
  }

  // A second run, and a folder that already exists with another mode, are used as they are.
  fs::permissions(folder.path, fs::perms(0750));
  fs::create_directory(dir_.File("shared"));
  fs::permissions(dir_.File("shared"), fs::perms(0755));
  const FakeEnvironment shared{{{"ZENTROW_HOME", dir_.File("shared").string()}}};
  EXPECT_EQ(UserDataFolder(env.Lookup()).path, folder.path);
  EXPECT_EQ(UserDataFolder(shared.Lookup()).path, dir_.File("shared").string());
  EXPECT_EQ(Mode(folder.path), 0750u);
  EXPECT_EQ(Mode(dir_.File("shared")), 0755u);
}

// On failure the path is empty and the message names both the intended data folder and the
// existing file that blocks it.
TEST_F(UserFolders, AFolderThatCannotBeMadeIsAnErrorNamingIt) {
  dir_.Write("file", "not a folder");
  const std::string file = dir_.File("file").string();
  const struct {
    std::map<std::string, std::string> env;
    std::string error;
  } cases[] = {
      {{{"ZENTROW_HOME", file}}, "cannot use the data folder " + file + ": " + file + " is not a folder"},
      {{{"ZENTROW_HOME", file + "/sub"}}, "cannot use the data folder " + file + "/sub: " + file + " is not a folder"},
      {{{"XDG_DATA_HOME", file}}, "cannot use the data folder " + file + "/zentrow: " + file + " is not a folder"},
      {{{"HOME", file}}, "cannot use the data folder " + file + "/.local/share/zentrow: " + file + " is not a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env.begin()->first);
    const FakeEnvironment env{c.env};
    const DataFolder folder = UserDataFolder(env.Lookup());
    EXPECT_EQ(folder.path, "");
    EXPECT_EQ(folder.error, c.error);
  }
  // The blocking file is not overwritten or removed.
  EXPECT_EQ(dir_.Read("file"), "not a folder");
}

TEST_F(UserFolders, ThePicturesFolderComesFromUserDirsOrIsPicturesAtHome) {
  const std::string root = dir_.path().string();
  const std::string config = root + "/config";
  fs::create_directory(config);
  const struct {
    const char* name;
    const char* file;  // user-dirs.dirs in XDG_CONFIG_HOME; null: none
    std::string expected;
  } cases[] = {
      {"no file", nullptr, Home() + "/Pictures"},
      {"$HOME expanded", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                         "XDG_PICTURES_DIR=\"$HOME/图片\"\n", Home() + "/图片"},
      {"an absolute path, trailing slash", "XDG_PICTURES_DIR=\"/srv/photos/\"\n", "/srv/photos"},
      {"unquoted, CR LF", "XDG_PICTURES_DIR=$HOME/Bilder\r\n", Home() + "/Bilder"},
      {"the last entry counts", "XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", Home() + "/b"},
      {"$HOME itself", "XDG_PICTURES_DIR=\"$HOME/\"\n", Home()},
      {"no such entry", "XDG_MUSIC_DIR=\"$HOME/Music\"\n#XDG_PICTURES_DIR=\"/x\"\n", Home() + "/Pictures"},
      {"a relative entry is no folder", "XDG_PICTURES_DIR=\"Pictures\"\n", Home() + "/Pictures"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for every row so that a file written by an earlier row cannot leak into a row
    // without one.
    fs::remove(config + "/user-dirs.dirs");
    if (c.file) dir_.Write("config/user-dirs.dirs", c.file);
    const FakeEnvironment env{{{"HOME", Home()}, {"XDG_CONFIG_HOME", config}}};
    EXPECT_EQ(UserPicturesFolder(env.Lookup()), c.expected);
    // The first-run save path is the pictures folder plus a fixed subfolder with a trailing slash.
    EXPECT_EQ(FirstRunSavePath(env.Lookup()), c.expected + "/Trelvik/");
  }
  EXPECT_FALSE(fs::exists(Home()));  // nothing is created

  // Without XDG_CONFIG_HOME (or with a relative one) the file is read from ~/.config.
  fs::create_directories(Home() + "/.config");
  dir_.Write("home/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/相片\"\n");
  // An empty or a relative XDG_CONFIG_HOME both fall back to the .config folder under HOME.
  for (const char* configHome : {"", "config"}) {
    const FakeEnvironment env{{{"HOME", Home()}, {"XDG_CONFIG_HOME", configHome}}};
    EXPECT_EQ(UserPicturesFolder(env.Lookup()), Home() + "/相片") << configHome;
  }
}

}  // namespace
}  // namespace zentrow
