import {
  MAX_IMAGE_BYTES,
  RICH_MENU_SIZE,
  actionTypes,
  createDefaultConfig,
  createRichMenuBody,
  inferMimeFromName,
  resolveActionsForMenu,
  templates,
  validateConfig,
} from "./core.js";

const BOX_LETTERS = ["A", "B", "C", "D", "E", "F"];
const STATUS_INDEXES = [0, 1, 2, 3, 4, 5];

// The operator's choices in the editor; lives as long as the page.
const state = {
  files: STATUS_INDEXES.map(() => null),
  fileMeta: STATUS_INDEXES.map(() => null),
  actions: createDefaultConfig().actions,
  actionOverrides: createDefaultConfig().actionOverrides,
  previewUrls: STATUS_INDEXES.map(() => ""),
};

// ---------------------------------------------------------------------------
// Page output: element lookup, the two logs and the two help dialogs. Every
// text goes in as plain text.
// ---------------------------------------------------------------------------

const $ = (selector) => document.querySelector(selector);

const templateSelect = $("#templateSelect");
const templatePreview = $("#templatePreview");
const previewImageSelect = $("#previewImageSelect");
const actionScopeSelect = $("#actionScopeSelect");
const tokenInput = $("#tokenInput");
const chatBarTextInput = $("#chatBarTextInput");
const imageList = $("#imageList");
const actionList = $("#actionList");
const logOutput = $("#logOutput");
const envCheckOutput = $("#envCheckOutput");
const envCheckDetails = $("#envCheckDetails");
const envCheckClearStatus = $("#envCheckClearStatus");
const validateButton = $("#validateButton");
const downloadIdsButton = $("#downloadIdsButton");
const downloadBodiesButton = $("#downloadBodiesButton");
const registerButton = $("#registerButton");
const menuList = $("#menuList");
const deleteConfirmDialog = $("#deleteConfirmDialog");
const deleteConfirmText = $("#deleteConfirmText");
const closeConfirmDialog = $("#closeConfirmDialog");
const closeConfirmText = $("#closeConfirmText");
const unsavedCloseDialog = $("#unsavedCloseDialog");
const unsavedCloseText = $("#unsavedCloseText");
const closeWaitDialog = $("#closeWaitDialog");
const closeWaitText = $("#closeWaitText");
const unsavedIdsDialog = $("#unsavedIdsDialog");
const unsavedIdsText = $("#unsavedIdsText");
const runtimeStatus = $("#runtimeStatus");
const actionStatus = $("#actionStatus");
const troubleHelpDialog = $("#troubleHelpDialog");
const troubleHelpButton = $("#troubleHelpButton");
const overviewHelpDialog = $("#overviewHelpDialog");
const overviewHelpButton = $("#overviewHelpButton");

function appendLine(area, message) {
  area.textContent += `${message}\n`;
  // show the newest line even when the operator had scrolled up
  area.scrollTop = area.scrollHeight;
}

function log(message) {
  appendLine(logOutput, message);
}

function envLog(message) {
  appendLine(envCheckOutput, message);
}

function clearLog() {
  logOutput.textContent = "";
}

function clearEnvLog() {
  envCheckOutput.textContent = "";
  envCheckClearStatus.hidden = true;
}

function isOutsideRect(event, element) {
  const rect = element.getBoundingClientRect();
  return event.clientX < rect.left || event.clientX > rect.right
    || event.clientY < rect.top || event.clientY > rect.bottom;
}

function attachHelpDialogs() {
  const overviewScroll = overviewHelpDialog.querySelector(".overview-image-scroll");
  overviewHelpButton.addEventListener("click", () => {
    overviewHelpDialog.showModal();
    // the picture always opens at its first line
    overviewScroll.scrollTop = 0;
  });
  overviewHelpDialog.addEventListener("click", (event) => {
    // a click on the backdrop targets the dialog itself, outside its rectangle
    if (event.target === overviewHelpDialog && isOutsideRect(event, overviewHelpDialog)) {
      overviewHelpDialog.close();
    }
  });
  // the bodies help closes only through its button or Escape
  troubleHelpButton.addEventListener("click", () => troubleHelpDialog.showModal());
}

// Asks in one of the page's own modal dialogs, not the webview's confirm box,
// whose title and buttons the page cannot set. Gives the value of the button
// chosen: "" for Escape or any other way of closing, which counts as Cancel.
function askQuestion(dialog, textElement, question) {
  textElement.textContent = question;
  return answerOf(dialog);
}

// Opens a question whose text is already in place.
function answerOf(dialog) {
  dialog.returnValue = "";
  dialog.showModal();
  return new Promise((resolve) => {
    dialog.addEventListener("close", () => resolve(dialog.returnValue), { once: true });
  });
}

// ---------------------------------------------------------------------------
// The work store: the page's one record of its registration run, its full
// tests, the created IDs and whether a file holds them, the pre-check and the
// close. Handlers change it and call render(), which derives every button's
// state, the status line, the notice and the close's dialogs from it.
// ---------------------------------------------------------------------------

const store = {
  // a passed pre-check that nothing has made stale yet
  preCheckPassed: false,
  // the registration run under way, or null: { stopRequested, failureFileTried }
  run: null,
  fullTests: 0,
  ids: [],
  bodies: [],
  // the timestamp of the run whose records `ids` holds: it names that run's failure file
  idsTimestamp: "",
  // the rich-menu IDs of `ids` that no written file holds yet: while there are
  // any, a close asks first and a new run is refused
  unsavedIds: new Set(),
  // which exports a run has offered: set at a run's end, never at its start
  exportable: { ids: false, bodies: false },
  status: { text: actionStatus.textContent, tone: "" },
  // the notice of unsaved IDs is shown
  notice: false,
  // the close being decided, or null. `asking` is the question open ("run",
  // "fullTest", "unsaved" or null); `waiting`, that the page waits for the
  // run's call in flight; `cutShort`, that a further close has ended that wait.
  close: null,
};

const unsavedIdsNotice = (count) =>
  `作成したリッチメニューのIDが${count}件、まだどのファイルにも保存されていません。「③richMenuIdを書き出し」で保存先を選んで保存してください。`;
