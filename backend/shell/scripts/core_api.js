// Placeholder until the shell's global script lands: the page global
// __SHELL__ with core.invoke, forwarding to the shell's internal bridge.
(() => {
  const invoke = (cmd, args = {}, options) => {
    const internals = window.__SHELL_INTERNALS__;
    return internals
      ? internals.invoke(cmd, args, options)
      : Promise.reject(new Error('the command bridge is not available'));
  };
  Object.defineProperty(window, '__SHELL__', { value: { core: { invoke } }, configurable: true });
})();
