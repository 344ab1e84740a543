// The page's side of the command bridge. Only the isolated world can reach the
// native side, so each call is handed to it as an event: the call's id, the
// command name and the arguments as one JSON text (a JSON text crosses far
// faster than an object holding large arrays), large byte arrays apart.
(() => {
  const pending = new Map();
  let lastId = 0;

  // A large array of bytes among the arguments goes apart from their JSON
  // text, as a string of one character per byte, with a mark in its place;
  // one array standing under two names goes once. Its JSON text of numbers
  // would be several times longer, and length is what makes a call slow.
  const bytesMark = "\u0000shell-bytes:";
  const markInJson = JSON.stringify(bytesMark).slice(0, -1);
  const minBytes = 1024;

  const decoder = new TextDecoder("utf-16le");

  // The array as a string of one character per byte; nothing when it is no
  // large array of bytes.
  const byteString = (value) => {
    if (!Array.isArray(value) || value.length < minBytes) return undefined;
    const units = new Uint16Array(value.length);
    for (let i = 0; i < value.length; i++) {
      const x = value[i];
      if (!Number.isInteger(x) || x < 0 || x > 255) return undefined;
      units[i] = x;
    }
    return decoder.decode(units);
  };

  const count = (text, part) => {
    let found = 0;
    for (let at = text.indexOf(part); at >= 0; at = text.indexOf(part, at + 1)) found++;
    return found;
  };

  // [the arguments' JSON text, the strings of the arrays taken out of it...]
  function encodeArgs(args) {
    const plain = () => [JSON.stringify(args) ?? "{}"];
    if (args === null || typeof args !== "object" || Object.getPrototypeOf(args) !== Object.prototype ||
        typeof args.toJSON === "function") {
      return plain();
    }
    const arrays = [];
    const marks = new Map();
    const members = {};
    let marked = 0;
    for (const [key, value] of Object.entries(args)) {
      if (!marks.has(value)) {
        const bytes = byteString(value);
        if (bytes === undefined) {
          members[key] = value;
          continue;
        }
        marks.set(value, bytesMark + (arrays.push(bytes) - 1));
      }
      members[key] = marks.get(value);
      marked++;
    }
    if (arrays.length === 0) return plain();
    const text = JSON.stringify(members);
    // The page's own data holding the mark would be taken for an array.
    return count(text, markInJson) === marked ? [text, ...arrays] : plain();
  }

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
      let encoded;
      try {
        encoded = encodeArgs(args);
      } catch (error) {
        reject(`invalid args for command ${name}: ${error.message}`);
        return;
      }
      const id = ++lastId;
      pending.set(id, { name, resolve, reject });
      window.dispatchEvent(new CustomEvent("__shell_call__", { detail: [id, name, ...encoded] }));
    });
  }

  Object.defineProperty(window, "__SHELL_INTERNALS__", {
    value: Object.freeze({ invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
