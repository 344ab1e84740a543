/*
 * Writes pending menus as JSON ID records into a new file of the output folder, and builds the
 * texts that tell the operator where recovered IDs went. write_recovered_file maps each menu to a
 * record, picks a name no earlier recovered file has, and writes through write_output_file.
 * recovery_notice and page_lost_panel both end with where_they_are, which names the file or, when
 * writing failed, lists the IDs with the journal that still holds them.
 */
#include "menu_recovery.h"

#include <system_error>

#include "file_commands.h"
#include "json/json.h"
#include "utc_time.h"

namespace tool {

namespace fs = std::filesystem;

namespace {

// The number that the registration's names end in ("mirelva-<timestamp>-<n>"), or null.
json::Value number_in(const std::string& name) {
  const std::size_t dash = name.rfind('-');
  // Only a name with the prefix whose last dash is followed by exactly one digit from 1 to 6
  // counts: "...-3" gives 3, "...-12" gives null because two characters follow the dash.
  if (!name.starts_with("mirelva-") || dash + 2 != name.size() || name[dash + 1] < '1' || name[dash + 1] > '6')
    return nullptr;
  // The digit's character minus '0' is its value as an integer.
  return name[dash + 1] - '0';
}

// An uploaded menu is recorded as "ready", any other as "created".
json::Value id_record(const PendingMenu& menu) {
  return {{"number", number_in(menu.name)},
          {"name", menu.name},
          {"richMenuId", menu.rich_menu_id},
          // What the page chose for the menu never reached the backend.
          {"imageName", ""},
          {"template", ""},
          {"uploadStatus", menu.uploaded ? "ready" : "created"},
          {"createdAt", menu.created_at}};
}

// A name that no earlier recovered file has: two recoveries in one second keep both.
std::string unused_name(const shell::AppHandle& app) {
  const std::string stem = "richmenu-ids-RECOVERED-" + utc_now_timestamp();
  const auto documents = app.path->documents_dir();
  // Tries the stem with ".json", then "-2.json", "-3.json" and on, taking the first that does not
  // exist; with no Documents folder, or when existence cannot be checked, the first name tried is
  // taken.
  for (int n = 1;; ++n) {
    std::string name = stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".json";
    std::error_code error;
    if (!documents || !fs::exists(*documents / output_folder_name / name, error)) return name;
  }
}

std::string where_they_are(const RecoveryOutcome& outcome) {
  const std::string count = std::to_string(outcome.rich_menu_ids.size());
  if (outcome.file)
    return "これらのリッチメニューはLINE上に作成されています。" + count + "件のIDを次のファイルに保存しました:\n" + *outcome.file;
  // Writing failed: the IDs are listed one per line, so the operator can still copy them.
  std::string ids;
  for (const auto& id : outcome.rich_menu_ids) ids += "\n" + id;
  std::string text = "これらのリッチメニューはLINE上に作成されています。出力フォルダ（ドキュメント/MirelvaLineTool）に保存できませんでした: " +
                     outcome.file.error() + "\nID（" + count + "件）:" + ids;
  // The journal is named only when it could be opened.
  if (!outcome.journal_path.empty())
    text += "\nIDは次の記録に残っており、次回の起動時にもう一度保存します:\n" + outcome.journal_path;
  return text;
}

}  // namespace

base::Result<std::string> write_recovered_file(const shell::AppHandle& app, const std::vector<PendingMenu>& menus) {
  json::Value records = json::Value::array();
  for (const auto& menu : menus) records.push_back(id_record(menu));
  return write_output_file(app, unused_name(app), json::write(records));
}

shell::Notice recovery_notice(const RecoveryOutcome& outcome) {
  return {"リッチメニューIDの復旧",
          "前回ツールが正常に終了しなかったため、どのファイルにも保存されていないリッチメニューIDが" +
              std::to_string(outcome.rich_menu_ids.size()) + "件ありました。" + where_they_are(outcome)};
}

shell::PageLostPanel page_lost_panel(const RecoveryOutcome& outcome) {
  std::string text = "ページの表示処理が停止したため、ページを表示できなくなりました。";
  if (!outcome.rich_menu_ids.empty())
    text += "\nこのページで作成され、どのファイルにも保存されていなかったリッチメニューIDがありました。" + where_they_are(outcome);
  // Added whether or not any IDs were recovered.
  text += "\nページを開き直すと、入力した内容は最初からになります。";
  return {std::move(text), "ページを開き直す", "閉じる"};
}

}  // namespace tool
