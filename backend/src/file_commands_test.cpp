/*
 * Tests the three file commands in a test home. write_output_file writes into the output folder
 * under Documents, remakes that folder when it is removed, keeps the bytes exactly, and refuses
 * any name that is not one plain file name before touching the disk. write_text_file writes
 * relative to the working folder and makes no folders. save_output_file_dialog asks a dialog
 * double, opens in the output folder or else the Documents folder, and writes to a chosen path or
 * file URL. A last test links /dev/null at each command's target and expects the not-regular-file
 * refusal.
 */
#include <gtest/gtest.h>

#include <functional>

#include "file_commands.h"
#include "tool/testing/save_dialog_double.h"
#include "tool/testing/test_home.h"

namespace {

namespace fs = std::filesystem;

using tool::testing::SaveDialogDouble;

class OutputFile : public tool::testing::TestHome {
 protected:
  // No dialog is given, since write_output_file reads only app.path.
  shell::AppHandle app() const { return {path_service(), nullptr}; }
  base::Result<std::string> write(const std::string& name, const std::string& contents) {
    return tool::write_output_file(app(), name, contents);
  }
};

TEST_F(OutputFile, WritesIntoOutputFolderAndAnswersFullPath) {
  // The first contents are longer than the second, so reading back "second" shows the file was
  // truncated rather than overwritten at its start.
  const auto first = write("richmenu-ids.json", "first, longer contents");
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(*first, (output_folder() / "richmenu-ids.json").string());

  const auto second = write("richmenu-ids.json", "second");
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(read_file(*second), "second");
}

TEST_F(OutputFile, FolderRemovedMeanwhileIsMadeAgain) {
  ASSERT_TRUE(write("a.json", "a").ok());
  // The folder is removed between the two writes; write_output_file makes it again on every call.
  fs::remove_all(output_folder());
  const auto path = write("richmenu-ids-latest.json", "[]");
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(read_file(output_folder() / "richmenu-ids-latest.json"), "[]");
}

TEST_F(OutputFile, ContentsAreTheUtf8BytesExactly) {
  // Non-ASCII text and a CRLF line end must come back byte for byte, with no line-end translation.
  const std::string contents = "[\n  {\"name\": \"ミレルヴァ 営業中\"}\r\n]";
  const auto path = write("environment-check.json", contents);
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(read_file(*path), contents);
}

TEST_F(OutputFile, NameThatIsNotOnePlainFileNameIsRefusedBeforeTouchingTheDisk) {
  // Each name trips one rule of is_plain_file_name: empty, a dot name, a slash or backslash, a
  // colon, or an embedded U+0000; the explicit length 10 keeps the bytes after that character.
  const std::string names[] = {"",         ".",           "..",        "sub/a.json", "sub\\a.json", "/tmp/a.json",
                               "C:a.json", "a.json:zone", "../a.json", std::string("a.json\0.txt", 10)};
  for (const auto& name : names) {
    const auto result = write(name, "x");
    ASSERT_FALSE(result.ok()) << name;
    EXPECT_TRUE(result.error().starts_with("ファイル名が正しくありません")) << result.error();
    // The name is refused before the Documents folder is made.
    EXPECT_FALSE(fs::exists(documents())) << name;
  }
  EXPECT_TRUE(is_empty_folder(work_dir()));
}

TEST_F(OutputFile, FileInPlaceOfTheFolderGivesTheSystemError) {
  fs::create_directories(documents());
  // A regular file stands where the output folder belongs, so create_folders fails with the
  // system's text and the file keeps its contents.
  std::ofstream(output_folder()) << "in the way";
  const auto result = write("a.json", "x");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "File exists (os error 17)");
  EXPECT_EQ(read_file(output_folder()), "in the way");
}

TEST_F(OutputFile, HomeEndingInSlashAnswersPathsWithoutDoubleSlash) {
  name_home_with_trailing_slash();
  const auto named = write("a.json", "named");
  ASSERT_TRUE(named.ok()) << named.error();
  EXPECT_EQ(*named, (output_folder() / "a.json").string());
  EXPECT_EQ(read_file(*named), "named");

  // Without a Documents folder of its own the output folder goes into the home folder.
  name_no_documents_folder();
  // With no Documents folder named, documents_dir points at the home folder, so the output folder
  // is made there.
  const auto home = write("a.json", "home");
  ASSERT_TRUE(home.ok()) << home.error();
  EXPECT_EQ(*home, (home_ / "MirelvaLineTool" / "a.json").string());
  EXPECT_EQ(read_file(*home), "home");
}

