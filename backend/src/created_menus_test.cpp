/*
 * Tests the journal fold pending_menus_in on hand-written journal lines. It then runs CreatedMenus
 * across real processes that share one test home: a forked child does some work and exits without
 * consent, and a fresh CreatedMenus in the parent must recover, exactly once, what no file, delete
 * or consent settled. Further cases keep a live process's menus, block the output or state folder
 * with a plain file to force failures, and lose a page mid-run.
 */
#include "created_menus.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <regex>

#include "json/json.h"
#include "tool/testing/test_home.h"

namespace {

namespace fs = std::filesystem;
using tool::CreatedMenus;

// Each journal entry is one JSON object per line, so the helper adds the braces and the newline.
std::string journal_line(const std::string& fields) { return "{" + fields + "}\n"; }

struct FoldCase {
  const char* label;
  std::string journal;
  // Uploaded menus show as ready, the others as created, as FoldsTheJournal writes them.
  std::vector<std::string> pending;  // "process page id uploaded?"
};

// Only the process, page and ID vary. The name and time are fixed.
std::string created(const char* process, int page, const char* id) {
  return journal_line(std::string(R"("event":"created","name":"mirelva-20261216000000-1","page":)") +
                      std::to_string(page) + R"(,"process":")" + process + R"(","richMenuId":")" + id +
                      R"(","time":"2026-12-16T00:00:00.000Z")");
}
// Entries other than created carry just the event, process and ID, and the fold matches them to
// menus by process and ID.
std::string noted(const char* event, const char* process, const char* id) {
  return journal_line(std::string(R"("event":")") + event + R"(","process":")" + process + R"(","richMenuId":")" + id + "\"");
}
// A closed entry settles the menus of that process and page that were created before it.
std::string closed(const char* process, int page) {
  return journal_line(std::string(R"("event":"closed","page":)") + std::to_string(page) + R"(,"process":")" + process + "\"");
}

// Order matters: closed on page 2 settles b but not c, which comes after it. A cut-off line, plain
// text, an array and a created entry without fields are all skipped, and saving an unknown ID
// changes nothing.
const FoldCase fold_cases[] = {
    {"CreatedStaysPending", created("p", 1, "a") + created("p", 1, "b"), {"p 1 a created", "p 1 b created"}},
    {"UploadedIsKnown", created("p", 1, "a") + noted("uploaded", "p", "a"), {"p 1 a ready"}},
    {"SavedDeletedRecoveredSettle",
     created("p", 1, "a") + created("p", 1, "b") + created("p", 1, "c") + created("p", 1, "d") + noted("saved", "p", "a") +
         noted("deleted", "p", "b") + noted("recovered", "p", "c"),
     {"p 1 d created"}},
    {"AnotherProcessesEntrySettlesNothing", created("p", 1, "a") + noted("saved", "q", "a") + closed("q", 1), {"p 1 a created"}},
    {"ClosedSettlesItsPageSoFar",
     created("p", 1, "a") + created("p", 2, "b") + closed("p", 2) + created("p", 2, "c"),
     {"p 1 a created", "p 2 c created"}},
    {"UnreadableLinesArePassedOver",
     "{\"event\":\"cre\n" + created("p", 1, "a") + "not json\n[1]\n{\"event\":\"created\"}\n" + noted("saved", "p", "x"),
     {"p 1 a created"}},
};

// Names each parameter by its label in test output instead of printing the struct's bytes.
void PrintTo(const FoldCase& c, std::ostream* out) { *out << c.label; }

class PendingMenusIn : public ::testing::TestWithParam<FoldCase> {};

TEST_P(PendingMenusIn, FoldsTheJournal) {
  std::vector<std::string> pending;
  for (const auto& menu : tool::pending_menus_in(GetParam().journal))
    pending.push_back(menu.process + " " + std::to_string(menu.page) + " " + menu.rich_menu_id + " " +
                      (menu.uploaded ? "ready" : "created"));
  EXPECT_EQ(pending, GetParam().pending);
}

