// The page's games around the one that plays: where each kept game is
// stored, the table of them (the newest or the best first), their links to
// watch and to share, a replay that plays itself, one game at a time in the
// module, a game resumed after a reload, and the offline copy of a hosted
// page. Loaded before arena-page.js, whose functions it calls only once the
// page runs.
'use strict';

// The address of a published copy of the page, given to the build
// (ARENA_PAGE_URL), which a link shared from a page opened from its folder
// names; empty when the build was given none.
const kPublishedPage = '@ARENA_PAGE_URL@';

const isHosted = () => location.protocol === 'http:' || location.protocol === 'https:';

// The player's kept games, in the browser's storage for the page: each game
// under a key of its own, so that two tabs whose games end together never
// write over each other's; what the page kept before, as the lines of one
// value, is read first. Read together they are the lines of one results
// file, as the game writes them (src/results/result_line.h), in the order
// they were kept. A storage that is full or turned off keeps nothing, and
// says so in a notice; the game goes on as ever.
const arenaResults = (() => {
  const kLinesKey = 'arena.results';       // The lines kept before, in one value.
  const kGamePrefix = 'arena.results.';    // One key a game from then on.
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  // For tests: the keeps held before they write, and how to let them go.
  let holding = false;
  const held = [];

  // The key of a game kept now: the time, so that keys sort in the order
  // of their games, and a random part, so that two tabs never share one.
  function newKey() {
    const random = crypto.getRandomValues(new Uint32Array(2));
    return kGamePrefix + String(Date.now()).padStart(15, '0') + '.' +
      [...random].map((part) => part.toString(16).padStart(8, '0')).join('');
  }

  function text() {
    try {
      let lines = localStorage.getItem(kLinesKey) ?? '';
      const keys = [];
      for (let i = 0; i < localStorage.length; ++i) {
        const key = localStorage.key(i);
        if (key.startsWith(kGamePrefix)) {
          keys.push(key);
        }
      }
      keys.sort();
      for (const key of keys) {
        // A line always starts on a line of its own, and one cut short
        // before its line end is ended so that it is still no game, as the
        // game's own writers end it (kCutLineEnd, src/results/results_file.h).
        if (lines !== '' && !lines.endsWith('\n')) {
          lines += '\t\n';
        }
        lines += localStorage.getItem(key) ?? '';
      }
      return lines;
    } catch {
      return '';  // No storage for this page: no games kept.
    }
  }

  return {
    text,
    bytes: () => encoder.encode(text()),
    // 0 when kept, 1 when the storage is full, 2 when there is none.
    async keep(bytes) {
      try {
        const line = decoder.decode(bytes);
        const key = newKey();
        if (holding) {
          await new Promise((resolve) => { held.push(resolve); });
        }
        localStorage.setItem(key, line);
        return 0;
      } catch (error) {
        const full = error instanceof DOMException &&
          (error.name === 'QuotaExceededError' || error.code === 22);
        pageNotices.notKept(full ? 'the browser\'s storage for this page is full'
          : 'the browser keeps no storage for this page');
        return full ? 1 : 2;
      }
    },
    // For tests: from now on each keep waits, once it has read what it
    // needs, until it is let go; how many wait; and letting them all go.
    hold() { holding = true; },
    holding: () => held.length,
    release() {
      holding = false;
      for (const resolve of held.splice(0)) {
        resolve();
      }
    },
  };
})();

// The link that shares a game: over http(s) the page's own address with
// its seed and answers; from a page opened from its folder, the published
// copy's address when the build named one, or else the terminal's command
// that replays the same game ("arena --replay" takes the same query).
function shareQuery(seed, answers) {
  return new URLSearchParams({ seed: String(seed), answers }).toString();
}

function shareLink(seed, answers) {
  if (isHosted()) {
    return shareAddress(seed, answers);
  }
  if (kPublishedPage !== '' && !kPublishedPage.startsWith('@')) {
    const address = new URL(kPublishedPage);
    address.search = shareQuery(seed, answers);
    return address.href;
  }
  // The query has no quote of its own: URLSearchParams writes one as %27.
  return `arena --replay '${shareQuery(seed, answers)}'`;
}

// Puts a link on the clipboard; where the browser refuses, a field shows it
// selected, to be copied by hand.
async function copyLink(link, what) {
  const box = document.getElementById('copy-box');
  const field = document.getElementById('copy-field');
  try {
    await navigator.clipboard.writeText(link);
    box.hidden = true;
    document.getElementById('notice').textContent = `The link to ${what} is copied.`;
  } catch {
    field.value = link;
    box.hidden = false;
    field.focus();
    field.select();
    document.getElementById('notice').textContent =
      `The browser would not copy the link to ${what}: copy it from the field below.`;
  }
}

