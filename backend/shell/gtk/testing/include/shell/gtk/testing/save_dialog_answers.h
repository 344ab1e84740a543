#pragma once
// For the window tests' launcher only: answers the save dialogs that the page's
// commands open, as a user would.

#include <chrono>
#include <filesystem>
#include <optional>

namespace shell::gtk::testing {

// Each save dialog is answered `delay` after it is shown: with `choice` when
// given, else cancelled. Call before the event loop runs.
void answer_save_dialogs(std::chrono::milliseconds delay, std::optional<std::filesystem::path> choice);

}  // namespace shell::gtk::testing
