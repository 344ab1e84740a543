import { RICH_MENU_SIZE } from "./core.js";
const bridge = globalThis.__SHELL__?.core?.invoke;
document.getElementById("runtimeStatus").textContent = bridge ? "Runtime: command bridge available." : "Runtime: command bridge NOT available.";
void RICH_MENU_SIZE;
