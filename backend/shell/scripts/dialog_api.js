// Adds __SHELL__.dialog: each function is a call of a dialog plug-in command.
(() => {
  const shell = window.__SHELL__;
  if (!shell) return;
  const invoke = shell.core.invoke;
  const message = (text, options = {}) =>
    invoke("plugin:dialog|message", { ...options, message: String(text) });
  shell.dialog = Object.freeze({
    ask: (text, options = {}) => message(text, { ...options, buttons: "YesNo" }),
    confirm: (text, options = {}) => message(text, { ...options, buttons: "OkCancel" }),
    message,
    open: (options = {}) => invoke("plugin:dialog|open", { options }),
    save: (options = {}) => invoke("plugin:dialog|save", { options }),
  });
})();
