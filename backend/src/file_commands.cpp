#include "file_commands.h"

#include "file_system.h"
#include "file_url.h"
#include "platform/files.h"

namespace tool {

namespace fs = std::filesystem;

namespace {

// One name inside the output folder: no folder part, no drive or stream
// (colon), not "." or "..", and no U+0000, at which the system would cut it.
bool is_plain_file_name(const std::string& name) {
  constexpr std::string_view refused_characters("/\\:\0", 4);
  return !name.empty() && name != "." && name != ".." && name.find_first_of(refused_characters) == std::string::npos;
}

// The save dialog opens where the output files are, or in the Documents
// folder while there is no output folder; when neither is there, the system
// chooses. Nothing is made for it.
fs::path save_dialog_folder(const shell::AppHandle& app) {
  auto documents = app.path->documents_dir();
  if (!documents) return {};
  std::error_code error;
  for (fs::path folder : {*documents / output_folder_name, *documents})
    if (fs::is_directory(folder, error)) return folder;
  return {};
}

}  // namespace

base::Result<std::string> write_output_file(const shell::AppHandle& app, const std::string& filename,
                                            const std::string& contents) {
  if (!is_plain_file_name(filename)) {
    return base::error("ファイル名が正しくありません（フォルダ・ドライブ・「:」を含まない1つのファイル名を指定してください）: " +
                       filename);
  }
  auto documents = app.path->documents_dir();
  if (!documents) return base::error("ドキュメントフォルダを取得できませんでした: " + documents.error());
  const fs::path folder = *documents / output_folder_name;
  if (auto made = create_folders(folder); !made) return std::move(made).take_error();
  const fs::path file = folder / filename;
  if (auto written = write_file(file, contents); !written) return std::move(written).take_error();
  return platform::path_to_text(file);
}

base::Result<std::optional<std::string>> save_output_file_dialog(const shell::AppHandle& app,
                                                                 const std::string& filename,
                                                                 const std::string& contents) {
  // The dialog would show the default name cut at U+0000.
  if (auto checked = refuse_nul_in_name(filename); !checked) return std::move(checked).take_error();
  const shell::SaveDialogOptions options{
      .title = "名前を付けて保存",
      .default_file_name = filename,
      .filters = {{.name = "JSON", .extensions = {"json"}}},
      .starting_folder = save_dialog_folder(app),
  };
  const shell::SaveDialogAnswer answer = app.dialog->save_file(options);
  if (std::holds_alternative<shell::DialogCancelled>(answer)) return std::optional<std::string>();
  fs::path path;
  if (const auto* chosen = std::get_if<fs::path>(&answer)) {
    path = *chosen;
  } else {
    auto converted = file_url_to_path(std::get<shell::DialogFileUrl>(answer).url);
    if (!converted) return base::error("保存先を取得できませんでした: " + converted.error());
    path = std::move(converted).value();
  }
  if (auto written = write_file(path, contents); !written) return std::move(written).take_error();
  return std::optional<std::string>(platform::path_to_text(path));
}

base::Status write_text_file(const std::string& path, const std::string& contents) {
  return write_file(path, contents);
}

}  // namespace tool