const unsavedCloseQuestion = (count) =>
  `保存されていないリッチメニューIDが${count}件あります。失敗ファイルに保存してからウィンドウを閉じますか？`;
const registrationQuestion = "リッチメニューを登録中です。中止してウィンドウを閉じますか？作成済みのIDは失敗ファイルに保存します。";
const runEndedQuestion = "リッチメニューの登録は終了しました。ウィンドウを閉じますか？";
const fullTestQuestion = "フル疎通テストの実行中です。中止してウィンドウを閉じますか？テスト用リッチメニューがLINE上に残る場合があります。";

// The run question says what OK does now: the run may end while it is open.
function runQuestion() {
  if (store.run) return registrationQuestion;
  return store.unsavedIds.size > 0 ? unsavedCloseQuestion(store.unsavedIds.size) : runEndedQuestion;
}

const closeQuestions = {
  run: runQuestion,
  fullTest: () => fullTestQuestion,
  unsaved: () => unsavedCloseQuestion(store.unsavedIds.size),
};

// Whoever waits for the store to reach a state: resolved by the render that shows it.
const storeWaiters = new Set();

function untilStore(reached) {
  if (reached()) return Promise.resolve();
  return new Promise((resolve) => storeWaiters.add({ reached, resolve }));
}

function setStatus(text, tone = "") {
  store.status = { text, tone };
  render();
}

function render() {
  const running = store.run !== null;
  // one run at a time: a pre-check passed during a run would enable the
  // register button again and clear the run's log
  validateButton.disabled = running;
  const ready = store.preCheckPassed && !running;
  registerButton.classList.toggle("register-ready", ready);
  registerButton.disabled = !ready;
  downloadIdsButton.disabled = !store.exportable.ids;
  downloadBodiesButton.disabled = !store.exportable.bodies;

  actionStatus.textContent = store.status.text;
  actionStatus.classList.toggle("ok", store.status.tone === "ok");
  actionStatus.classList.toggle("error", store.status.tone === "error");

  unsavedIdsText.textContent = unsavedIdsNotice(store.unsavedIds.size);
  const asking = store.close?.asking;
  if (asking === "unsaved") unsavedCloseText.textContent = closeQuestions.unsaved();
  else if (asking) closeConfirmText.textContent = closeQuestions[asking]();

  // the dialogs last: the page's other output stands even if one cannot open
  showDialog(closeWaitDialog, store.close?.waiting === true);
  // the notice waits while a question of the close is open or the close waits for a run
  showDialog(unsavedIdsDialog, store.notice && !asking && store.close?.waiting !== true);

  for (const waiter of storeWaiters) {
    if (waiter.reached()) {
      storeWaiters.delete(waiter);
      waiter.resolve();
    }
  }
}

function showDialog(dialog, shown) {
  if (shown && !dialog.open) {
    dialog.returnValue = "";
    dialog.showModal();
  } else if (!shown && dialog.open) {
    dialog.close();
  }
}

// ---------------------------------------------------------------------------
// Command bridge and JSON output
// ---------------------------------------------------------------------------

// Looked up once: a bridge that appears later is not used.
const commandBridge = findCommandBridge();

function findCommandBridge() {
  const shell = globalThis.__SHELL__;
  const owners = [shell?.core, shell, globalThis.__SHELL_INTERNALS__];
  const owner = owners.find((candidate) => typeof candidate?.invoke === "function");
  return owner ? owner.invoke.bind(owner) : undefined;
}

function showRuntimeLine() {
  runtimeStatus.textContent = commandBridge
    ? "Runtime: the shell's command bridge is available."
    : "Runtime: the shell's command bridge is NOT available. Reinstall the latest build.";
}

async function appCreateRichMenu(token, body) {
  const richMenuId = await commandBridge("create_rich_menu", { token, body });
  return { richMenuId };
}

async function appUploadRichMenuImage(token, richMenuId, file, contentType) {
  // the command takes the bytes as an array of numbers; the bridge sends so
  // large an array apart from the JSON text, as a string of one character per byte
  const imageBytes = Array.from(new Uint8Array(await file.arrayBuffer()));
  await commandBridge("upload_rich_menu_image", {
    token,
    richMenuId,
    rich_menu_id: richMenuId,
    imageBytes,
    image_bytes: imageBytes,
    contentType,
    content_type: contentType,
  });
}

async function appListRichMenus(token) {
  const answer = await commandBridge("list_rich_menus", { token });
  return answer?.richmenus || [];
}

async function appDeleteRichMenu(token, richMenuId) {
  await commandBridge("delete_rich_menu", { token, richMenuId, rich_menu_id: richMenuId });
}

const isPath = (value) => typeof value === "string" && value !== "";

async function writeJson(filename, data, announce = true, options = {}) {
  const contents = JSON.stringify(data, null, 2);
  if (!commandBridge) {
    downloadInBrowser(filename, contents);
    if (announce) setStatus(`Saved: ${filename}`, "ok");
    return filename;
  }
  const saveAs = options.saveAs === true;
  const command = saveAs ? "save_output_file_dialog" : "write_output_file";
  const path = await commandBridge(command, { filename, contents });
  if (!isPath(path)) {
    // only the save dialog can be cancelled: a write without a path has failed
    if (!saveAs) throw new Error(`${command} answered no path`);
    if (announce) setStatus("保存をキャンセルしました");
    return "";
  }
  if (announce) {
    log(`Saved: ${path}`);
    setStatus(`Saved: ${path}`, "ok");
  }
  return path;
}

function downloadJson(filename, data) {
  return writeJson(filename, data, true, { saveAs: true });
}

