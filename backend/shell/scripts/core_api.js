// The page global __SHELL__. Its core.invoke forwards a command call to the
// shell's internal bridge and gives that bridge's promise.
(() => {
  const invoke = (cmd, args = {}, options) => window.__SHELL_INTERNALS__.invoke(cmd, args, options);
  Object.defineProperty(window, "__SHELL__", {
    value: { core: Object.freeze({ invoke }) },
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
