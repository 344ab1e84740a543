// The shell's question before it closes a window, run in the page as the body
// of an async function whose value says what the window does: true, close
// with the page's consent; false, stay; null, close without it.
//
// The page hears a cancelable "shell-close-request" event on its window. Left
// alone (no listener, or one that lets it pass or throws first), the window
// closes at once, with consent. A page that cancels it takes the question
// over and answers later with event.detail.answer(true) to close or
// answer(false) to stay; event.detail.closeWithoutConsent() closes the window
// as a page that could not answer would, for a page whose own decision
// failed: the application then does not count the end as a clean one.
// Every close of the window asks again, also while an earlier request is
// still unanswered; the first answer that closes it wins.
function askPageToClose() {
  return new Promise((answer) => {
    const detail = { answer: (mayClose) => answer(Boolean(mayClose)), closeWithoutConsent: () => answer(null) };
    const request = new CustomEvent("shell-close-request", { cancelable: true, detail });
    if (window.dispatchEvent(request)) answer(true);
  });
}
