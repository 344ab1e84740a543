/*
 * Keeps an append-only journal of JSON lines recording each rich menu a process creates and each
 * event that later settles it, and replays that text to find the menus still pending. open makes
 * the folders, holds a life mark named after a fresh process name, then opens the shared journal.
 * created, noted and closed each append one line through append. recover_ended_processes reads the
 * journal under its lock, keeps the pending menus of other processes whose mark is no longer held,
 * hands them to the caller's function, enters each as recovered, and then sweeps free marks.
 */
#include "menu_journal.h"

#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>
#include <system_error>

#include "json/json.h"
#include "utc_time.h"

namespace tool {

namespace fs = std::filesystem;

namespace {

// The journal sits directly in the folder; the marks folder beside it holds one mark per process,
// named by its process name.
constexpr std::string_view journal_name = "created-menus.jsonl";
constexpr std::string_view marks_folder = "running";

// Apart from the process number, which the system hands out again, a random
// part: a process is never taken for an earlier one of the same number.
std::string new_process_name() {
  std::random_device random;
  char name[48];
  // The process number in decimal, then 16 hex digits from two 32-bit random values, e.g. "4321-"
  // and 16 hex digits; at most 29 bytes, well inside the buffer.
  std::snprintf(name, sizeof name, "%d-%08x%08x", static_cast<int>(::getpid()), random(), random());
  return name;
}

// Stamps the entry with the time now, over any "time" it already had; every writer uses it except
// created, which keeps the menu's own creation time.
std::string line_of(json::Value entry) {
  entry["time"] = utc_now_iso();
  return json::write(entry);
}

// Null when the key is missing or not a string, so an absent member is told apart from an empty
// one; the pointer lives only as long as the entry.
const std::string* text_member(const json::Value& entry, const char* key) {
  const auto found = entry.find(key);
  return found != entry.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

// A missing or non-integer page counts as page 0.
int page_member(const json::Value& entry) {
  const auto found = entry.find("page");
  return found != entry.end() && found->is_number_integer() ? found->get<int>() : 0;
}

// The folder and its marks folder, the user's alone.
base::Status made_folders(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder / marks_folder, error);
  if (error) return base::error("cannot create " + (folder / marks_folder).string() + ": " + error.message());
  // Applied on every open, to folders that already existed too; only the creation error decides
  // the result.
  for (const auto& made : {folder, folder / marks_folder}) fs::permissions(made, fs::perms::owner_all, error);
  return base::ok_status();
}

}  // namespace


// Replays the journal in order; settled menus leave an empty slot rather than being erased, so the
// survivors keep their creation order and the indices in the map stay valid.
std::vector<PendingMenu> pending_menus_in(std::string_view journal_text) {
  using Key = std::pair<std::string, std::string>;  // process, rich-menu ID
  // Keyed by creating process and menu ID, since the same ID is only settled for the process that
  // created it.
  std::map<Key, std::size_t> index;
  std::vector<std::optional<PendingMenu>> menus;
  for (std::size_t start = 0; start < journal_text.size();) {
    std::size_t end = journal_text.find('\n', start);
    // A last line without a newline is still read; a trailing newline ends the loop with no extra
    // empty line.
    if (end == std::string_view::npos) end = journal_text.size();
    auto entry = json::parse(journal_text.substr(start, end - start));
    start = end + 1;
    // Lines that do not parse as a JSON object are passed over.
    if (!entry || !entry->is_object()) continue;
    const std::string* event = text_member(*entry, "event");
    const std::string* process = text_member(*entry, "process");
    if (!event || !process) continue;
    // Settles every pending menu of that process and page, whatever its ID: closing page 1 of a
    // process leaves its page-2 menus pending.
    if (*event == "closed") {
      const int page = page_member(*entry);
      for (auto it = index.begin(); it != index.end();) {
        auto& menu = menus[it->second];
        if (menu->process == *process && menu->page == page) {
          menu.reset();
          it = index.erase(it);
        } else {
          ++it;
        }
      }
      continue;
    }
    const std::string* id = text_member(*entry, "richMenuId");
    if (!id) continue;
    const Key key{*process, *id};
    if (*event == "created") {
      const std::string* name = text_member(*entry, "name");
      const std::string* time = text_member(*entry, "time");
      // A second "created" for the same process and ID empties the first slot and adds the menu
      // again at the end, so it is ordered by the later creation.
      if (auto known = index.find(key); known != index.end()) menus[known->second].reset();
      index[key] = menus.size();
      menus.push_back(PendingMenu{*process, page_member(*entry), name ? *name : "", *id, time ? *time : "", false});
      continue;
    }
    const auto known = index.find(key);
    // Events for a menu never created, or already settled, are ignored, so an "uploaded" after
    // "saved" does not bring it back.
    if (known == index.end()) continue;
    if (*event == "uploaded") {
      menus[known->second]->uploaded = true;
    } else if (*event == "saved" || *event == "deleted" || *event == "recovered") {
      menus[known->second].reset();
      index.erase(known);
    }
  }
  std::vector<PendingMenu> pending;
  for (auto& menu : menus)
    if (menu) pending.push_back(std::move(*menu));
  return pending;
}

// path_ is built from folder_, so folder_ must stay declared before path_.
MenuJournal::MenuJournal(fs::path folder, std::string process, platform::SharedJournal journal, platform::LifeMark mark)
    : folder_(std::move(folder)),
      path_(folder_ / journal_name),
      process_(std::move(process)),
      journal_(std::move(journal)),
      mark_(std::move(mark)) {}

base::Result<MenuJournal> MenuJournal::open(const fs::path& folder) {
  // The folders come first: the mark is held inside the marks folder.
  if (auto made = made_folders(folder); !made) return std::move(made).take_error();
  // Marked first: no entry of this process is ever without its mark.
  std::string process = new_process_name();
  auto mark = platform::LifeMark::hold(folder / marks_folder / process);
  if (!mark) return base::error("cannot mark the process as running: " + mark.error());
  auto journal = platform::SharedJournal::open(folder / journal_name);
  if (!journal) return base::error("cannot open " + (folder / journal_name).string() + ": " + journal.error());
  return MenuJournal(folder, std::move(process), std::move(*journal), std::move(*mark));
}

fs::path MenuJournal::mark_of(const std::string& process) const { return folder_ / marks_folder / process; }

base::Status MenuJournal::append(const std::string& line) const {
  if (auto appended = journal_.append(line); !appended) return base::error("cannot write " + path_.string() + ": " + appended.error());
  return base::ok_status();
}

// Carries the menu's own created_at as the time, not the time of writing, and always this process
// as its creator.
base::Status MenuJournal::created(const PendingMenu& menu) const {
  return append(json::write({{"event", "created"},
                             {"process", process_},
                             {"page", menu.page},
                             {"name", menu.name},
                             {"richMenuId", menu.rich_menu_id},
                             {"time", menu.created_at}}));
}

// `process` may be another process's; "file" is left out when empty.
base::Status MenuJournal::noted(std::string_view event, const std::string& process, const std::string& rich_menu_id,
                                const std::string& file) const {
  json::Value entry{{"event", event}, {"process", process}, {"richMenuId", rich_menu_id}};
  if (!file.empty()) entry["file"] = file;
  return append(line_of(std::move(entry)));
}

base::Status MenuJournal::closed(int page) const {
  return append(line_of({{"event", "closed"}, {"process", process_}, {"page", page}}));
}

base::Result<MenuJournal::Recovery> MenuJournal::recover_ended_processes(
    const std::function<base::Result<std::string>(const std::vector<PendingMenu>&)>& recover) const {
  // Reading, choosing, recovering and entering all happen under one lock, so no other holder of
  // the lock can act on these menus between the read and the recovered lines.
  auto recovered = journal_.with_lock([&](const platform::SharedJournal::Locked& held) -> base::Result<Recovery> {
    auto text = held.read();
    if (!text) return base::error("cannot read " + path_.string() + ": " + text.error());
    Recovery recovery;
    for (auto& menu : pending_menus_in(*text))
      if (menu.process != process_ && !platform::LifeMark::is_held(mark_of(menu.process)))
        recovery.menus.push_back(std::move(menu));
    if (recovery.menus.empty()) return recovery;
    recovery.file = recover(recovery.menus);
    // When `recover` fails nothing is written, so the menus stay pending for the next recovery;
    // its error goes back inside Recovery.
    if (!recovery.file) return recovery;
    for (const auto& menu : recovery.menus) {
      json::Value entry{{"event", "recovered"}, {"process", menu.process}, {"richMenuId", menu.rich_menu_id},
                        {"file", *recovery.file}, {"by", process_}};
      // An append that fails ends the loop; the lines written before it stay in the journal.
      if (auto appended = held.append(line_of(std::move(entry))); !appended)
        return base::error("cannot write " + path_.string() + ": " + appended.error());
    }
    return recovery;
  });
  // Marks of ended processes, pending menus or not: what they leave is in the journal.
  std::error_code error;
  // Runs whatever the locked step answered; a marks folder that cannot be listed yields no
  // entries.
  for (const auto& entry : fs::directory_iterator(folder_ / marks_folder, error))
    if (entry.path().filename() != process_) platform::LifeMark::remove_if_free(entry.path());
  return recovered;
}

}  // namespace tool
