// Placeholder until the dialog plug-in's global script lands.
if (window.__SHELL__) {
  const call = (cmd) => (options = {}) => window.__SHELL__.core.invoke(`plugin:dialog|${cmd}`, { options });
  window.__SHELL__.dialog = { ask: call('ask'), confirm: call('confirm'), message: call('message'), open: call('open'), save: call('save') };
}
