// The isolated world's side of the command bridge: the only script that can
// post to the native handler. It adds the frame's origin, which the page's own
// scripts cannot change, so the native side can tell the application's page
// from any other.
(() => {
  const handler = window.webkit.messageHandlers.__shell__;
  const answer = (id, ok, text) =>
    window.dispatchEvent(new CustomEvent("__shell_answer__", { detail: [id, ok, text] }));

  window.addEventListener("__shell_call__", (event) => {
    const detail = event.detail;
    if (!Array.isArray(detail) || detail.length < 3) return;
    const [id, ...call] = detail;
    // The native side answers "+" and the JSON answer, or "-" and the error text.
    handler.postMessage([location.origin, ...call.map(String)]).then(
      (reply) => {
        const text = String(reply);
        answer(id, text.startsWith("+"), text.slice(1));
      },
      (error) => answer(id, false, String(error?.message ?? error)),
    );
  });
})();
