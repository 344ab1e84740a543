// The shell's question before it closes a window, run in the page as the body
// of an async function whose value says whether the window may close.
//
// The page hears a cancelable "shell-close-request" event on its window. Left
// alone (no listener, or one that lets it pass or throws first), the window
// closes at once. A page that cancels it takes the question over and answers
// later with event.detail.answer(true) to close or answer(false) to stay.
// Every close of the window asks again, also while an earlier request is
// still unanswered; the first answer of true closes it.
function askPageToClose() {
  return new Promise((answer) => {
    const request = new CustomEvent("shell-close-request", { cancelable: true, detail: { answer } });
    if (window.dispatchEvent(request)) answer(true);
  });
}