// The order of the kept games in the table, as the game ranks them
// (src/results/results_table.h): victories first, then more stages
// cleared, fewer turns, more HP left, and the earlier game of two alike.
const kLastStage = 5;
function rankKey(game) {
  const { fields } = game;
  const victory = fields.result === 'victory';
  const stage = Number(fields.stage);
  const cleared = victory ? kLastStage : Math.max(stage - 1, 0);
  return [victory ? 0 : 1, -cleared, Number(fields.turns), -Number(fields.hp ?? 0),
    game.number];
}

function ranksBefore(a, b) {
  const left = rankKey(a);
  const right = rankKey(b);
  for (let i = 0; i < left.length; ++i) {
    if (left[i] !== right[i]) {
      return left[i] - right[i];
    }
  }
  return 0;
}

// The kept games, each with its number (its line, from 1), by the game's
// own rules for lines (keptGamesOf).
function keptGames() {
  return keptGamesOf(arenaResults.text()).games;
}

const kColumns = ['Game', 'Name', 'Result', 'Stage', 'Level', 'Turns', 'Ended (UTC)', 'Replay'];

// One game's row: each cell names its column, which a narrow window shows
// beside the value, the row then a block of its own.
function keptRow(rows, game, rank) {
  const { number, fields } = game;
  const row = rows.insertRow();
  const cells = [rank === null ? String(number) : `${rank} (game ${number})`,
    shownName(fields.name), fields.result, fields.stage, fields.level, fields.turns,
    fields.end.slice(0, 16).replace('T', ' ')];
  cells.forEach((text, column) => {
    const cell = row.insertCell();
    cell.textContent = text;
    cell.dataset.label = kColumns[column];
  });
  row.cells[1].className = 'name';
  const links = row.insertCell();
  links.dataset.label = kColumns[7];
  if (!('seed' in fields && 'answers' in fields)) {
    return;
  }
  const watch = document.createElement('a');
  watch.href = shareAddress(fields.seed, fields.answers);
  watch.textContent = 'watch';
  watch.className = 'watch';
  watch.setAttribute('aria-label', `watch game ${number}`);
  watch.addEventListener('click', (event) => {
    event.preventDefault();
    watchGame(event, watch.href, fields.seed, fields.answers);
  });
  const share = document.createElement('button');
  share.type = 'button';
  share.textContent = 'copy link';
  share.className = 'share';
  share.setAttribute('aria-label', `copy a link to game ${number}`);
  share.dataset.link = shareLink(fields.seed, fields.answers);
  share.addEventListener('click', () => copyLink(share.dataset.link, `game ${number}`));
  links.append(watch, ' ', share);
}

// The kept games under the terminal, the newest first or the best first.
function showKept() {
  const rows = document.getElementById('kept-games');
  rows.replaceChildren();
  const best = document.getElementById('kept-order').value === 'best';
  const games = keptGames();
  if (best) {
    games.sort(ranksBefore);
  } else {
    games.reverse();
  }
  games.forEach((game, at) => keptRow(rows, game, best ? at + 1 : null));
  document.getElementById('kept-caption').textContent = best
    ? 'Your games, the best first, as arena --results ranks them (kept in this browser)'
    : 'Your games, the newest first (kept in this browser)';
  document.getElementById('kept').hidden = games.length === 0;
  stackKept();
}

// The kept games are a table where it fits the page, its names wrapped as
// they need; and, where it would not fit (a phone, a long name in a narrow
// window), a block for each game, each value beside its column's name.
function stackKept() {
  const kept = document.getElementById('kept');
  kept.classList.remove('stacked');
  if (!kept.hidden &&
      kept.querySelector('table').getBoundingClientRect().width > kept.clientWidth) {
    kept.classList.add('stacked');
  }
}
window.addEventListener('resize', stackKept);

// Another tab of the page that keeps a game, or clears the storage: the
// table shows what is kept now.
window.addEventListener('storage', (event) => {
  if (event.key === null || event.key.startsWith('arena.results')) {
    showKept();
  }
});