TEST_F(OutputFile, NoHomeFolderKnown) {
  name_no_home();
  const auto result = write("a.json", "x");
  ASSERT_FALSE(result.ok());
  // The error text from documents_dir is appended after the Japanese prefix.
  EXPECT_EQ(result.error(), "ドキュメントフォルダを取得できませんでした: unknown path");
}

using TextFile = tool::testing::TestHome;

TEST_F(TextFile, WritesWherePathPointsWithoutMakingFolders) {
  // A relative path resolves against the process's working folder, which this fixture sets to
  // work_dir.
  ASSERT_TRUE(tool::write_text_file("relative.txt", "日本語").ok());
  EXPECT_EQ(read_file(work_dir() / "relative.txt"), "日本語");
  ASSERT_TRUE(tool::write_text_file((home_ / "abs.txt").string(), "long long text").ok());
  ASSERT_TRUE(tool::write_text_file((home_ / "abs.txt").string(), "short").ok());
  EXPECT_EQ(read_file(home_ / "abs.txt"), "short");

  // The parent folder is not made, so the system's ENOENT text comes back.
  const auto missing = tool::write_text_file((home_ / "missing" / "a.txt").string(), "x");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(home_ / "missing"));
}

TEST_F(TextFile, PathHoldingNulIsRefused) {
  // The length 13 keeps the bytes after U+0000; write_file refuses the path before the system
  // could cut it short.
  const auto result = tool::write_text_file(std::string("cut.txt\0.json", 13), "x");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "file name contained an unexpected NUL byte");
  EXPECT_TRUE(is_empty_folder(work_dir()));
}

class SaveDialog : public tool::testing::TestHome {
 protected:
  base::Result<std::optional<std::string>> save(shell::SaveDialogAnswer answer,
                                                const std::string& name = "richmenu-ids.json") {
    // A new double on each call, so asked holds only this call's options.
    dialog_ = std::make_shared<SaveDialogDouble>(std::move(answer));
    return tool::save_output_file_dialog({path_service(), dialog_}, name, "{\"a\":\"値\"}");
  }
  std::shared_ptr<SaveDialogDouble> dialog_;
};

TEST_F(SaveDialog, AsksWithTitleDefaultNameAndJsonFilter) {
  // Cancelling is enough to inspect the options the dialog received.
  ASSERT_TRUE(save(shell::DialogCancelled{}, "richmenu-bodies.json").ok());
  ASSERT_EQ(dialog_->asked.size(), 1u);
  const auto& options = dialog_->asked[0];
  EXPECT_EQ(options.title, "名前を付けて保存");
  EXPECT_EQ(options.default_file_name, "richmenu-bodies.json");
  ASSERT_EQ(options.filters.size(), 1u);
  EXPECT_EQ(options.filters[0].name, "JSON");
  EXPECT_EQ(options.filters[0].extensions, std::vector<std::string>{"json"});
}

// The dialog opens in the output folder, or in the Documents folder before
// there is one, and makes neither. Each case arranges a home of its own and
// gives the folder the dialog must open in (none: the system chooses).
TEST_F(SaveDialog, OpensInTheOutputFolderOrElseTheDocumentsFolder) {
  const struct {
    const char* home;
    std::function<fs::path()> arrange;
  } cases[] = {
      {"with an output folder",
       [&] {
         fs::create_directories(output_folder());
         return output_folder();
       }},
      {"with a Documents folder only",
       [&] {
         fs::create_directories(documents());
         return documents();
       }},
      {"with a file named as the output folder",
       [&] {
         fs::create_directories(documents());
         // A file at the output folder's name is not a directory, so save_dialog_folder falls back
         // to Documents.
         std::ofstream(output_folder()) << "in the way";
         return documents();
       }},
      {"naming no Documents folder",
       [&] {
         // documents_dir then names the existing home folder, so the dialog opens there.
         name_no_documents_folder();
         return home_;
       }},
      {"with no Documents folder made", [] { return fs::path(); }},
      {"with no home known",
       [] {
         // documents_dir fails, so starting_folder stays empty and the system chooses.
         name_no_home();
         return fs::path();
       }},
  };
  for (const auto& c : cases) {
    // Each case gets a home of its own named by its label, so earlier arrangements do not carry
    // over.
    make_home(folder_ / c.home);
    const fs::path opens_in = c.arrange();
    // Recorded after arranging, so the check below proves the dialog call itself made no Documents
    // folder.
    const bool had_documents = fs::exists(documents());
    ASSERT_TRUE(save(shell::DialogCancelled{}).ok()) << c.home;
    ASSERT_EQ(dialog_->asked.size(), 1u) << c.home;
    EXPECT_EQ(dialog_->asked[0].starting_folder, opens_in) << c.home;
    EXPECT_EQ(fs::exists(documents()), had_documents) << c.home;
  }
}

