// Adds __SHELL__.opener: each function is a call of an opener plug-in command.
(() => {
  const shell = window.__SHELL__;
  if (!shell) return;
  const invoke = shell.core.invoke;
  shell.opener = Object.freeze({
    openPath: (path, openWith) => invoke("plugin:opener|open_path", { path, with: openWith }),
    openUrl: (url, openWith) => invoke("plugin:opener|open_url", { url, with: openWith }),
    revealItemInDir: (path) => invoke("plugin:opener|reveal_item_in_dir", { paths: [path].flat() }),
  });
})();
