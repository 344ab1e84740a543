// The page's side of the command bridge. Only the isolated world can reach the
// native side, so each call is handed to it as an event: the call's id, the
// command name and the arguments as one JSON text (a JSON text crosses far
// faster than an object holding large arrays).
(() => {
  const pending = new Map();
  let lastId = 0;

  window.addEventListener("__shell_answer__", (event) => {
    const [id, ok, text] = Array.isArray(event.detail) ? event.detail : [];
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    if (!ok) {
      call.reject(String(text));
      return;
    }
    try {
      call.resolve(JSON.parse(text));
    } catch (error) {
      call.reject(`invalid answer to ${call.name}: ${error.message}`);
    }
  });

  // Settles with the command's JSON answer, or rejects with its error text.
  function invoke(name, args = {}) {
    return new Promise((resolve, reject) => {
      if (typeof name !== "string") {
        reject("the command name must be a string");
        return;
      }
      let argsText;
      try {
        argsText = JSON.stringify(args) ?? "{}";
      } catch (error) {
        reject(`invalid args for command ${name}: ${error.message}`);
        return;
      }
      const id = ++lastId;
      pending.set(id, { name, resolve, reject });
      window.dispatchEvent(new CustomEvent("__shell_call__", { detail: [id, name, argsText] }));
    });
  }

  Object.defineProperty(window, "__SHELL_INTERNALS__", {
    value: Object.freeze({ invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
