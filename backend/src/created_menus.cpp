/*
 * Keeps this process's pending rich menus in memory and mirrors each change into a MenuJournal,
 * all under one mutex. start opens the journal and recovers menus that ended processes left
 * behind. created, uploaded, deleted and written then add, mark or settle entries, and settle
 * removes a menu from pending_ before noting the event. closing_with_consent drops the current
 * page's menus. page_lost advances the page number and writes earlier pages' menus to a recovered
 * file. Journal failures only reach standard error.
 */
#include "created_menus.h"

#include <algorithm>
#include <iostream>

#include "menu_recovery.h"
#include "utc_time.h"

namespace tool {

namespace {

// The tool's own folder under the user's state folder.
constexpr std::string_view state_folder_name = "MirelvaLineTool";

bool holds_id(std::string_view contents, const std::string& rich_menu_id) {
  // As a JSON string: one ID that begins another is not taken for it.
  return contents.find("\"" + rich_menu_id + "\"") != std::string_view::npos;
}

}  // namespace

void CreatedMenus::report(const base::Status& done) const {
  if (!done) std::cerr << "the record of created rich menus: " << done.error() << std::endl;
}

std::optional<shell::Notice> CreatedMenus::start(const shell::AppHandle& app) {
  const std::scoped_lock lock(mutex_);
  auto state = app.path->state_dir();
  if (!state) {
    report(base::error("cannot find the state folder: " + state.error()));
    return std::nullopt;
  }
  auto journal = MenuJournal::open(*state / state_folder_name);
  if (!journal) {
    report(std::move(journal).take_error());
    return std::nullopt;
  }
  journal_.emplace(std::move(*journal));
  // Kept so that the notices and panels can name the journal file to the operator.
  journal_path_ = journal_->path().string();
  auto recovery = journal_->recover_ended_processes(
      [&](const std::vector<PendingMenu>& menus) { return write_recovered_file(app, menus); });
  if (!recovery) {
    report(std::move(recovery).take_error());
    return std::nullopt;
  }
  if (recovery->menus.empty()) return std::nullopt;
  RecoveryOutcome outcome{{}, recovery->file, journal_path_};
  for (const auto& menu : recovery->menus) outcome.rich_menu_ids.push_back(menu.rich_menu_id);
  auto notice = recovery_notice(outcome);
  std::cerr << notice.text << std::endl;
  return notice;
}

int CreatedMenus::page() const {
  const std::scoped_lock lock(mutex_);
  return page_;
}

void CreatedMenus::created(int page, const std::string& name, const std::string& rich_menu_id) {
  const std::scoped_lock lock(mutex_);
  // Without a journal the process field is empty, but the menu still enters pending_, so page_lost
  // can recover it within this process.
  PendingMenu menu{journal_ ? journal_->process() : "", page, name, rich_menu_id, utc_now_iso(), false};
  report(journal_ ? journal_->created(menu) : base::error("no journal is open: the menu " + rich_menu_id + " is not entered"));
  pending_.push_back(std::move(menu));
}

void CreatedMenus::uploaded(const std::string& rich_menu_id) {
  const std::scoped_lock lock(mutex_);
  // IDs not in pending_, such as those already saved, deleted or recovered, are ignored and get no
  // journal entry.
  auto menu = std::ranges::find(pending_, rich_menu_id, &PendingMenu::rich_menu_id);
  if (menu == pending_.end()) return;
  menu->uploaded = true;
  if (journal_) report(journal_->noted("uploaded", journal_->process(), rich_menu_id));
}

void CreatedMenus::settle(std::string_view event, const std::string& rich_menu_id, const std::string& file) {
  // Takes no lock of its own, because every caller already holds mutex_. Only a removed ID is
  // journaled, so a repeated delete or save is noted once.
  const auto removed = std::erase_if(pending_, [&](const PendingMenu& menu) { return menu.rich_menu_id == rich_menu_id; });
  if (removed && journal_) report(journal_->noted(event, journal_->process(), rich_menu_id, file));
}

void CreatedMenus::deleted(const std::string& rich_menu_id) {
  const std::scoped_lock lock(mutex_);
  settle("deleted", rich_menu_id);
}

void CreatedMenus::written(std::string_view contents, const std::string& path) {
  const std::scoped_lock lock(mutex_);
  std::vector<std::string> held;
  // IDs are gathered first because settle erases from pending_, which would invalidate this loop's
  // iterators.
  for (const auto& menu : pending_)
    if (holds_id(contents, menu.rich_menu_id)) held.push_back(menu.rich_menu_id);
  for (const auto& id : held) settle("saved", id, path);
}

void CreatedMenus::closing_with_consent() {
  const std::scoped_lock lock(mutex_);
  // Only the current page's menus settle. Menus from earlier pages stay pending.
  std::erase_if(pending_, [&](const PendingMenu& menu) { return menu.page == page_; });
  if (journal_) report(journal_->closed(page_));
}

shell::PageLostPanel CreatedMenus::page_lost(const shell::AppHandle& app) {
  const std::scoped_lock lock(mutex_);
  // Calls from here on come from a fresh page, which knows nothing of the earlier pages' menus.
  ++page_;
  std::vector<PendingMenu> lost;
  for (const auto& menu : pending_)
    if (menu.page < page_) lost.push_back(menu);
  RecoveryOutcome outcome{{}, std::string(), journal_path_};
  if (!lost.empty()) {
    outcome.file = write_recovered_file(app, lost);
    for (const auto& menu : lost) {
      outcome.rich_menu_ids.push_back(menu.rich_menu_id);
      // Only a written file settles them. If the write failed they stay pending and in the journal
      // for the next start to recover.
      if (outcome.file) settle("recovered", menu.rich_menu_id, *outcome.file);
    }
  }
  auto panel = page_lost_panel(outcome);
  std::cerr << panel.text << std::endl;
  return panel;
}

}  // namespace tool