INSTANTIATE_TEST_SUITE_P(Entries, PendingMenusIn, ::testing::ValuesIn(fold_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// Processes of the tool, one after the other or side by side, in one home.
class CreatedMenusAcrossProcesses : public tool::testing::TestHome {
 protected:
  // The handle carries the test home's path service, which start uses to find the state folder.
  // The second member stays null.
  shell::AppHandle app() const { return {path_service(), nullptr}; }

  // What an earlier process of the tool did before it ended without its
  // page's consent to close (as a crash, a signal or a close that the page
  // did not answer leave it).
  void earlier_process(const std::function<void(CreatedMenus&)>& work) {
    // The child exits through _exit, which skips destructors and exit handlers, so its
    // CreatedMenus never sees consent or a clean shutdown.
    const pid_t child = ::fork();
    if (child == 0) {
      CreatedMenus menus;
      menus.start(app());
      work(menus);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A crashed child or a nonzero _exit code, such as 3 to 5 in the lost-page test, fails here.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  // The recovered files in the output folder, each as "<name>: <records>".
  std::vector<std::string> recovered_files() const {
    std::vector<std::string> files;
    std::error_code error;
    // The error_code overload gives an empty listing, instead of throwing, when the folder is
    // missing or is a file.
    for (const auto& entry : fs::directory_iterator(output_folder(), error))
      if (entry.path().filename().string().starts_with("richmenu-ids-RECOVERED-"))
        files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
  }

  // A file's records, as "number id uploadStatus".
  static std::vector<std::string> records_in(const fs::path& file) {
    std::vector<std::string> records;
    // A file that fails to parse yields one record naming the error, so the comparison that
    // follows fails with a readable message.
    auto list = json::parse(read_file(file));
    if (!list) return {"unreadable: " + list.error()};
    for (const auto& record : *list)
      records.push_back(record["number"].dump() + " " + record["richMenuId"].get<std::string>() + " " +
                        record["uploadStatus"].get<std::string>());
    return records;
  }

  void take_output_folder() const {
    fs::create_directories(documents());
    // A plain file where the output folder should be makes writing a recovered file there fail.
    std::ofstream(output_folder()) << "not a folder";
  }
  void free_output_folder() const {
    // Removes the blocker only while it is still a file, so a real folder is never deleted.
    if (fs::is_regular_file(output_folder())) fs::remove(output_folder());
  }
};

TEST_F(CreatedMenusAcrossProcesses, WhatNoFileHoldsIsRecoveredAtTheNextStartOnce) {
  struct Case {
    const char* label;
    std::function<void(CreatedMenus&)> work;
    std::vector<std::string> recovered;  // records of the recovered file; none: no file, no notice
  };
  const Case cases[] = {
      {"created, one uploaded",
       [](CreatedMenus& m) {
         m.created(1, "mirelva-20261216000000-1", "rm-1");
         // rm-1 must come out as ready and rm-2 as created.
         m.uploaded("rm-1");
         m.created(1, "mirelva-20261216000000-2", "rm-2");
       },
       {"1 rm-1 ready", "2 rm-2 created"}},
      {"a written file holds one",
       [](CreatedMenus& m) {
         m.created(1, "mirelva-20261216000000-1", "rm-1");
         m.created(1, "mirelva-20261216000000-2", "rm-2");
         // The text holds rm-2 in quotes, so rm-2 is saved and only rm-1 is left to recover.
         m.written(R"([{"richMenuId":"rm-2"}])", "/somewhere/ids.json");
       },
       {"1 rm-1 created"}},
      {"an ID that only begins another's is not saved",
       [](CreatedMenus& m) {
         m.created(1, "mirelva-env-test-20261216000000", "rm-1");
         // rm-10 begins with rm-1, but the quoted match keeps rm-1 pending.
         m.written(R"([{"richMenuId":"rm-10"}])", "/somewhere/ids.json");
       },
       {"null rm-1 created"}},
      {"deleted", [](CreatedMenus& m) { m.created(1, "mirelva-env-test-1", "rm-1"); m.deleted("rm-1"); }, {}},
      {"the page consented to the close",
       [](CreatedMenus& m) {
         m.created(m.page(), "mirelva-20261216000000-1", "rm-1");
         // Consent for the current page settles its menu, so the next start finds nothing.
         m.closing_with_consent();
       },
       {}},
      {"a create answered after the consent",
       [](CreatedMenus& m) {
         // Consent comes first, so the closed entry does not cover the menu created after it, and
         // that menu is recovered.
         m.closing_with_consent();
         m.created(m.page(), "mirelva-20261216000000-1", "rm-1");
       },
       {"1 rm-1 created"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts with no state under the home's .local and no output folder, so journals and
    // files do not carry over between cases.
    fs::remove_all(home_ / ".local");
    fs::remove_all(output_folder());
    earlier_process(c.work);
    CreatedMenus next;
    const auto notice = next.start(app());
    const auto files = recovered_files();
    if (c.recovered.empty()) {
      EXPECT_FALSE(notice.has_value());
      EXPECT_TRUE(files.empty());
      continue;
    }
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(records_in(files[0]), c.recovered);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->title, "リッチメニューIDの復旧");
    EXPECT_NE(notice->text.find("LINE上に作成されています"), std::string::npos) << notice->text;
    EXPECT_NE(notice->text.find(files[0]), std::string::npos) << notice->text;
    // Recovered file names end in a fourteen-digit stamp.
    EXPECT_TRUE(std::regex_search(files[0], std::regex("/richmenu-ids-RECOVERED-\\d{14}\\.json$"))) << files[0];
    // Recovered once: the start after that finds nothing more.
    CreatedMenus later;
    EXPECT_FALSE(later.start(app()).has_value());
    EXPECT_EQ(recovered_files().size(), 1u);
  }
}

TEST_F(CreatedMenusAcrossProcesses, AProcessThatStillRunsKeepsItsMenus) {
  // The pipe makes the parent wait until the child has journaled rm-live.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t running = ::fork();
  if (running == 0) {
    CreatedMenus menus;
    menus.start(app());
    menus.created(1, "mirelva-20261216000000-1", "rm-live");
    (void)::write(ready[1], "x", 1);
    // The child stays alive in pause until it is killed, so its process still runs while the other
    // start happens.
    for (;;) ::pause();
  }
  char got;
  ASSERT_EQ(::read(ready[0], &got, 1), 1);
  {
    CreatedMenus other;
    // The journal holds rm-live, but its process still runs, so this start recovers nothing.
    EXPECT_FALSE(other.start(app()).has_value());
    EXPECT_TRUE(recovered_files().empty());
  }
  ::kill(running, SIGKILL);
  ::waitpid(running, nullptr, 0);
  // After SIGKILL the process is gone without consent, so this start recovers its menu.
  CreatedMenus after;
  EXPECT_TRUE(after.start(app()).has_value());
  ASSERT_EQ(recovered_files().size(), 1u);
  EXPECT_EQ(records_in(recovered_files()[0]), std::vector<std::string>{"1 rm-live created"});
}

TEST_F(CreatedMenusAcrossProcesses, AnOutputFolderThatCannotTakeTheFileLeavesThemInTheJournal) {
  earlier_process([](CreatedMenus& m) { m.created(1, "mirelva-20261216000000-1", "rm-1"); });
  take_output_folder();
  {
    CreatedMenus next;
    // Recovery fails at start, yet the notice still carries the system error, the menu ID and the
    // journal's path.
    const auto notice = next.start(app());
    ASSERT_TRUE(notice.has_value());
    EXPECT_NE(notice->text.find("File exists (os error 17)"), std::string::npos) << notice->text;
    EXPECT_NE(notice->text.find("rm-1"), std::string::npos) << notice->text;
    EXPECT_NE(notice->text.find((state_folder() / "created-menus.jsonl").string()), std::string::npos) << notice->text;
  }
  // With the folder freed, the menu still in the journal is recovered at the next start.
  free_output_folder();
  CreatedMenus later;
  EXPECT_TRUE(later.start(app()).has_value());
  ASSERT_EQ(recovered_files().size(), 1u);
  EXPECT_EQ(records_in(recovered_files()[0]), std::vector<std::string>{"1 rm-1 created"});
}

TEST_F(CreatedMenusAcrossProcesses, ALostPagesMenusAreRecoveredAtOnce) {
  struct Case {
    const char* label;
    bool folder_takes_it;
    std::vector<std::string> at_once;     // records of the file written when the page was lost
    std::vector<std::string> next_start;  // records recovered at the next start
  };
  const Case cases[] = {
      {"into a file", true, {"1 rm-1 created"}, {}},
      {"or at the next start", false, {}, {"1 rm-1 created"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(home_ / ".local");
    fs::remove_all(output_folder());
    // Inside the child, page_lost either writes rm-1 to a file or, with the folder blocked, leaves
    // it in the journal. The child then checks the files and the panel and reports any failed
    // check by its exit code.
    earlier_process([&](CreatedMenus& m) {
      m.created(m.page(), "mirelva-20261216000000-1", "rm-1");
      if (!c.folder_takes_it) take_output_folder();
      const auto panel = m.page_lost(app());
      // Freed right after page_lost, so only that write meets the blocked folder.
      free_output_folder();
      // The fresh page's menus are its own: its consent settles them, not the lost page's.
      m.created(m.page(), "mirelva-20261216000001-1", "rm-fresh");
      m.closing_with_consent();
      const auto files = recovered_files();
      if (c.folder_takes_it) {
        // Exit codes 3, 4 and 5 tell which check failed, and earlier_process turns them into a
        // test failure.
        if (files.size() != 1 || records_in(files[0]) != c.at_once || panel.text.find(files[0]) == std::string::npos) ::_exit(3);
      } else if (!files.empty() || panel.text.find("created-menus.jsonl") == std::string::npos) {
        ::_exit(4);
      }
      // Both button labels must equal the fixed texts.
      if (panel.reopen_label != "ページを開き直す" || panel.close_label != "閉じる") ::_exit(5);
    });
    // Files left by the child's page_lost are set aside, so only files made by this start are
    // compared.
    const auto before = recovered_files();
    CreatedMenus next;
    const auto notice = next.start(app());
    auto after = recovered_files();
    std::erase_if(after, [&](const std::string& file) { return std::ranges::count(before, file) > 0; });
    // Only the blocked-folder case leaves anything for the next start, and consent has settled
    // rm-fresh in both cases.
    EXPECT_EQ(notice.has_value(), !c.next_start.empty());
    if (c.next_start.empty()) {
      EXPECT_TRUE(after.empty());
    } else {
      ASSERT_EQ(after.size(), 1u);
      EXPECT_EQ(records_in(after[0]), c.next_start);
    }
  }
}

TEST_F(CreatedMenusAcrossProcesses, AJournalThatCannotBeWrittenKeepsTheMenusInMemory) {
  // The state folder is a file: no journal can be made there.
  fs::create_directories(home_ / ".local" / "state");
  // The state folder's path is a file, so MenuJournal::open fails and start returns no notice.
  std::ofstream(state_folder()) << "not a folder";
  CreatedMenus menus;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(menus.start(app()).has_value());
  // created reports the missing journal on standard error but keeps rm-1 in memory.
  menus.created(menus.page(), "mirelva-20261216000000-1", "rm-1");
  const std::string reported = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(reported.find("the record of created rich menus: "), std::string::npos) << reported;
  // page_lost advances the page, finds rm-1 from page 1 lost, and writes it out without any
  // journal.
  const auto panel = menus.page_lost(app());
  ASSERT_EQ(recovered_files().size(), 1u);
  EXPECT_EQ(records_in(recovered_files()[0]), std::vector<std::string>{"1 rm-1 created"});
}

}  // namespace
