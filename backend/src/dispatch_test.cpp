/*
 * Tests tool::dispatch_command against a table of command names and payloads, with LINE requests
 * going to a loopback TLS server that answers each one with status 200 and one fixed JSON body.
 * For each case the test checks three things: whether the call was handled or left for the shell,
 * the answer it got, and the requests the server recorded. The cases cover exact name matching,
 * argument reading and the order in which bad arguments are reported. A second fixture checks that
 * rejected file commands leave the disk alone and that write_output_file answers its path. The
 * last test reads the created-menus journal to see which events each command enters after a
 * create.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>

#include "created_menus.h"
#include "shell/testing/test_responder.h"
#include "tool/dispatch.h"
#include "tool/testing/line_api.h"
#include "tool/testing/save_dialog_double.h"
#include "tool/testing/test_home.h"

namespace {

using shell::testing::rejected;
using shell::testing::resolved;

// What a call came to: left to the shell (not handled), or its answer and
// the requests that reached the LINE server meanwhile ("METHOD target body").
struct Expected {
  // False means dispatch_command returned false and the call must stay unanswered; the answer
  // field is then not compared.
  bool handled;
  shell::testing::Answer answer;
  // One entry per received request, in arrival order: method, target, and the body after a space
  // when the body is non-empty.
  std::vector<std::string> sent;
};
// Also expects no requests, so an unhandled name must not reach the server.
const Expected not_handled{false, {}, {}};
// The sent list defaults to empty, so a handled case that reaches the server must list every
// request.
Expected answer(shell::testing::Answer a, std::vector<std::string> sent = {}) {
  return {true, std::move(a), std::move(sent)};
}

struct DispatchCase {
  const char* label;
  std::string name;
  // Holds either JSON text or a byte vector; the byte cases expect a rejection naming the first
  // key the command reads.
  shell::CommandCall::Payload payload;
  Expected expected;
};

// Named in test listings by the case's label, not its bytes.
void PrintTo(const DispatchCase& c, std::ostream* out) { *out << c.label; }

// For example, missing("create_rich_menu", "body") gives "invalid args `body` for command
// `create_rich_menu`: command create_rich_menu missing required key body".
std::string missing(const char* command, const char* key) {
  return std::string("invalid args `") + key + "` for command `" + command + "`: command " + command +
         " missing required key " + key;
}

// Left open with a trailing comma, so each upload case appends its own members and the closing
// brace.
const std::string upload_head = R"({"token":"t","richMenuId":"richmenu-1",)";

// The first rows differ from a real command only by letter case, a trailing blank, a prefix, one
// extra or one changed character; none may be handled, which pins matching to the whole exact
// name. The argument rows show that only camelCase keys count, that members the command does not
// read are ignored, and that the first bad argument in reading order is the one reported.
const DispatchCase cases[] = {
    {"DifferentCase", "Create_rich_menu", "{}", not_handled},
    {"TrailingBlank", "write_output_file ", "{}", not_handled},
    {"Length18", "upload_rich_menu_i", "{}", not_handled},
    {"Length19", "upload_rich_menu_im", "{}", not_handled},
    {"Length20", "upload_rich_menu_ima", "{}", not_handled},
    {"Length21", "upload_rich_menu_imag", "{}", not_handled},
    {"Length14", "list_rich_menu", "{}", not_handled},
    {"Empty", "", "{}", not_handled},
    {"Length24", "check_line_connectivity_", "{}", not_handled},
    {"SameLengthOtherName", "write_output_fila", "{}", not_handled},
    {"PluginName", "plugin:dialog|save", "{}", not_handled},
    {"OutputFileWithoutArguments", "write_output_file", "{}",
     answer(rejected(missing("write_output_file", "filename")))},
    {"OutputFileWithoutContents", "write_output_file", R"({"filename":"a.json"})",
     answer(rejected(missing("write_output_file", "contents")))},
    {"TextFileWithNumericPath", "write_text_file", R"({"path":5,"contents":"x"})",
     answer(rejected("invalid args `path` for command `write_text_file`: invalid type: integer `5`, expected a string"))},
    {"TextFileExtraMembersIgnored", "write_text_file", R"({"path":"out.txt","contents":"x","path_":1,"extra":[1,2]})",
     answer(resolved("null"))},
    {"SaveDialogRawPayload", "save_output_file_dialog", std::vector<std::uint8_t>{123, 125},
     answer(rejected("invalid args `filename` for command `save_output_file_dialog`: command save_output_file_dialog "
                     "expected a value for key filename but the IPC call used a bytes payload"))},
    {"UploadByte256", "upload_rich_menu_image",
     upload_head + R"("imageBytes":[0,256],"contentType":"image/png"})",
     answer(rejected("invalid args `imageBytes` for command `upload_rich_menu_image`: invalid value: integer `256`, "
                     "expected u8"))},
    {"UploadByteMinus1", "upload_rich_menu_image",
     upload_head + R"("imageBytes":[-1],"contentType":"image/png"})",
     answer(rejected("invalid args `imageBytes` for command `upload_rich_menu_image`: invalid value: integer `-1`, "
                     "expected u8"))},
    {"UploadOnlySnakeCaseBytes", "upload_rich_menu_image",
     upload_head + R"("image_bytes":[1,2],"contentType":"image/png"})",
     answer(rejected(missing("upload_rich_menu_image", "imageBytes")))},
    {"UploadFirstBadArgumentWins", "upload_rich_menu_image", R"({"token":7,"imageBytes":[256]})",
     answer(rejected("invalid args `token` for command `upload_rich_menu_image`: invalid type: integer `7`, "
                     "expected a string"))},
    {"UploadWithSnakeCaseCopies", "upload_rich_menu_image",
     upload_head + R"("imageBytes":[65,66],"contentType":"image/png","rich_menu_id":5,"image_bytes":"x",)"
                   R"("content_type":null})",
     answer(resolved("null"), {"POST /v2/bot/richmenu/richmenu-1/content AB"})},
    {"CreateWithNullBody", "create_rich_menu", R"({"token":"t","body":null})",
     answer(resolved(R"("richmenu-new")"), {"POST /v2/bot/richmenu null"})},
    {"CreateWithoutBody", "create_rich_menu", R"({"token":"t"})", answer(rejected(missing("create_rich_menu", "body")))},
    {"ListWithNullToken", "list_rich_menus", R"({"token":null})",
     answer(rejected("invalid args `token` for command `list_rich_menus`: invalid type: null, expected a string"))},
    {"ListRawPayload", "list_rich_menus", std::vector<std::uint8_t>{},
     answer(rejected("invalid args `token` for command `list_rich_menus`: command list_rich_menus expected a value "
                     "for key token but the IPC call used a bytes payload"))},
    {"List", "list_rich_menus", R"({"token":"t"})",
     answer(resolved(R"({"richMenuId":"richmenu-new","richmenus":[]})"), {"GET /v2/bot/richmenu/list"})},
    {"DeleteWithoutId", "delete_rich_menu", R"({"token":"t","rich_menu_id":"x"})",
     answer(rejected(missing("delete_rich_menu", "richMenuId")))},
    {"Delete", "delete_rich_menu", R"({"token":"t","richMenuId":"richmenu-1"})",
     answer(resolved("null"), {"DELETE /v2/bot/richmenu/richmenu-1"})},
    {"ProbeIgnoresArguments", "check_line_connectivity", std::vector<std::uint8_t>{1},
     answer(resolved(R"("api.line.me=200, api-data.line.me=200")"),
            {"GET /v2/bot/richmenu/list", "GET /v2/bot/richmenu/test/content"})},
};

// A real LINE server on the loopback address that accepts everything.
class Dispatch : public tool::testing::TestHome, public ::testing::WithParamInterface<DispatchCase> {
 protected:
  // Because every answer is the same, create resolves to the richMenuId in this body and list
  // resolves to the whole body, as the expected answers show.
  tls_test::TlsServer server{[](const tls_test::ReceivedRequest&) {
    return tls_test::answer(200, R"({"richMenuId":"richmenu-new","richmenus":[]})");
  }};
  // Each test gets a fresh CreatedMenus; the LineApi talks only to this server.
  const tool::CommandServices services{std::make_shared<tool::LineApi>(tool::line_api_for(server)),
                                       std::make_shared<tool::CreatedMenus>()};

  // Formats the recorded requests in the same shape as Expected::sent so that the two lists can be
  // compared directly.
  std::vector<std::string> sent() const {
    std::vector<std::string> lines;
    for (const auto& request : server.requests()) {
      // For example, the Delete case has an empty body and gives "DELETE
      // /v2/bot/richmenu/richmenu-1" with no trailing space.
      lines.push_back(request.method + " " + request.target + (request.body.empty() ? "" : " " + request.body));
    }
    return lines;
  }
};

TEST_P(Dispatch, MatchesExactlyAndReadsArgumentsInOrder) {
  const auto& c = GetParam();
  // The dialog slot is null; the only dialog case here is rejected for its arguments before any
  // dialog is needed.
  auto call = shell::testing::make_call(c.name, c.payload, {path_service(), nullptr});
  // Returns false only for names the dispatcher does not know; it answers every known name itself,
  // even when the answer is a rejection.
  const bool handled = tool::dispatch_command(call.call, services);
  ASSERT_EQ(handled, c.expected.handled);
  if (!handled) {
    EXPECT_FALSE(call.call.answered()) << "left for the shell to answer";
  } else {
    // Compares the resolved or rejected text exactly, including error wording.
    EXPECT_EQ(call.wait(), c.expected.answer);
  }
  // Checked in every case, so a rejected call must fail before it sends anything.
  EXPECT_EQ(sent(), c.expected.sent);
}

// Test names come from the labels, which is why every label is a plain identifier.
INSTANTIATE_TEST_SUITE_P(Commands, Dispatch, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.label); });

// Argument errors change nothing on disk; the extra-members case wrote its file.
class DispatchEffects : public tool::testing::TestHome {
 protected:
  const tool::CommandServices services{tool::line_api_default(), std::make_shared<tool::CreatedMenus>()};
};

TEST_F(DispatchEffects, RejectedFileCommandsWriteNothing) {
  // The first payload fails on the path's type, the second on the contents' type; both are handled
  // and rejected.
  for (const char* payload : {R"({"path":5,"contents":"x"})", R"({"path":"a.txt","contents":5})"}) {
    auto call = shell::testing::make_call("write_text_file", payload);
    ASSERT_TRUE(tool::dispatch_command(call.call, services));
    EXPECT_FALSE(call.wait().resolved);
  }
  // Missing contents must be reported before the output folder is made.
  auto call = shell::testing::make_call("write_output_file", R"({"filename":"a.json"})",
                                        {path_service(), nullptr});
  ASSERT_TRUE(tool::dispatch_command(call.call, services));
  EXPECT_FALSE(call.wait().resolved);
  // Together with the next check, this shows that neither a file in the working folder nor a
  // Documents folder was created.
  EXPECT_TRUE(is_empty_folder(work_dir()));
  EXPECT_FALSE(std::filesystem::exists(documents()));
}

TEST_F(DispatchEffects, OutputFileAnswersItsPath) {
  auto call = shell::testing::make_call("write_output_file", R"({"filename":"a.json","contents":"[1]"})",
                                        {path_service(), nullptr});
  ASSERT_TRUE(tool::dispatch_command(call.call, services));
  // The answer is the path encoded as a JSON string, not the raw path text.
  EXPECT_EQ(call.wait(), resolved(json::write(json::Value((output_folder() / "a.json").string()))));
  EXPECT_EQ(read_file(output_folder() / "a.json"), "[1]");
}

// What the commands enter in the record of created menus, read back from the
// journal: a create, and what a later call does to the menu it made.
TEST_F(Dispatch, CommandsEnterWhatBecomesOfTheMenusTheyCreate) {
  struct Case {
    const char* label;
    std::string name;
    std::string args;
    shell::SaveDialogAnswer dialog;
    std::vector<std::string> events;
  };
  // A JSON string whose text lists the id the server gives every create, so output files holding
  // it add a "saved" event while "[]" does not.
  const std::string ids = R"("[{\"richMenuId\":\"richmenu-new\"}]")";
  const Case cases[] = {
      {"an output file that holds it", "write_output_file", R"({"filename":"a.json","contents":)" + ids + "}", {},
       {"created", "saved"}},
      {"an output file that does not", "write_output_file", R"({"filename":"a.json","contents":"[]"})", {}, {"created"}},
      {"a file saved through the dialog", "save_output_file_dialog", R"({"filename":"a.json","contents":)" + ids + "}",
       home_ / "chosen.json", {"created", "saved"}},
      {"a cancelled dialog", "save_output_file_dialog", R"({"filename":"a.json","contents":)" + ids + "}",
       shell::DialogCancelled{}, {"created"}},
      {"its image uploaded", "upload_rich_menu_image",
       R"({"token":"t","richMenuId":"richmenu-new","imageBytes":[1],"contentType":"image/png"})", {},
       {"created", "uploaded"}},
      {"deleted", "delete_rich_menu", R"({"token":"t","richMenuId":"richmenu-new"})", {}, {"created", "deleted"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts without the .local folder of the previous one; the two-entry expected lists
    // rely on a journal that holds only this case's calls.
    std::filesystem::remove_all(home_ / ".local");
    const shell::AppHandle app{path_service(), std::make_shared<tool::testing::SaveDialogDouble>(c.dialog)};
    // Keeps the server-backed LineApi but gives each case its own CreatedMenus, started with this
    // case's app before either call.
    const tool::CommandServices own{services.line_api, std::make_shared<tool::CreatedMenus>()};
    own.created_menus->start(app);
    // Every case first creates a menu, which the server names richmenu-new, and then runs its own
    // command on that menu.
    for (const auto& [name, args] : {std::pair<std::string, std::string>{"create_rich_menu", R"({"token":"t","body":{}})"},
                                     {c.name, c.args}}) {
      auto call = shell::testing::make_call(name, args, app);
      ASSERT_TRUE(tool::dispatch_command(call.call, own));
      // Every call must resolve, the cancelled dialog included, since a cancel answers without an
      // error.
      EXPECT_TRUE(call.wait().resolved) << name;
    }
    std::vector<std::string> events;
    std::istringstream journal(read_file(state_folder() / "created-menus.jsonl"));
    // Each journal line is one JSON object; its "event" members are collected in file order, e.g.
    // {"created", "deleted"} for the delete case.
    for (std::string line; std::getline(journal, line);) events.push_back((*json::parse(line))["event"]);
    EXPECT_EQ(events, c.events);
  }
}

}  // namespace
