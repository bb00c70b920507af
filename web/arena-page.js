// The page's side of the game: the terminal widget, the line discipline
// that a terminal would give the game (echo, Backspace, Enter), one key for
// a pause, and the seeded game that the address names.
'use strict';

const arenaPage = (() => {
  const term = new Terminal({ cols: 80, rows: 32, convertEol: true, screenReaderMode: true });
  term.open(document.getElementById('terminal'));
  term.focus();
  document.addEventListener('click', () => term.focus());

  const encoder = new TextEncoder();
  let decoder = new TextDecoder();
  let transcript = '';   // Everything the game wrote, as text.
  const typed = [];      // Keystrokes that no wait has taken yet.
  let wake = null;       // Resolves the game's wait when a keystroke comes.
  let lineBytes = new Uint8Array(0);  // A finished answer not yet all read.
  let ended = false;
  let waitingFor = null;  // 'line' or 'key' while the game waits for the player.
  let waitsBegun = 0;     // How many waits the game has begun.

  term.onData((data) => {
    typed.push(data);
    if (wake) {
      const resolve = wake;
      wake = null;
      resolve();
    }
  });

  async function nextKeystroke() {
    while (typed.length === 0) {
      await new Promise((resolve) => { wake = resolve; });
    }
    return typed.shift();
  }

  // The cells that a character takes, as the widget draws it.
  function cells(character) {
    if (/\p{Mn}/u.test(character)) {
      return 0;
    }
    return /[\u1100-\u115f\u2e80-\u303e\u3041-\u33ff\u3400-\u4dbf\u4e00-\u9fff\ua000-\ua4cf\uac00-\ud7a3\uf900-\ufaff\ufe30-\ufe4f\uff00-\uff60\uffe0-\uffe6\u{20000}-\u{3fffd}]/u
      .test(character) ? 2 : 1;
  }

  // One answer, typed with echo: Backspace takes back a whole character,
  // Enter ends the line; escape sequences (arrows, function keys) are no text.
  async function typeLine() {
    const line = [];
    for (;;) {
      const keys = await nextKeystroke();
      if (keys.startsWith('\x1b')) {
        continue;
      }
      for (const character of keys) {
        if (character === '\r' || character === '\n') {
          term.write('\r\n');
          return encoder.encode(line.join('') + '\n');
        }
        if (character === '\x7f' || character === '\b') {
          const gone = line.pop();
          if (gone !== undefined) {
            const width = cells(gone);
            term.write('\b'.repeat(width) + ' '.repeat(width) + '\b'.repeat(width));
          }
        } else if (character >= ' ' && !/[\x7f-\x9f]/.test(character)) {
          line.push(character);
          term.write(character);
        }
      }
    }
  }

  const page = {
    write(bytes) {
      transcript += decoder.decode(bytes, { stream: true });
      term.write(bytes);
    },
    async readLine(size) {
      if (lineBytes.length === 0) {
        waitingFor = 'line';
        ++waitsBegun;
        lineBytes = await typeLine();
        waitingFor = null;
      }
      const given = lineBytes.slice(0, size);
      lineBytes = lineBytes.slice(given.length);
      return given;
    },
    async readKey() {
      waitingFor = 'key';
      ++waitsBegun;
      await nextKeystroke();
      waitingFor = null;
    },
    gameEnded() {
      ended = true;
    },
    newGame() {
      transcript = '';
      decoder = new TextDecoder();
      lineBytes = new Uint8Array(0);
      typed.length = 0;
      ended = false;
    },
    // For tests: the game's text so far, what it waits for, and whether it is over.
    transcript: () => transcript,
    waiting: () => waitingFor,
    waits: () => waitsBegun,
    ended: () => ended,
    terminal: term,
  };
  return page;
})();

// The seed that the address names (?seed=N), or a new one.
function chooseSeed() {
  const asked = new URLSearchParams(location.search).get('seed');
  if (asked !== null && /^\d{1,10}$/.test(asked) && Number(asked) <= 4294967295) {
    return Number(asked);
  }
  return crypto.getRandomValues(new Uint32Array(1))[0];
}

async function playSeeded(seed) {
  const address = new URL(location.href);
  address.searchParams.set('seed', String(seed));
  history.replaceState(null, '', address);
  document.getElementById('seed-number').textContent = String(seed);
  document.getElementById('seed-link').href = address.href;
  document.getElementById('ended').hidden = true;
  arenaPage.newGame();
  arenaPage.terminal.reset();
  arenaPage.terminal.focus();
  await Module.ccall('arenaPlaySeeded', 'number', ['string'], [String(seed)], { async: true });
  document.getElementById('ended').hidden = false;
}

document.getElementById('again').addEventListener('click', () => {
  playSeeded(crypto.getRandomValues(new Uint32Array(1))[0]);
});

var Module = {
  arenaPage,
  onRuntimeInitialized: () => playSeeded(chooseSeed()),
};
