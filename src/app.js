import { RICH_MENU_SIZE } from "./core.js";

// ---------------------------------------------------------------------------
// Page output: element lookup, the two logs, the status line, the register
// button and the two help dialogs. Every text goes in as plain text.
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
const downloadIdsButton = $("#downloadIdsButton");
const downloadBodiesButton = $("#downloadBodiesButton");
const registerButton = $("#registerButton");
const menuList = $("#menuList");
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

function setActionStatus(message, stateName = "") {
  actionStatus.textContent = message;
  actionStatus.classList.toggle("ok", stateName === "ok");
  actionStatus.classList.toggle("error", stateName === "error");
}

function setRegisterReady(isReady) {
  const ready = isReady === true;
  registerButton.classList.toggle("register-ready", ready);
  registerButton.disabled = !ready;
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

attachHelpDialogs();

// ---------------------------------------------------------------------------

const bridge = globalThis.__SHELL__?.core?.invoke;
runtimeStatus.textContent = bridge ? "Runtime: command bridge available." : "Runtime: command bridge NOT available.";
void RICH_MENU_SIZE;