function downloadInBrowser(filename, contents) {
  const url = URL.createObjectURL(new Blob([contents], { type: "application/json" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = filename;
  link.click();
  URL.revokeObjectURL(url);
}

function formatError(error) {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  try {
    const json = JSON.stringify(error);
    if (json !== undefined) return json;
  } catch {
    // a value that refers to itself: fall back to its plain form
  }
  return String(error);
}

// ---------------------------------------------------------------------------
// Status image check
// ---------------------------------------------------------------------------

async function readImageSize(file) {
  const bitmap = await createImageBitmap(file);
  const size = { width: bitmap.width, height: bitmap.height };
  bitmap.close();
  return size;
}

// The cheap tests come first, so a file of the wrong type or size is never decoded.
async function validateImageFile(index, file) {
  const status = `ステータス${index + 1}`;
  if (!file) throw new Error(`${status}の画像を選択してください`);
  const mime = file.type || inferMimeFromName(file.name);
  if (mime !== "image/png" && mime !== "image/jpeg") {
    throw new Error(`${status}: JPGまたはPNGを選択してください`);
  }
  if (file.size > MAX_IMAGE_BYTES) {
    throw new Error(`${status}: ${file.size} bytesです。1MB以下にしてください`);
  }
  const size = await readImageSize(file);
  const { width, height } = RICH_MENU_SIZE;
  if (size.width !== width || size.height !== height) {
    throw new Error(`${status}: ${size.width}x${size.height}です。${width}x${height}にしてください`);
  }
  return { mime, width: size.width, height: size.height, bytes: file.size, name: file.name };
}

// ---------------------------------------------------------------------------
// Template and action editor
// ---------------------------------------------------------------------------

const EMPTY_ACTION = Object.freeze({ type: "none", label: "", value: "" });

function escapeHtml(value) {
  return String(value ?? "")
    .replaceAll("&", "&amp;")
    .replaceAll("<", "&lt;")
    .replaceAll(">", "&gt;")
    .replaceAll('"', "&quot;");
}

function selectedTemplate() {
  const key = templateSelect.value;
  return Object.hasOwn(templates, key) ? templates[key] : undefined;
}

function templateLetters() {
  const template = selectedTemplate();
  return template ? BOX_LETTERS.filter((letter) => Object.hasOwn(template.boxes, letter)) : [];
}

function previewIndex() {
  return Number(previewImageSelect.value) || 0;
}

// The status index being edited, or null for the common actions.
function scopeIndex() {
  const index = Number(actionScopeSelect.value);
  return actionScopeSelect.value !== "common" && STATUS_INDEXES.includes(index) ? index : null;
}

function actionsForMenu(index) {
  return resolveActionsForMenu(state.actions, state.actionOverrides[index]);
}

function isActionObject(value) {
  return value !== null && typeof value === "object";
}

function renderTemplateOptions() {
  templateSelect.replaceChildren(
    ...Object.entries(templates).map(([key, template]) => new Option(template.label, key)),
  );
}

function previewLabel(action) {
  const type = action.type || "none";
  if (type === "none") return actionTypes.none.label;
  if (action.label) return String(action.label);
  return Object.hasOwn(actionTypes, type) ? actionTypes[type].label : String(type);
}

function renderTemplatePreview() {
  const index = previewIndex();
  const actions = actionsForMenu(index);
  const url = state.previewUrls[index];
  const { width, height } = RICH_MENU_SIZE;
  Object.assign(templatePreview.style, {
    position: "relative",
    backgroundImage: url ? `url("${url}")` : "none",
    backgroundSize: "100% 100%",
    backgroundPosition: "center",
    backgroundRepeat: "no-repeat",
  });
  const template = selectedTemplate();
  templatePreview.replaceChildren(
    ...templateLetters().map((letter) => {
      const bounds = template.boxes[letter];
      const box = document.createElement("div");
      box.className = "preview-box";
      // unrounded, so the boxes meet exactly as on the menu image
      Object.assign(box.style, {
        position: "absolute",
        left: `${(bounds.x / width) * 100}%`,
        top: `${(bounds.y / height) * 100}%`,
        width: `${(bounds.width / width) * 100}%`,
        height: `${(bounds.height / height) * 100}%`,
      });
      box.textContent = `${letter}\n${previewLabel(actionsForBox(actions, letter))}`;
      return box;
    }),
  );
}

function actionsForBox(actions, letter) {
  return isActionObject(actions[letter]) ? actions[letter] : EMPTY_ACTION;
}

function renderImages() {
  imageList.innerHTML = STATUS_INDEXES.map(
    (i) => `<section class="image-card">
  <h3>ステータス${i + 1}</h3>
  <input type="file" accept="image/png,image/jpeg" data-image="${i}">
  <p class="status" data-status="${i}">未選択</p>
</section>`,
  ).join("");
}

function actionCardHtml(letter, index) {
  const inStatus = index !== null;
  const overrides = inStatus ? state.actionOverrides[index] : undefined;
  const overridden = inStatus && Object.hasOwn(overrides, letter);
  const shown = actionsForBox(overridden ? overrides : state.actions, letter);
  const stateClass = inStatus ? (overridden ? " is-overridden" : " is-inherited") : "";
  const disabled = inStatus && !overridden ? " disabled" : "";
  const options = Object.entries(actionTypes)
    .map(([key, type]) => {
      const selected = key === shown.type ? " selected" : "";
      return `<option value="${escapeHtml(key)}"${selected}>${escapeHtml(type.label)}</option>`;
    })
    .join("");
  const toggle = inStatus
    ? `<label class="override-toggle"><input type="checkbox" data-action-override="${letter}"${overridden ? " checked" : ""}>ステータス${index + 1}だけ変更する</label>`
    : "";
  return `<section class="action-card${stateClass}">
  <h3>${letter}</h3>
  ${toggle}
  <div class="action-fields">
    <select data-action-type="${letter}"${disabled}>${options}</select>
    <input type="text" data-action-label="${letter}" value="${escapeHtml(shown.label)}" placeholder="ラベル(20文字以内)"${disabled}>
    <input type="text" data-action-value="${letter}" value="${escapeHtml(shown.value)}" placeholder="URL / 電話番号 / テキスト"${disabled}>
  </div>
</section>`;
}

function renderActions() {
  const index = scopeIndex();
  actionList.innerHTML = templateLetters()
    .map((letter) => actionCardHtml(letter, index))
    .join("");
}

// Reads the cards of the scope being edited into the state. Texts are kept as typed.
function collectActions() {
  const index = scopeIndex();
  const collected = index === null ? { ...state.actions } : { ...state.actionOverrides[index] };
  const field = (attribute, letter) => actionList.querySelector(`[${attribute}="${letter}"]`);
  for (const letter of BOX_LETTERS) {
    const typeField = field("data-action-type", letter);
    if (index !== null && !(typeField && field("data-action-override", letter)?.checked)) {
      delete collected[letter];
      continue;
    }
    collected[letter] = {
      type: typeField?.value ?? "none",
      label: field("data-action-label", letter)?.value ?? "",
      value: field("data-action-value", letter)?.value ?? "",
    };
  }
  if (index === null) state.actions = collected;
  else state.actionOverrides[index] = collected;
  return collected;
}

async function onImageChange(event) {
  invalidatePreCheck();
  const input = event.target;
  if (!(input instanceof HTMLInputElement) || !input.hasAttribute("data-image")) return;
  const index = Number(input.dataset.image);
  const file = input.files?.[0] ?? null;
  state.files[index] = file;
  if (state.previewUrls[index]) URL.revokeObjectURL(state.previewUrls[index]);
  state.previewUrls[index] = file ? URL.createObjectURL(file) : "";
  const status = imageList.querySelector(`[data-status="${index}"]`);
  let meta;
  try {
    meta = await validateImageFile(index, file);
  } catch (error) {
    if (state.files[index] !== file) return;
    status.textContent = formatError(error);
    status.className = "status error";
    return;
  }
  // a file chosen while this one was decoding has its own check; this result is stale
  if (state.files[index] !== file) return;
  state.fileMeta[index] = meta;
  status.textContent = `OK: ${meta.width}x${meta.height}, ${meta.bytes} bytes`;
  status.className = "status ok";
  previewImageSelect.value = String(index);
  renderTemplatePreview();
}

// An edit makes a passed pre-check stale.
function invalidatePreCheck() {
  store.preCheckPassed = false;
  render();
}

function attachEditorHandlers() {
  templateSelect.addEventListener("change", () => {
    invalidatePreCheck();
    renderTemplatePreview();
    renderActions();
  });
  previewImageSelect.addEventListener("change", renderTemplatePreview);
  actionScopeSelect.addEventListener("change", () => {
    const index = scopeIndex();
    if (index !== null) previewImageSelect.value = String(index);
    renderActions();
    renderTemplatePreview();
  });
  imageList.addEventListener("change", onImageChange);
  // typing redraws only the preview, so the field being edited keeps its caret
  actionList.addEventListener("input", () => {
    invalidatePreCheck();
    collectActions();
    renderTemplatePreview();
  });
  actionList.addEventListener("change", (event) => {
    if (!event.target.hasAttribute?.("data-action-override")) return;
    collectActions();
    renderActions();
    renderTemplatePreview();
  });
  tokenInput.addEventListener("input", invalidatePreCheck);
  chatBarTextInput.addEventListener("input", invalidatePreCheck);
}

// ---------------------------------------------------------------------------
// Pre-check and registration
// ---------------------------------------------------------------------------

// Everything a run builds from, taken once; the run validates exactly these
// and uses them to the end, whatever the operator edits meanwhile.
function takeRunInputs() {
  return {
    token: tokenInput.value.trim(),
    templateKey: templateSelect.value,
    chatBarText: chatBarTextInput.value.trim() || "Menu",
    files: [...state.files],
    actions: STATUS_INDEXES.map(actionsForMenu),
  };
}

// Gives the ImageFileMeta of the six statuses; throws the first failure.
async function validateRunInputs(inputs, { requireToken }) {
  if (requireToken && !inputs.token) throw new Error("チャネルアクセストークンを入力してください");
  const metas = [];
  for (const i of STATUS_INDEXES) {
    const meta = await validateImageFile(i, inputs.files[i]);
    state.fileMeta[i] = meta;
    metas.push(meta);
    createRichMenuBody({
      templateKey: inputs.templateKey,
      actions: inputs.actions[i],
      name: `validation-${i + 1}`,
      chatBarText: inputs.chatBarText,
    });
  }
  return metas;
}

async function validateAll({ requireToken = true } = {}) {
  await validateRunInputs(takeRunInputs(), { requireToken });
  return true;
}

async function runPreCheck() {
  clearLog();
  store.preCheckPassed = false;
  render();
  try {
    collectActions();
    await validateAll({ requireToken: false });
    log("事前チェックOKです。6種類のステータス画像・共通設定・状態別設定を確認しました。");
    store.preCheckPassed = true;
    render();
  } catch (error) {
    log(formatError(error));
  }
}

function runTimestamp() {
  return new Date().toISOString().replace(/[-:.TZ]/g, "").slice(0, 14);
}

// Why a run stops before its next LINE call once a close has been confirmed.
const stoppedForCloseText = "ウィンドウを閉じるため、登録を中止しました。";
const stoppedStatus = "登録が途中で停止しました。現在使用中のIDは変更しないでください。";
const idsNotSavedStatus = "リッチメニューIDを保存できませんでした。「③richMenuIdを書き出し」で保存してください。";
const menusLeftNote = "注意: 作成済みIDはLINE上に残っています。失敗ファイルを確認してから手動削除してください。";
const menusLeftUnsavedNote =
  "注意: 作成済みIDはLINE上に残っています。「③richMenuIdを書き出し」でIDを保存してから手動削除してください。";
const latestFileName = "richmenu-ids-latest.json";
const failureFileName = (timestamp) => `richmenu-ids-FAILED-${timestamp}.json`;

// Never throws: the run reports its own end in the log, the status line and,
// for IDs that no file holds, the notice.
async function registerAll() {
  // a new run would replace the records of IDs that no file holds yet
  if (store.unsavedIds.size > 0) {
    const refusal = `保存されていないリッチメニューIDが${store.unsavedIds.size}件あります。「③richMenuIdを書き出し」で保存してから、もう一度登録してください。`;
    log(refusal);
    store.status = { text: refusal, tone: "error" };
    offerIdExport();
    return;
  }
  clearLog();
  // A confirmed close sets stopRequested and waits for store.run to be taken away.
  const run = { stopRequested: false, failureFileTried: false };
  try {
    store.run = run;
    store.preCheckPassed = false;
    setStatus("Registering rich menus...");
    if (!commandBridge) {
      throw new Error("The shell's command bridge is not available. Install the latest build again.");
    }
    const inputs = takeRunInputs();
    const metas = await validateRunInputs(inputs, { requireToken: true });
    const timestamp = runTimestamp();
    store.ids = [];
    store.bodies = [];
    store.idsTimestamp = timestamp;
    try {
      await createMenus(inputs, metas, timestamp, run);
    } catch (error) {
      await reportStoppedRun(run, error);
      return;
    }
    // Offered before the ID files are written: should those writes fail, the
    // six menus on LINE can still be exported through the save dialog.
    store.exportable = { ids: true, bodies: true };
    render();
    await writeIdFiles(timestamp);
  } catch (error) {
    log(formatError(error));
  } finally {
    store.run = null;
    // IDs that no file holds are shown where the operator is looking
    if (store.unsavedIds.size > 0) offerIdExport();
    render();
  }
}

// Writes the ID records as they stand now through `write`, which gives the
// path of the file that now holds them: only then do those IDs count as saved.
async function saveIds(write) {
  const records = [...store.ids];
  const path = await write(records);
  if (isPath(path)) {
    for (const record of records) store.unsavedIds.delete(record.richMenuId);
    render();
  }
  return path;
}

// The log names the file that failed and the folder it was to go into.
function logNotSaved(filename, error) {
  log(`${filename}を保存できませんでした（保存先: ドキュメント/MirelvaLineTool）: ${formatError(error)}`);
}

// The dated file holds the run's IDs; the latest one is a copy under a fixed
// name, so when only that one fails the IDs still count as saved.
async function writeIdFiles(timestamp) {
  const datedName = `richmenu-ids-${timestamp}.json`;
  let historyPath;
  try {
    historyPath = await saveIds((records) => writeJson(datedName, records, false));
  } catch (error) {
    logNotSaved(datedName, error);
    setStatus(idsNotSavedStatus, "error");
    return;
  }
  let latestPath;
  try {
    latestPath = await writeJson(latestFileName, store.ids, false);
  } catch (error) {
    log(`履歴保存: ${historyPath}`);
    logNotSaved(latestFileName, error);
    log(`${latestFileName}は今回のIDに更新されていません。今回のIDは上の履歴保存のファイルにあります。`);
    log("既存メニューは削除していません。新しいIDをミレルヴァへ反映し、実機確認後に削除してください。");
    setStatus("6種類の登録が完了し、世代別IDを保存しました。最新版のファイルは保存できませんでした。", "error");
    return;
  }
  setStatus("6種類の登録が完了し、世代別IDを保存しました。", "ok");
  log(`履歴保存: ${historyPath}`);
  log(`最新版: ${latestPath}`);
  log("既存メニューは削除していません。新しいIDをミレルヴァへ反映し、実機確認後に削除してください。");
}

function stopIfClosing(run) {
  if (run.stopRequested) throw new Error(stoppedForCloseText);
}

// Strictly one call at a time: create 1, upload 1, create 2, ... upload 6.
// Once a close is confirmed no further call starts; the one in flight is
// answered and recorded first.
async function createMenus(inputs, metas, timestamp, run) {
  for (const index of STATUS_INDEXES) {
    const number = index + 1;
    stopIfClosing(run);
    const name = `mirelva-${timestamp}-${number}`;
    const body = createRichMenuBody({
      templateKey: inputs.templateKey,
      actions: inputs.actions[index],
      name,
      chatBarText: inputs.chatBarText,
    });
    store.bodies.push({ number, body });
    log(`Creating ${name}...`);
    const created = await appCreateRichMenu(inputs.token, body);
    // recorded at once: a menu that exists on LINE is never missing from store.ids
    const record = {
      number,
      name,
      richMenuId: created.richMenuId,
      imageName: inputs.files[index].name,
      template: inputs.templateKey,
      uploadStatus: "created",
      createdAt: new Date().toISOString(),
    };
    store.ids.push(record);
    store.unsavedIds.add(record.richMenuId);
    render();
    log(`Created id: ${created.richMenuId}`);
    stopIfClosing(run);
    log(`Uploading image ${number}...`);
    await appUploadRichMenuImage(inputs.token, created.richMenuId, inputs.files[index], metas[index].mime);
    record.uploadStatus = "ready";
    log(`Created ${number}: ${created.richMenuId}`);
  }
}

// The records so far into the failure file of the run that made them: gives
// { path } once written, or the file's name and the error.
async function writeFailureFile() {
  const filename = failureFileName(store.idsTimestamp);
  try {
    return { path: await saveIds((records) => writeJson(filename, records, false)) };
  } catch (error) {
    return { filename, error };
  }
}

// The failure file is tried once per stopped run: a close that cut the wait
// for this run short has tried it already.
async function reportStoppedRun(run, error) {
  store.exportable = { ids: store.ids.length > 0, bodies: store.bodies.length > 0 };
  render();
  let failed = null;
  if (store.ids.length > 0 && !run.failureFileTried) {
    run.failureFileTried = true;
    const written = await writeFailureFile();
    if (written.path) log(`途中まで作成されたIDを保存しました: ${written.path}`);
    else failed = written;
  }
  if (store.unsavedIds.size === 0) {
    setStatus(stoppedStatus, "error");
    log(menusLeftNote);
    log(formatError(error));
    return;
  }
  // no failure file holds the IDs: the cause first, then what became of them
  setStatus(idsNotSavedStatus, "error");
  log(formatError(error));
  if (failed) logNotSaved(failed.filename, failed.error);
  log(menusLeftUnsavedNote);
}

async function exportList(filename, list) {
  try {
    return await downloadJson(filename, list);
  } catch (error) {
    log(formatError(error));
    return "";
  }
}

// A completed export counts as saved; a cancelled or failed one does not.
const exportIds = () => saveIds((records) => exportList("richmenu-ids.json", records));

// Shows that IDs stand in no file, with the ID export as its action.
function offerIdExport() {
  store.notice = true;
  store.exportable.ids = true;
  render();
}

function attachRegistrationHandlers() {
  validateButton.addEventListener("click", runPreCheck);
  registerButton.addEventListener("click", registerAll);
  downloadIdsButton.addEventListener("click", exportIds);
  downloadBodiesButton.addEventListener("click", () => exportList("richmenu-bodies.json", store.bodies));
  unsavedIdsDialog.addEventListener("close", () => {
    store.notice = false;
    render();
    if (unsavedIdsDialog.returnValue === "export") exportIds();
  });
}

// ---------------------------------------------------------------------------
// Settings file: the operator's choices saved through the save dialog and
// loaded back from a chosen file. Never the token, never image contents.
// ---------------------------------------------------------------------------

const configFileName = "richmenu-config.json";

function createConfig() {
  collectActions();
  return {
    template: templateSelect.value,
    chatBarText: chatBarTextInput.value.trim() || "Menu",
    images: state.files.map((file) => (file ? file.name : "")),
    actions: state.actions,
    actionOverrides: state.actionOverrides,
  };
}

const isPlainObject = (value) => typeof value === "object" && value !== null && !Array.isArray(value);

function applyConfig(config) {
  validateConfig(config);
  // every new value is made before the first change, so a bad file changes nothing
  const actions = isPlainObject(config.actions) ? { ...state.actions, ...config.actions } : state.actions;
  const actionOverrides = config.actionOverrides === undefined
    ? createDefaultConfig().actionOverrides
    : config.actionOverrides.map((overrides) => ({ ...overrides }));

  const before = {
    template: templateSelect.value,
    chatBarText: chatBarTextInput.value,
    actions: state.actions,
    actionOverrides: state.actionOverrides,
  };
  const show = ({ template, chatBarText, actions, actionOverrides }) => {
    templateSelect.value = template;
    if (chatBarText) {
      chatBarTextInput.value = chatBarText;
    }
    state.actions = actions;
    state.actionOverrides = actionOverrides;
    renderTemplatePreview();
    renderActions();
  };
  try {
    show({ template: config.template, chatBarText: config.chatBarText, actions, actionOverrides });
  } catch {
    // A hand-made file can hold a value that cannot be shown as text (an
    // object whose toString is no function): put the page back as it was.
    show(before);
    throw new Error("設定ファイルが不正です");
  }
  setStatus("設定ファイルを読み込みました。画像ファイルは再選択してください。", "ok");
}

async function readConfigFile(file) {
  // the decoder skips a leading byte-order mark
  const text = new TextDecoder("utf-8").decode(await file.arrayBuffer());
  return JSON.parse(text);
}

function attachSettingsHandlers() {
  $("#saveConfigButton").addEventListener("click", async () => {
    try {
      await downloadJson(configFileName, createConfig());
    } catch (error) {
      log(formatError(error));
    }
  });
  // the input is left as it is, so it keeps showing the chosen file
  $("#loadConfigInput").addEventListener("change", async (event) => {
    const file = event.target.files?.[0];
    if (!file) {
      return;
    }
    try {
      applyConfig(await readConfigFile(file));
    } catch (error) {
      setStatus(formatError(error), "error");
    }
  });
}

// ---------------------------------------------------------------------------
// Environment check and full test: fixed sequences of named steps that report
// only into the environment log. The first failed step ends the run.
// ---------------------------------------------------------------------------

const lineApiHost = "api.line.me";
const lineApiDataHost = "api-data.line.me";
const smokeTestLinkUrl = "https://example.com/";
const restartAdvice = "アプリを再起動してください。再発する場合はOSを更新し、アプリをインストールし直してください。";

const readToken = () => tokenInput.value.trim();

function logStepFailure(title, error, nextAction) {
  envLog(`NG: ${title}`);
  envLog(`エラー内容: ${formatError(error)}`);
  envLog(`次にやること: ${nextAction}`);
}

async function runEnvStep(title, nextAction, action) {
  try {
    return await action();
  } catch (error) {
    logStepFailure(title, error, nextAction);
    throw error;
  }
}

function logEnvironmentStopped(error) {
  envLog("処理を停止しました。上のNG項目と「次にやること」を確認してください。");
  // an error raised outside every step has no error line yet
  if (!envCheckOutput.textContent.includes("エラー内容:")) {
    envLog(`エラー内容: ${formatError(error)}`);
  }
}

function logMissingBridge() {
  logStepFailure(
    "アプリ本体の機能呼び出し",
    "アプリ本体のコマンドブリッジ __SHELL__.core.invoke が使えません。",
    "最新版のアプリをインストールし直し、古いショートカットから起動していないか確認してください。",
  );
}

function showCheckCleared() {
  envCheckClearStatus.hidden = false;
  envLog("チェック項目クリア");
}

async function createSmokeTestImageBlob() {
  const { width, height } = RICH_MENU_SIZE;
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d");
  // A canvas too large for the engine's memory gives no context at all.
  if (!context) {
    throw new Error("テスト画像の生成に失敗しました");
  }
  context.fillStyle = "#f7faf7";
  context.fillRect(0, 0, width, height);
  context.fillStyle = "#06c755";
  context.fillRect(0, 0, width, 180);
  context.fillStyle = "#203026";
  context.font = "bold 120px system-ui, sans-serif";
  context.fillText("Mirelva LINE Test", 160, 420);
  context.font = "72px system-ui, sans-serif";
  context.fillText("This rich menu is created and deleted automatically.", 160, 560);
  const blob = await new Promise((resolve) => canvas.toBlob(resolve, "image/png"));
  if (!blob) {
    throw new Error("テスト画像の生成に失敗しました");
  }
  if (blob.size > MAX_IMAGE_BYTES) {
    throw new Error(`テスト画像が1MBを超えました: ${blob.size} bytes`);
  }
  return blob;
}

function environmentCheckRecordText() {
  return JSON.stringify({ checkedAt: new Date().toISOString(), app: "Mirelva LINE Tool" }, null, 2);
}

async function runEnvironmentCheck() {
  envCheckDetails.open = true;
  clearEnvLog();
  envLog("環境チェックを開始します。");
  if (!commandBridge) {
    logMissingBridge();
    return;
  }
  envLog("OK: アプリ本体の機能呼び出しが使えます。");

  await runEnvStep(
    "保存先フォルダへの書き込み",
    "ドキュメントフォルダの書き込み権限と、同期・セキュリティソフトの保護設定を確認してください。",
    async () => {
      const writePath = await commandBridge("write_output_file", {
        filename: "environment-check.json",
        contents: environmentCheckRecordText(),
      });
      envLog(`OK: 保存先に書き込みできます: ${writePath}`);
    },
  );

  await runEnvStep("画像生成・画像サイズ確認", restartAdvice, async () => {
    const blob = await createSmokeTestImageBlob();
    const file = new File([blob], "environment-check.png", { type: "image/png" });
    const meta = await validateImageFile(0, file);
    envLog(`OK: 画像処理ができます: ${meta.width}x${meta.height}, ${meta.bytes} bytes`);
  });

  await runEnvStep(
    "LINE APIへの通信",
    `インターネット接続、社内ネットワーク制限、ファイアウォール、ウイルス対策ソフトで ${lineApiHost} / ${lineApiDataHost} がブロックされていないか確認してください。`,
    async () => {
      const connectivity = await commandBridge("check_line_connectivity");
      envLog(`OK: LINE APIへの通信経路があります: ${connectivity}`);
    },
  );

  const token = readToken();
  if (token) {
    await runEnvStep(
      "チャネルアクセストークン認証",
      "LINE DevelopersでMessaging APIチャネルの長期チャネルアクセストークンを再確認してください。別アカウントのトークン、期限切れ、コピー漏れがないか見直してください。",
      async () => {
        await appListRichMenus(token);
        envLog("OK: チャネルアクセストークンでLINE API認証できました。");
      },
    );
  } else {
    envLog("SKIP: チャネルアクセストークン未入力のため、認証チェックは省略しました。");
    envLog("次にやること: 契約先のLINE公式アカウントでMessaging APIを有効化し、チャネルアクセストークンを貼り付けて再チェックしてください。");
  }

  envLog("環境チェック完了です。");
  showCheckCleared();
}

function smokeTestBody(name) {
  const actions = {
    ...createDefaultConfig().actions,
    A: { type: "link", label: "テスト", value: smokeTestLinkUrl },
  };
  return createRichMenuBody({ templateKey: "abc_def", actions, name, chatBarText: "Test" });
}

async function runFullSmokeTest() {
  envCheckDetails.open = true;
  clearEnvLog();
  if (!commandBridge) {
    logMissingBridge();
    return;
  }
  const token = readToken();
  if (!token) {
    envLog("NG: フル疎通テストにはチャネルアクセストークンが必要です。");
    envLog("次にやること: LINE Developersで長期チャネルアクセストークンを発行し、1. LINE設定に貼り付けてください。");
    return;
  }
  envLog("フル疎通テストを開始します。テスト用リッチメニューを1件作成し、画像アップロード後に削除します。");

  let pendingMenuId = "";
  store.fullTests += 1;
  try {
    const name = `mirelva-env-test-${runTimestamp()}`;
    const body = smokeTestBody(name);

    await runEnvStep(
      "テスト用リッチメニュー作成",
      "チャネルアクセストークンが正しいか、Messaging APIが有効か、LINE Developersで対象チャネルを開いているか確認してください。",
      async () => {
        envLog(`Creating ${name}...`);
        const created = await appCreateRichMenu(token, body);
        pendingMenuId = created.richMenuId;
        envLog(`OK: リッチメニュー作成: ${pendingMenuId}`);
      },
    );

    const imageBlob = await runEnvStep("テスト画像生成", restartAdvice, createSmokeTestImageBlob);

    await runEnvStep(
      "テスト画像アップロード",
      `${lineApiDataHost}への通信がブロックされていないか確認してください。画像アップロードだけ失敗する場合はネットワーク制限やウイルス対策ソフトの通信監視が原因になりやすいです。`,
      async () => {
        envLog(`Uploading test image... ${imageBlob.size} bytes`);
        await appUploadRichMenuImage(token, pendingMenuId, imageBlob, "image/png");
        envLog("OK: 画像アップロード完了");
      },
    );

    await runEnvStep(
      "テスト用リッチメニュー削除",
      "LINE Developersまたはこのアプリの「古いリッチメニュー削除」から、表示されたrichMenuIdを手動削除してください。",
      async () => {
        envLog("Deleting test rich menu...");
        await appDeleteRichMenu(token, pendingMenuId);
      },
    );
    pendingMenuId = "";

    envLog("OK: テスト用リッチメニューを削除しました。");
    envLog("フル疎通テスト完了です。このPC・トークン・LINE APIで作成から削除まで通ります。");
    showCheckCleared();
  } finally {
    // a menu created by a run that failed later is deleted again, once
    if (pendingMenuId) {
      await deleteLeftoverTestMenu(token, pendingMenuId);
    }
    store.fullTests -= 1;
  }
}

async function deleteLeftoverTestMenu(token, richMenuId) {
  envLog("注意: テスト中にエラーが出たため、作成済みリッチメニューの削除を試みます。");
  try {
    await appDeleteRichMenu(token, richMenuId);
  } catch (error) {
    envLog(`削除に失敗しました。LINE Developersで手動削除してください: ${richMenuId}`);
    envLog(`エラー内容: ${formatError(error)}`);
    envLog("次にやること: このアプリの「古いリッチメニュー削除」またはLINE Developersから、上記richMenuIdを削除してください。");
  }
}

function attachEnvironmentHandlers() {
  $("#envCheckButton").addEventListener("click", () => runEnvironmentCheck().catch(logEnvironmentStopped));
  $("#fullSmokeTestButton").addEventListener("click", () => runFullSmokeTest().catch(logEnvironmentStopped));
}

// ---------------------------------------------------------------------------
// Rich-menu clean-up: list the channel's menus and delete the ticked ones, one
// after another in list order, after the operator has confirmed.
// ---------------------------------------------------------------------------

const bridgeMissingText = "The command bridge is not available. Please reinstall the latest build.";

function cleanupToken() {
  if (!commandBridge) {
    throw new Error(bridgeMissingText);
  }
  const token = readToken();
  if (!token) {
    throw new Error("チャネルアクセストークンを入力してください");
  }
  return token;
}

function menuRowHtml(menu) {
  return `<label class="menu-item"><input type="checkbox" value="${escapeHtml(menu.richMenuId)}">`
    + `<span><strong>${escapeHtml(menu.name)}</strong><br>${escapeHtml(menu.richMenuId)}</span></label>`;
}

async function loadLineMenus() {
  // the old rows and their ticks are gone from here on, whatever follows
  menuList.textContent = "Loading...";
  const token = cleanupToken();
  const menus = await appListRichMenus(token);
  menuList.innerHTML = menus.map(menuRowHtml).join("");
}

async function deleteSelectedMenus() {
  const token = cleanupToken();
  const selected = [...menuList.querySelectorAll('input[type="checkbox"]:checked')];
  if (selected.length === 0) {
    throw new Error("削除するリッチメニューを選択してください");
  }
  const question = `${selected.length}件のリッチメニューを削除します。よろしいですか？`;
  const answer = await askQuestion(deleteConfirmDialog, deleteConfirmText, question);
  if (answer !== "ok") {
    return;
  }
  for (const item of selected) {
    log(`Deleting ${item.value}...`);
    await appDeleteRichMenu(token, item.value);
  }
  await loadLineMenus();
  log("Delete done.");
}

function attachCleanupHandlers() {
  const logFailure = (error) => log(formatError(error));
  $("#loadMenusButton").addEventListener("click", () => loadLineMenus().catch(logFailure));
  $("#deleteMenusButton").addEventListener("click", () => deleteSelectedMenus().catch(logFailure));
}

// ---------------------------------------------------------------------------
// Closing the window: the shell asks the page first with a cancelable
// "shell-close-request" event, on every close. While a registration run or a
// full test is under way, or while created IDs stand in no file, the page asks
// the operator; otherwise the window closes at once.
// ---------------------------------------------------------------------------

const closeNeedsAnswer = () => store.run !== null || store.fullTests > 0 || store.unsavedIds.size > 0;

// Asks one of the close's questions; render() writes its text, and rewrites
// it should the run end while it is open.
async function askClose(asking) {
  store.close.asking = asking;
  render();
  const dialog = asking === "unsaved" ? unsavedCloseDialog : closeConfirmDialog;
  try {
    return await answerOf(dialog);
  } finally {
    store.close.asking = null;
    render();
  }
}

// True when the window may close: no ID is left that no file holds, if need be
// after one more try of the failure file. When that fails too the window
// stays and the ID export is offered.
async function closeAfterSaving() {
  if (store.unsavedIds.size === 0) return true;
  if (store.run) store.run.failureFileTried = true;
  const written = await writeFailureFile();
  if (written.path) {
    log(`保存されていなかったIDを保存しました: ${written.path}`);
    return true;
  }
  logNotSaved(written.filename, written.error);
  store.status = { text: idsNotSavedStatus, tone: "error" };
  offerIdExport();
  return false;
}

// After OK during a run: the run starts no further call, and the page waits
// for the call in flight (bounded by its own time limits) so that its answer
// is recorded too; a further close ends the wait with what is known.
async function stopRunAndClose(run) {
  run.stopRequested = true;
  log(closeWaitText.textContent);
  store.close.waiting = true;
  render();
  await untilStore(() => store.run !== run || store.close.cutShort);
  store.close.waiting = false;
  render();
  // a run that stopped has tried its failure file itself: once is enough
  if (store.run !== run && run.failureFileTried && store.unsavedIds.size > 0) {
    offerIdExport();
    return false;
  }
  return closeAfterSaving();
}

async function decideClose() {
  // a notice still open gives way to the question
  store.notice = false;
  render();
  if (store.run) {
    const run = store.run;
    if ((await askClose("run")) !== "ok") return false;
    // the run may have ended while the question was open
    return store.run === run ? stopRunAndClose(run) : closeAfterSaving();
  }
  if (store.fullTests > 0 && (await askClose("fullTest")) !== "ok") return false;
  if (store.unsavedIds.size === 0) return true;
  const answer = await askClose("unsaved");
  if (answer === "discard") return true;
  return answer === "ok" ? closeAfterSaving() : false;
}

// A decision that failed cannot tell what it left undone: the run starts no
// further call, and the page consents to the close only once the failure file
// holds every ID; otherwise the shell recovers them itself.
async function closeAfterFailedDecision() {
  if (store.run) store.run.stopRequested = true;
  if (store.unsavedIds.size === 0) return false;
  const written = await writeFailureFile();
  if (written.path) log(`保存されていなかったIDを保存しました: ${written.path}`);
  else logNotSaved(written.filename, written.error);
  return Boolean(written.path);
}

function attachCloseHandler() {
  closeWaitDialog.addEventListener("cancel", (event) => event.preventDefault());
  window.addEventListener("shell-close-request", (event) => {
    if (store.close) {
      event.preventDefault();
      // while a question is open a further close changes nothing
      if (store.close.waiting) store.close.cutShort = true;
      render();
      event.detail.answer(false);
      return;
    }
    if (!closeNeedsAnswer()) return;
    event.preventDefault();
    store.close = { asking: null, waiting: false, cutShort: false };
    const consent = (mayClose) => () => event.detail.answer(mayClose);
    decideClose()
      .then(consent, () =>
        closeAfterFailedDecision()
          .catch(() => false)
          .then((saved) => (saved ? consent(true) : () => event.detail.closeWithoutConsent())))
      .then((settle) => {
        store.close = null;
        // the answer goes out even when the page cannot show what follows
        try {
          render();
        } finally {
          settle();
        }
      });
  });
}

// ---------------------------------------------------------------------------
// Start
// ---------------------------------------------------------------------------

showRuntimeLine();
render();
renderTemplateOptions();
renderTemplatePreview();
renderImages();
renderActions();
attachEditorHandlers();
attachRegistrationHandlers();
attachHelpDialogs();
attachSettingsHandlers();
attachEnvironmentHandlers();
attachCleanupHandlers();
attachCloseHandler();