// One run of the game in the module at a time: a played game or a replay.
// While one runs, a watch link opens in a new tab; a reload or a closed tab
// warns first during a played game, and a played game is resumed after a
// reload: its seed and every key it took are kept for the tab
// (sessionStorage) when the page is hidden or left.
const pageGames = (() => {
  const kResumeKey = 'arena.playing';
  let running = null;  // null, or { replay, seed }.

  function save() {
    try {
      if (running !== null && !running.replay && arenaPage.taken().length > 0) {
        sessionStorage.setItem(kResumeKey,
          JSON.stringify({ seed: running.seed, keys: arenaPage.taken() }));
      } else {
        sessionStorage.removeItem(kResumeKey);
      }
    } catch {
      // No storage for the tab: a reload starts the game anew.
    }
  }

  window.addEventListener('pagehide', save);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') {
      save();
    }
  });
  window.addEventListener('beforeunload', (event) => {
    if (running !== null && !running.replay && arenaPage.taken().length > 0) {
      event.preventDefault();
      event.returnValue = '';
    }
  });

  return {
    begin(replay, seed) {
      running = { replay, seed: String(seed) };
    },
    end() {
      running = null;
      save();
    },
    running: () => running !== null,
    replaying: () => running !== null && running.replay,
    // The keys of the game that this tab played before its reload, when the
    // address still names its seed; null otherwise, and always once asked.
    resumable(seed) {
      const navigation = performance.getEntriesByType('navigation')[0];
      try {
        const kept = JSON.parse(sessionStorage.getItem(kResumeKey) ?? 'null');
        sessionStorage.removeItem(kResumeKey);
        if (navigation?.type === 'reload' && kept !== null && kept.seed === String(seed) &&
            Array.isArray(kept.keys)) {
          return kept.keys;
        }
      } catch {
        // A tab with no storage, or a value that is none: nothing to resume.
      }
      return null;
    },
  };
})();

// Watching a kept game: here, when no game runs; in a new tab while one
// does, so that the game or the replay in progress goes on. A second click
// within a double click's time of the one before is the same click: one
// replay, in one tab.
let lastWatch = -Infinity;
function watchGame(event, address, seed, answers) {
  const again = event.timeStamp < lastWatch + kDoubleTapTime;
  lastWatch = event.timeStamp;
  if (again) {
    return;
  }
  if (!pageGames.running()) {
    replaySeeded(seed, answers);
    return;
  }
  window.open(address, '_blank', 'noopener');
  document.getElementById('notice').textContent = pageGames.replaying()
    ? 'The replay opens in a new tab: the replay here goes on.'
    : 'The replay opens in a new tab: this game goes on here.';
}

// A replay plays itself, a pause at a time, at the speed chosen; "Pause"
// stops it, and then a key at each pause goes on, as in a game.
const pageReplay = (() => {
  const controls = document.getElementById('replay-controls');
  const toggle = document.getElementById('replay-toggle');
  const speed = document.getElementById('replay-speed');
  let replaying = false;
  let playing = true;
  let timer = null;

  function stopTimer() {
    clearTimeout(timer);
    timer = null;
  }

  function next() {
    stopTimer();
    if (!replaying || !playing || arenaPage.waiting() !== 'key') {
      return;
    }
    const wait = arenaPage.waits();
    timer = setTimeout(() => {
      timer = null;
      if (replaying && playing && arenaPage.waits() === wait && arenaPage.waiting() === 'key') {
        arenaPage.terminal.input(' ');
      }
    }, Number(speed.value));
  }

  function show() {
    toggle.textContent = playing ? 'Pause' : 'Play';
    toggle.setAttribute('aria-pressed', String(!playing));
  }

  toggle.addEventListener('click', () => {
    playing = !playing;
    show();
    next();
  });
  speed.addEventListener('change', next);

  return {
    begin() {
      replaying = true;
      playing = true;
      show();
      controls.hidden = false;
    },
    end() {
      replaying = false;
      stopTimer();
      controls.hidden = true;
    },
    // Called each time the game begins to wait.
    next,
  };
})();

// A hosted copy plays offline once it has been opened: its service worker
// keeps the page's files. It is registered when the game first waits, so
// that its downloads never hold up the game's start. A page opened from its
// folder has none.
let offlineOffered = false;
function offerOffline() {
  if (offlineOffered || !isHosted() || !('serviceWorker' in navigator)) {
    return;
  }
  offlineOffered = true;
  const manifest = document.createElement('link');
  manifest.rel = 'manifest';
  manifest.href = 'manifest.webmanifest';
  document.head.append(manifest);
  navigator.serviceWorker.register('service-worker.js').catch(() => {
    // No offline copy: the page plays online as ever.
  });
}
