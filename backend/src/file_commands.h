#pragma once
// The three commands that write the page's files.

#include <optional>
#include <string>

#include "base/result.h"
#include "shell/command_call.h"

namespace tool {

// The folder inside the Documents folder that receives the output files.
inline constexpr std::string_view output_folder_name = "MirelvaLineTool";

// Writes `contents` into the output folder (made on every call) under
// `filename`, which must be one plain file name; answers the file's full path.
base::Result<std::string> write_output_file(const shell::AppHandle& app, const std::string& filename,
                                            const std::string& contents);

// Asks for the path in the native save dialog and writes `contents` there;
// answers the path, or nothing when the operator cancels.
base::Result<std::optional<std::string>> save_output_file_dialog(const shell::AppHandle& app,
                                                                 const std::string& filename,
                                                                 const std::string& contents);

// Writes `contents` at `path` (relative to the working folder); makes no folder.
base::Status write_text_file(const std::string& path, const std::string& contents);

}  // namespace tool