TEST_F(SaveDialog, WritesToTheChosenPathOrFileUrl) {
  const auto by_path = save(home_ / "chosen.json");
  ASSERT_TRUE(by_path.ok()) << by_path.error();
  EXPECT_EQ(*by_path, (home_ / "chosen.json").string());
  EXPECT_EQ(read_file(home_ / "chosen.json"), "{\"a\":\"値\"}");

  // The expected path shows each %XX escape decoded into the file name.
  const auto by_url = save(shell::DialogFileUrl{"file://" + home_.string() + "/%E5%87%BA%E5%8A%9B%20x.json"});
  ASSERT_TRUE(by_url.ok()) << by_url.error();
  EXPECT_EQ(*by_url, (home_ / "出力 x.json").string());
  EXPECT_EQ(read_file(home_ / "出力 x.json"), "{\"a\":\"値\"}");
  EXPECT_FALSE(fs::exists(documents()));  // the dialog's commands make no folder
}

TEST_F(SaveDialog, CancelOrUnusableAnswerWritesNothing) {
  const auto cancelled = save(shell::DialogCancelled{});
  ASSERT_TRUE(cancelled.ok());
  EXPECT_EQ(*cancelled, std::nullopt);

  // A non-file scheme gets file_url_to_path's text, prefixed by the command.
  const auto web = save(shell::DialogFileUrl{"https://example.com/richmenu-ids.json"});
  ASSERT_FALSE(web.ok());
  EXPECT_EQ(web.error(), "保存先を取得できませんでした: URL is not a valid path");

  // write_file makes no folder, so a missing parent gives the system's ENOENT text.
  const auto unwritable = save(home_ / "no-such-folder" / "a.json");
  ASSERT_FALSE(unwritable.ok());
  EXPECT_EQ(unwritable.error(), "No such file or directory (os error 2)");

  // %00 decodes to U+0000, which write_file refuses after the URL conversion.
  const auto nul_in_url = save(shell::DialogFileUrl{"file://" + (work_dir() / "cut.json%00.txt").string()});
  ASSERT_FALSE(nul_in_url.ok());
  EXPECT_EQ(nul_in_url.error(), "file name contained an unexpected NUL byte");

  EXPECT_TRUE(is_empty_folder(work_dir()));
  EXPECT_FALSE(fs::exists(home_ / "no-such-folder"));
}

TEST_F(SaveDialog, DefaultNameHoldingNulIsRefusedBeforeTheDialog) {
  // The length 8 keeps U+0000, which is refused before the dialog is asked, so asked stays empty.
  const auto result = save(home_ / "chosen.json", std::string("a\0b.json", 8));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "file name contained an unexpected NUL byte");
  EXPECT_TRUE(dialog_->asked.empty());
  EXPECT_FALSE(fs::exists(home_ / "chosen.json"));
}

// A device at the name each command writes to (a link to /dev/null): refused
// at once with the path, and left as it is.
using FileCommands = SaveDialog;

TEST_F(FileCommands, EveryCommandRefusesADeviceAtItsName) {
  // The same prefix that not_regular_file_text gives.
  const std::string refused = "書き込み先が通常のファイルではありません（パイプ・装置などには書き込めません）: ";
  const auto latest = output_folder() / "richmenu-ids-latest.json";
  fs::create_directories(output_folder());
  const struct {
    const char* command;
    fs::path link;
    std::function<std::string()> call;
    std::string answer;
  } cases[] = {
      {"write_output_file", latest,
       [] {
         // Turns success and failure into one string so a single comparison covers both.
         const auto written = tool::write_output_file({path_service(), nullptr}, "richmenu-ids-latest.json", "[]");
         return written ? *written : written.error();
       },
       refused + latest.string()},
      {"save_output_file_dialog", home_ / "chosen.json",
       [&] {
         const auto saved = save(home_ / "chosen.json");
         return saved ? saved->value_or("cancelled") : saved.error();
       },
       refused + (home_ / "chosen.json").string()},
      {"write_text_file", work_dir() / "device.txt",
       [] {
         const auto written = tool::write_text_file("device.txt", "x");
         return written ? std::string("ok") : written.error();
       },
       refused + "device.txt"},
  };
  for (const auto& c : cases) {
    // Each link is made just before its command; read_symlink then confirms the link is still
    // there unchanged.
    fs::create_symlink("/dev/null", c.link);
    EXPECT_EQ(c.call(), c.answer) << c.command;
    EXPECT_EQ(fs::read_symlink(c.link), "/dev/null") << c.command;
  }
}

}  // namespace
