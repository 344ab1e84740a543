// Placeholder until the opener plug-in's global script lands.
if (window.__SHELL__) {
  const call = (cmd, key) => (value) => window.__SHELL__.core.invoke(`plugin:opener|${cmd}`, { [key]: value });
  window.__SHELL__.opener = { openPath: call('open_path', 'path'), openUrl: call('open_url', 'url'), revealItemInDir: call('reveal_item_in_dir', 'path') };
}
