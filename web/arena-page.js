// The page's side of the game: the terminal widget, drawn with the game's
// own widths; the line discipline that a terminal would give the game (echo,
// Backspace, Enter, and typing ahead); one key for a pause; the terminal
// fitted to the window; the seeded game that the address names, or the
// shared game that it carries; and the end of a game, with "Play again". The
// kept games, their links and the replay's controls are in page-games.js.
'use strict';

// The format controls that reorder a line, which the game shows as "?"
// (src/text/utf8.h): the marks U+061C, U+200E and U+200F, the embeddings and
// overrides U+202A to U+202E, and the isolates U+2066 to U+2069.
const kReordering = /[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/gu;

// The columns of one character as the game counts them, asked from the
// game's own module, which pads the names by the same table. The widget asks
// for every character it draws, so the module's answers for the Basic
// Multilingual Plane are kept as they come (0 for not asked yet).
const bmpColumns = new Uint8Array(0x10000);
function gameColumns(code) {
  if (code > 0xffff) {
    return Module._arenaCharacterColumns(code);
  }
  if (bmpColumns[code] === 0) {
    bmpColumns[code] = Module._arenaCharacterColumns(code) + 1;
  }
  return bmpColumns[code] - 1;
}

// The widget's widths, by the game's table (xterm.js's Unicode version
// provider). A character of no columns (a combining mark, a zero width
// joiner, a tag) joins the cell before the cursor, as in xterm.js's own
// tables, and even right after the cursor moved (a mark typed after a
// Backspace), where those tables would give it a cell of its own: the game
// counts no column for it. Each other character takes its own cells, so
// that the widget draws every name in the columns the game padded it to.
const gameWidthProvider = {
  version: 'arena',
  wcwidth: (code) => gameColumns(code),
  // The widget's packed properties: bit 0 joins, bits 1 and 2 the width. A
  // character that joins keeps the width of the cell it joins.
  charProperties(code, preceding) {
    const width = gameColumns(code);
    if (width !== 0) {
      return width << 1;
    }
    const precedingWidth = (preceding >> 1) & 3;
    return (precedingWidth << 1) | 1;
  },
};

// The page's words for a screen reader, in its own polite live region: each
// new line of the game's text once, as it is written, and a line that asks
// (a prompt) once the game waits on it; but no status frame, whose rulers
// and columns say nothing when read: the game tells the page the figures of
// each status screen, and the page says them in a sentence, once while they
// stay the same. The whole status is said on demand (F2, or the button).
const pageSpeech = (() => {
  const region = document.getElementById('spoken');
  const kKept = 30;  // Lines kept in the region: what a reader may read back.
  let pending = '';  // The line being written, not yet said.
  let inStatus = false;
  let figures = null;  // The last status screen's, as the game gave them.
  let saidStatus = '';

  function say(text) {
    region.append(Object.assign(document.createElement('p'), { textContent: text }));
    while (region.childElementCount > kKept) {
      region.firstElementChild.remove();
    }
  }

  function sayLine(text) {
    const line = text.trim();
    if (line !== '') {
      say(line);
    }
  }

  const fighterOf = (name, numbers) => {
    const [level, hp, hpMax, mp, mpMax, ap, dp, speed, exp] = numbers;
    return { name, level, hp, hpMax, mp, mpMax, ap, dp, speed, exp };
  };

  const shortStatus = ({ hero, opponent }) =>
    `${hero.name}: HP ${hero.hp} of ${hero.hpMax}, MP ${hero.mp} of ${hero.mpMax}. ` +
    `${opponent.name}: HP ${opponent.hp} of ${opponent.hpMax}.`;

  const fighterInFull = (fighter) =>
    `${fighter.name}, level ${fighter.level}: HP ${fighter.hp} of ${fighter.hpMax}, ` +
    `MP ${fighter.mp} of ${fighter.mpMax}, AP ${fighter.ap}, DP ${fighter.dp}, ` +
    `speed ${fighter.speed}, experience ${fighter.exp}.`;

  return {
    // The game's text as it is written: escape sequences (the clears) are
    // no words, and the lines of a status frame are said as its figures.
    written(text) {
      if (inStatus) {
        return;
      }
      const lines = (pending + text.replace(/\x1b\[[0-?]*[ -/]*[@-~]/gu, '')).split('\n');
      pending = lines.pop();
      lines.forEach(sayLine);
    },
    // The game waits: the question it asks, so far on its line, is said.
    waits() {
      sayLine(pending);
      pending = '';
    },
    statusBegins(hero, opponent, numbers) {
      sayLine(pending);
      pending = '';
      inStatus = true;
      figures = {
        hero: fighterOf(hero, numbers.slice(0, 9)),
        opponent: fighterOf(opponent, numbers.slice(9, 18)),
        heal: numbers[18], magicWater: numbers[19],
      };
    },
    statusEnds() {
      inStatus = false;
      const status = shortStatus(figures);
      if (status !== saidStatus) {
        saidStatus = status;
        say(status);
      }
    },
    // The whole status of the last status screen, on demand.
    sayWholeStatus() {
      if (figures === null) {
        say('No status yet: the fight has not begun.');
        return;
      }
      say(`${fighterInFull(figures.hero)} Your bag: ${figures.heal} Heal, ` +
        `${figures.magicWater} Magic Water. ${fighterInFull(figures.opponent)}`);
    },
    hasStatus: () => figures !== null,
    newGame() {
      pending = '';
      inStatus = false;
      figures = null;
      saidStatus = '';
      region.replaceChildren();
    },
  };
})();

// The key that says the whole status: F2, which a terminal's game never
// needs here and which screen readers leave to the page.
const kStatusKey = 'F2';

const arenaPage = (() => {
  const term = new Terminal({
    cols: 80, rows: 32, convertEol: true, screenReaderMode: true, allowProposedApi: true,
  });
  term.open(document.getElementById('terminal'));
  // The widget's own live region would read out every row that changes,
  // status frames and rulers too, and then only that there is too much:
  // it leaves the page, which says the game's lines itself (pageSpeech).
  // The widget's tree of rows stays, for reading the screen line by line.
  term.element.querySelector('.live-region')?.remove();
  // Tab (and Shift-Tab) leave the terminal for the page's controls, as on
  // any page; only a paste brings the game a tab. The status key says the
  // status and is no key of the game's.
  term.attachCustomKeyEventHandler((event) => {
    if (event.key === kStatusKey) {
      if (event.type === 'keydown') {
        pageSpeech.sayWholeStatus();
      }
      return false;
    }
    return event.key !== 'Tab';
  });
  term.focus();

  const encoder = new TextEncoder();
  let decoder = new TextDecoder();
  const graphemes = new Intl.Segmenter(undefined, { granularity: 'grapheme' });
  let transcript = '';   // Everything the game wrote, as text.
  const typed = [];      // Keys that no question or pause has taken yet.
  const taken = [];      // Keys that the game has taken, in order.
  let wake = null;       // Resolves the game's wait when keys come.
  let lineBytes = new Uint8Array(0);  // A finished answer not yet all read.
  let ended = false;
  let waitingFor = null;  // 'line' or 'key' while the game waits for the player.
  let waitsBegun = 0;     // How many waits the game has begun.
  let keyWanted = false;  // Whether the page waits for a key that has not come.
  let asked = null;       // The question that the game asked last, as it said.
  const waitWatchers = [];  // Called each time the game begins to wait.
  // The game's questions, in the order of src/game/console.h's question.
  const kQuestions = ['name', 'job', 'command', 'quitting'];

  function beginWait(what) {
    waitingFor = what;
    ++waitsBegun;
    pageSpeech.waits();
    for (const watcher of waitWatchers) {
      watcher();
    }
  }

  // One keystroke, or a paste of many, split into keys: an escape sequence
  // (an arrow, a function key) is one key, and so is each character as a
  // reader sees it (an emoji with its skin tone, a letter with its accent).
  function keysOf(data) {
    const keys = [];
    for (const part of data.split(/(\x1b(?:\[[0-?]*[ -/]*[@-~]|O.|.)?)/su)) {
      if (part.startsWith('\x1b')) {
        keys.push(part);
      } else {
        for (const { segment } of graphemes.segment(part)) {
          keys.push(segment);
        }
      }
    }
    return keys;
  }

  // Keys typed, pasted or given by the page's buttons.
  function give(data) {
    typed.push(...keysOf(data));
    if (wake) {
      const resolve = wake;
      wake = null;
      resolve();
    }
  }
  term.onData(give);

  async function nextKey() {
    while (typed.length === 0) {
      keyWanted = true;
      await new Promise((resolve) => { wake = resolve; });
      keyWanted = false;
    }
    const key = typed.shift();
    taken.push(key);
    return key;
  }

  // The columns a character takes: the sum of its code points' columns.
  function columnsOf(text) {
    let columns = 0;
    for (const character of text) {
      columns += gameColumns(character.codePointAt(0));
    }
    return columns;
  }

  // The code points of no columns that a character starts with: the widget
  // drew them into the cell before the character's own cells.
  function leadingMarks(text) {
    let marks = '';
    for (const character of text) {
      if (gameColumns(character.codePointAt(0)) !== 0) {
        break;
      }
      marks += character;
    }
    return marks;
  }

  const isControl = (key) => /^[\x00-\x1f\x7f-\x9f]/u.test(key);
  // A key typed on the answer's line is drawn by the game's rule: a control
  // that reorders a line is kept in the answer but drawn as "?", the one
  // column the game counts for it.
  const drawnKey = (key) => key.replace(kReordering, '?');

  // Whether a key is the rest of the character before it, as a reader sees
  // them: a mark, a skin tone or a joiner typed as a key of its own.
  const joins = (before, key) => [...graphemes.segment(before + key)].length === 1;

  // Resolves when the widget has drawn everything written to it so far.
  const drawn = () => new Promise((resolve) => { term.write('', resolve); });

  // Takes marks back out of the cell before the cursor, where the widget
  // joined them: that cell is drawn again without them, or blank if they
  // were all it held.
  async function unjoin(marks) {
    await drawn();
    const buffer = term.buffer.active;
    const row = buffer.getLine(buffer.baseY + buffer.cursorY);
    let at = buffer.cursorX - 1;
    // The second cell of a wide character holds nothing; the character is
    // in the cell before it.
    if (at > 0 && row.getCell(at).getWidth() === 0 && row.getCell(at).getChars() === '') {
      --at;
    }
    const chars = at < 0 ? '' : row.getCell(at).getChars();
    if (!chars.endsWith(marks)) {
      return;
    }
    const base = chars.slice(0, chars.length - marks.length);
    term.write('\b'.repeat(buffer.cursorX - at) + (base === '' ? ' \b' : base));
  }

  // The blanks that a tab is drawn as: up to the next tab stop (every 8
  // columns), as a terminal moves to it, within the row.
  const kTabStop = 8;
  async function tabBlanks() {
    await drawn();
    const column = term.buffer.active.cursorX;
    if (column >= term.cols) {
      return kTabStop;  // The row is full: the blanks start the next one.
    }
    return Math.min(kTabStop - (column % kTabStop), term.cols - column);
  }

  // Takes back the last character of an answer as it is drawn: its cells,
  // and any marks it began with from the cell before them.
  async function takeBack(character) {
    const cells = character.cells;
    term.write('\b'.repeat(cells) + ' '.repeat(cells) + '\b'.repeat(cells));
    const marks = leadingMarks(character.text);
    if (marks !== '') {
      await unjoin(marks);
    }
  }

  // One answer, typed with echo: Backspace takes back a whole character as
  // it is drawn (a key that joins the character before it is part of it)
  // and the cells the game counts for it, Enter ends the line; a tab (which
  // only a paste brings: the Tab key leaves the terminal) is a blank
  // between words, as a terminal passes it on; escape sequences and other
  // control keys are no text. What is typed after the Enter stays for the
  // next question.
  async function typeLine() {
    const line = [];  // Each character typed: its text, and the cells drawn for it.
    for (;;) {
      const key = await nextKey();
      const last = line[line.length - 1];
      if (key === '\r' || key === '\n' || key === '\r\n') {
        term.write('\r\n');
        return encoder.encode(line.map((character) => character.text).join('') + '\n');
      }
      if (key === '\x7f' || key === '\b') {
        if (line.pop() !== undefined) {
          await takeBack(last);
        }
      } else if (key === '\t') {
        const cells = await tabBlanks();
        line.push({ text: key, cells });
        term.write(' '.repeat(cells));
      } else if (!isControl(key)) {
        if (last !== undefined && joins(last.text, key)) {
          last.text += key;
          last.cells += columnsOf(key);
        } else {
          line.push({ text: key, cells: columnsOf(key) });
        }
        term.write(drawnKey(key));
      }
    }
  }

  return {
    write(bytes) {
      const text = decoder.decode(bytes, { stream: true });
      transcript += text;
      pageSpeech.written(text);
      term.write(bytes);
    },
    asks(question) {
      asked = kQuestions[question] ?? null;
    },
    statusBegins: pageSpeech.statusBegins,
    statusEnds: pageSpeech.statusEnds,
    // What the player is asked now: 'name', 'job', 'command' or 'quitting'
    // while the game waits for a line, 'pause' while it waits for a key,
    // null while it waits for nothing.
    question() {
      if (waitingFor === 'key') {
        return 'pause';
      }
      return waitingFor === 'line' && lineBytes.length === 0 ? asked : null;
    },
    // Keys as if typed: each button sends what its keys would.
    give,
    async readLine(size) {
      if (lineBytes.length === 0) {
        beginWait('line');
        lineBytes = await typeLine();
        waitingFor = null;
      }
      const given = lineBytes.slice(0, size);
      lineBytes = lineBytes.slice(given.length);
      return given;
    },
    // A pause takes one key; the keys after it stay for what comes next.
    async readKey() {
      beginWait('key');
      await nextKey();
      waitingFor = null;
    },
    gameEnded() {
      ended = true;
    },
    // Calls watcher each time the game begins to wait for the player.
    onWait(watcher) {
      waitWatchers.push(watcher);
    },
    drawn,
    // The widget draws with the game's widths once the game's module is there.
    useGameWidths() {
      term.unicode.register(gameWidthProvider);
      term.unicode.activeVersion = gameWidthProvider.version;
    },
    newGame() {
      transcript = '';
      decoder = new TextDecoder();
      lineBytes = new Uint8Array(0);
      typed.length = 0;
      taken.length = 0;
      ended = false;
      asked = null;
      pageSpeech.newGame();
      term.reset();
      // Backspace goes back over a line that the widget wrapped.
      term.write('\x1b[?45h');
    },
    // Keys given ahead, as if typed: a game resumed after a reload.
    typeAhead(keys) {
      for (const key of keys) {
        typed.push(key);
      }
    },
    // The keys that the game has taken so far.
    taken: () => taken,
    // For tests: the game's text so far, what it waits for, and whether it
    // is over; and a promise that every key typed so far has been taken,
    // and all that it echoed drawn.
    transcript: () => transcript,
    async settled() {
      while (typed.length > 0 || !keyWanted) {
        await new Promise((resolve) => { setTimeout(resolve, 1); });
      }
      await drawn();
    },
    waiting: () => waitingFor,
    waits: () => waitsBegun,
    ended: () => ended,
    terminal: term,
  };
})();

// The terminal fits the window's width and height in rows and columns, never
// in the size of its text: the game's text is 7/8 of the browser's own text
// size (14 px where that is 16), and never under 12 px, so that it is as
// legible as the page's prose and the browser's zoom enlarges it as it
// enlarges the rest. The columns are what the width holds, from 72 (the
// game's widest line, the command line and the answer typed after it) to 80;
// where 72 do not fit, the terminal's box scrolls sideways within itself,
// never the page: a line under it says so, and the column being typed is
// kept in view. On a phone held sideways the status frame (62 columns, 13
// rows) fits whole. The rows are what the height then holds, but never
// fewer than 14: in a window too short for them the page grows taller than
// the window and scrolls up and down, and each time the game waits the page
// shows the terminal and the answers' buttons, or at least the cursor's row
// and the buttons. The widget's scroll-back keeps the earlier lines of a
// screen taller than the terminal, by the wheel or a finger. The kept games
// take none of the terminal's room: they follow below, scrolled to.
const pageLayout = (() => {
  const kTurnColumns = 80;
  const kNeededColumns = 72;
  const kFewestRows = 14;     // A status screen, its prompt and a message.
  const kSmallestFont = 12;
  const kFontShare = 7 / 8;   // Of the browser's own text size.
  const box = document.getElementById('terminal-box');
  const cue = document.getElementById('scroll-cue');
  const answers = document.getElementById('answers');
  const kept = document.getElementById('kept');
  const term = arenaPage.terminal;
  const screen = () => term.element.querySelector('.xterm-screen').getBoundingClientRect();

  // The cell of the widget's font, in CSS pixels.
  function cell() {
    const { width, height } = screen();
    return { width: width / term.cols, height: height / term.rows };
  }

  // The game's font: a share of the browser's own text size, which is the
  // player's choice, and the zoom's.
  function gameFont() {
    const pageFont = parseFloat(getComputedStyle(document.documentElement).fontSize);
    return Math.max(kSmallestFont, Math.round(pageFont * kFontShare * 4) / 4);
  }

  // The height that the page leaves the terminal: the window's, less all
  // that the page shows above and below it but the kept games, which follow
  // below it, scrolled to. It is measured as the page stands, so that a
  // scroll bar that the page has or lacks stays as it is.
  function room() {
    let keptHeight = 0;
    if (!kept.hidden) {
      const style = getComputedStyle(kept);
      keptHeight = kept.getBoundingClientRect().height + parseFloat(style.marginTop) +
        parseFloat(style.marginBottom);
    }
    const around = document.body.getBoundingClientRect().height -
      box.getBoundingClientRect().height - keptHeight;
    return Math.max(0, Math.floor(innerHeight - around));
  }

  // Shows the line under the box that says it scrolls sideways, while it does.
  function showScrollCue() {
    cue.hidden = box.scrollWidth <= box.clientWidth + 1;
  }

  // Scrolls the box sideways the least that shows the cursor's column.
  function showCursorColumn() {
    if (box.scrollWidth <= box.clientWidth + 1) {
      return;
    }
    const { width } = cell();
    const left = term.buffer.active.cursorX * width;
    const right = left + 2 * width;  // The column typed, and a wide character's second.
    if (left < box.scrollLeft) {
      box.scrollLeft = Math.max(0, left - 4 * width);
    } else if (right > box.scrollLeft + box.clientWidth) {
      box.scrollLeft = Math.ceil(right - box.clientWidth);
    }
  }

  function fit() {
    const font = gameFont();
    if (term.options.fontSize !== font) {
      term.options.fontSize = font;
    }
    const now = cell();
    const columns = Math.min(kTurnColumns,
      Math.max(kNeededColumns, Math.floor(box.clientWidth / now.width)));
    // The box keeps the room, and the fewest rows however short the window,
    // with its sideways scroll bar where it has one.
    const scrollBar = box.offsetHeight - box.clientHeight;
    const height = Math.max(room(), Math.ceil(kFewestRows * now.height) + scrollBar);
    box.style.minHeight = `${height}px`;
    // The rows of the room, whole pixels, and not of the box, which the
    // page's column may have stretched by a part of a pixel.
    const rows = Math.max(kFewestRows, Math.floor((height - scrollBar) / now.height));
    if (columns !== term.cols || rows !== term.rows) {
      term.resize(columns, rows);
    }
    showScrollCue();
    showCursorColumn();
  }

  // Scrolls the page the least that shows the whole terminal and the
  // answers' buttons under it, or, in a window shorter than those, the
  // cursor's row and the buttons.
  async function showCursor() {
    await arenaPage.drawn();
    showCursorColumn();
    let { top, bottom } = screen();
    const below = answers.getBoundingClientRect().bottom;
    if (below - top > innerHeight) {
      const rowHeight = (bottom - top) / term.rows;
      top += term.buffer.active.cursorY * rowHeight;
    }
    bottom = Math.max(bottom, below);
    if (bottom > innerHeight) {
      window.scrollBy(0, Math.ceil(bottom - innerHeight));
    } else if (top < 0) {
      window.scrollBy(0, Math.floor(top));
    }
  }

  // The room changes with the window, and with what the page shows around
  // the terminal (a notice, the kept games); the terminal is fitted again
  // on the next frame.
  let pending = false;
  function refit() {
    if (!pending) {
      pending = true;
      requestAnimationFrame(() => { pending = false; fit(); });
    }
  }
  window.addEventListener('resize', refit);
  new ResizeObserver(refit).observe(document.body);
  arenaPage.onWait(showCursor);
  term.onCursorMove(showCursorColumn);
  fit();

  // For tests: resolves once the terminal is fitted to the page as it
  // stands (a change is seen in the frame after it, and fitted in the next).
  async function fitted() {
    do {
      await new Promise((resolve) => {
        requestAnimationFrame(() => requestAnimationFrame(resolve));
      });
    } while (pending);
  }
  return { fit, fitted };
})();

// The longest time between the two taps of a double tap, or the two clicks
// of a double click, that browsers and systems allow by default, in ms.
const kDoubleTapTime = 500;

// The answers that the game can take at this moment, as buttons under the
// terminal for a finger or a pointer: "1" for the one job, the commands 1
// to 4 and 0, Y and N at the quit question, "Continue" at a pause; and at
// the name, a field for the phone's keyboard. Each sends what its keys
// would, through the same line editing as the terminal's keys; once
// pressed, the buttons go until the game asks again. The next question's
// buttons come within a few milliseconds, where the last ones were, so a
// set takes no press by a finger or a pointer that began before it came or
// within a double tap's time of it (kDoubleTapTime): the second tap of a
// double tap never answers the next question. A press by the keyboard has
// no such time, and after any press the keys go back to the terminal. The
// game says which question it asks (arenaPage.question()); the page never
// reads it off the screen.
const pageAnswers = (() => {
  const bar = document.getElementById('answers');
  const kChoices = {
    job: [['1', '1 Swordsman']],
    command: [['1', '1 Attack'], ['2', '2 Special'], ['3', '3 Heal'], ['4', '4 Water'],
      ['0', '0 Quit']],
    quitting: [['Y', 'Y: quit'], ['N', 'N: play on']],
  };
  // When the buttons of the question asked now came, and when the last
  // press of a finger or a pointer anywhere on the page began, on the clock
  // of the events' own time stamps.
  let shownAt = 0;
  let pressBegan = -Infinity;
  document.addEventListener('pointerdown', (event) => {
    pressBegan = event.timeStamp;
  }, { capture: true });

  // A press that the buttons shown now take: one by the keyboard (a click
  // with no pointer's count, detail 0), or one that began a double tap's
  // time after they came.
  function takes(event) {
    return event.detail === 0 || pressBegan >= shownAt + kDoubleTapTime;
  }

  function answer(keys) {
    bar.replaceChildren();
    arenaPage.terminal.focus();
    arenaPage.give(keys);
  }

  function button(text, action, name) {
    const made = Object.assign(document.createElement('button'), { type: 'button', textContent: text });
    made.className = name;
    made.addEventListener('click', (event) => {
      if (takes(event)) {
        action();
      }
    });
    return made;
  }

  function nameField() {
    const form = document.createElement('form');
    form.className = 'name';
    const label = Object.assign(document.createElement('label'), { textContent: 'Your name ' });
    const field = Object.assign(document.createElement('input'), {
      type: 'text', id: 'name-field', autocomplete: 'off', spellcheck: false,
    });
    field.setAttribute('enterkeyhint', 'done');
    field.setAttribute('autocapitalize', 'words');
    label.append(field);
    const ok = Object.assign(document.createElement('button'),
      { type: 'submit', textContent: 'OK', className: 'answer' });
    ok.addEventListener('click', (event) => {
      if (!takes(event)) {
        event.preventDefault();
      }
    });
    form.append(label, ok);
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      answer(field.value + '\r');
    });
    return form;
  }

  // The buttons and the field of a question, with "Status" once the game
  // has drawn one.
  function partsOf(asked, withStatus) {
    const parts = [];
    if (asked === 'pause') {
      parts.push(button('Continue', () => answer('\r'), 'answer'));
    } else if (asked === 'name') {
      parts.push(nameField());
    } else if (asked in kChoices) {
      for (const [keys, text] of kChoices[asked]) {
        parts.push(button(text, () => answer(keys + '\r'), 'answer'));
      }
    }
    if (asked !== null && withStatus) {
      const status = button('Status', () => pageSpeech.sayWholeStatus(), 'status');
      status.setAttribute('aria-label', `Say the whole status (${kStatusKey})`);
      parts.push(status);
    }
    return parts;
  }

  function show() {
    const asked = arenaPage.question();
    const parts = partsOf(asked, pageSpeech.hasStatus());
    // Keys that were at a button of the last question (a replay goes on by
    // itself) go back to the terminal rather than to nothing.
    const hadFocus = bar.contains(document.activeElement);
    keepHeight();
    shownAt = performance.now();
    bar.replaceChildren(...parts);
    if (hadFocus) {
      arenaPage.terminal.focus();
    }
  }

  // The bar has the height of its tallest set of answers in this window
  // (the commands take two rows on a phone held upright) from the first
  // question on: so the terminal keeps its rows from one question to the
  // next, and each set's first row stays where the last set's was. Each
  // set is laid out once, unseen, to measure it, before anything is drawn.
  let tallest = 0;
  function keepHeight() {
    if (tallest > 0) {
      return;
    }
    const shown = [...bar.childNodes];
    bar.style.minHeight = '';
    bar.style.visibility = 'hidden';
    // The name is asked before any status is drawn: it has no "Status".
    for (const asked of ['name', 'job', 'command', 'quitting', 'pause']) {
      bar.replaceChildren(...partsOf(asked, asked !== 'name'));
      tallest = Math.max(tallest, bar.getBoundingClientRect().height);
    }
    bar.replaceChildren(...shown);
    bar.style.visibility = '';
    bar.style.minHeight = `${tallest}px`;
  }
  window.addEventListener('resize', () => {
    const hadFocus = bar.contains(document.activeElement);
    tallest = 0;
    keepHeight();
    if (hadFocus && !bar.contains(document.activeElement)) {
      arenaPage.terminal.focus();
    }
  });

  arenaPage.onWait(show);
  return {
    show,
    clear: () => bar.replaceChildren(),
    // For tests: whether a press that begins now is one that the buttons take.
    takesPresses: () => performance.now() >= shownAt + kDoubleTapTime,
  };
})();

// What the page tells the player, in live regions that screen readers
// announce: a seed in the address that is no seed, and the end of a game.
const pageNotices = {
  badSeed(asked, seed) {
    const shown = asked.length > 40 ? asked.slice(0, 40) + '…' : asked;
    document.getElementById('notice').textContent =
      `'${shown}' is not a seed (a whole number from 0 to 4294967295): ` +
      `this is a new game, seed ${seed}`;
  },
  // A shared game's answers replay only with the seed that they were played
  // with: without one, they are no game to watch.
  answersWithoutSeed(seed) {
    document.getElementById('notice').textContent =
      `This address has a game's answers but no seed, so it shares no game: ` +
      `this is a new game, seed ${seed}`;
  },
  newGame(seed) {
    document.getElementById('notice').textContent = '';
    document.getElementById('ending').textContent = `A new game, seed ${seed}.`;
  },
  ended(how) {
    document.getElementById('ending').textContent = `The game is over: ${how}.`;
  },
  watching(seed) {
    document.getElementById('notice').textContent = '';
    document.getElementById('ending').textContent =
      `A replay of seed ${seed}: it plays itself, or a key goes on at each pause once ` +
      'paused. A replay is not kept.';
  },
  resumed(seed) {
    document.getElementById('ending').textContent =
      `Your game of seed ${seed} goes on from where the reload stopped it.`;
  },
  replayCut() {
    document.getElementById('notice').textContent =
      'The replay went as far as its answers go: they end here, or were cut or changed.';
  },
  notKept(why) {
    document.getElementById('notice').textContent = `This game was not kept: ${why}.`;
  },
};

// The longest kept line, its line end included, in bytes
// (src/results/result_line.h): a longer one is no game.
const kLineLimit = 8192;

// The most clock readings that an unseeded game's line keeps
// (c_random::kReadingsLimit in src/game/c_random.h).
const kClockReadingsLimit = 4096;

// The rules of the fields that every kept line has, and of a replay's, on
// their plain values (src/results/result_line.cpp): each gives the value
// as the game reads it, or null for one that it refuses.
const kFieldRules = (() => {
  const number = (lowest, highest) => (text) => {
    if (!/^-?[0-9]+$/.test(text)) {
      return null;
    }
    const value = Number(text);
    return value >= lowest && value <= highest ? String(value) : null;
  };
  const any = (text) => text;
  const kLargestReading = 4294967295;
  // Clock readings as steps (src/results/result_line.h, clockText): each
  // step from the reading before (the first from 0), "," between two, and
  // step*count for a step that repeats; every reading within 32 bits, and
  // no more readings than a line keeps. No text at all is no reading.
  const clock = (text) => {
    if (text === '') {
      return text;
    }
    let reading = 0;
    let readings = 0;
    for (const item of text.split(',')) {
      const star = item.indexOf('*');
      const step = number(-kLargestReading, kLargestReading)(star < 0 ? item : item.slice(0, star));
      const repeats = star < 0 ? '1' : item.slice(star + 1);
      if (step === null || !/^[0-9]+$/.test(repeats) ||
          Number(repeats) < 1 || readings + Number(repeats) > kClockReadingsLimit) {
        return null;
      }
      // A repeated step goes one way from the reading before it: its last
      // reading within 32 bits is all of them within.
      reading += Number(step) * Number(repeats);
      readings += Number(repeats);
      if (reading < 0 || reading > kLargestReading) {
        return null;
      }
    }
    return text;
  };
  return {
    version: (text) => (text === '' ? null : text),
    end: (text) => (/^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$/.test(text) ? text : null),
    name: any,
    result: (text) => (['victory', 'defeat', 'quit', 'eof'].includes(text) ? text : null),
    stage: number(0, 5),
    level: number(0, 99999),
    turns: number(0, 999999),
    hp: number(-2147483648, 2147483647),
    mp: number(-2147483648, 2147483647),
    seed: (text) => (/^[0-9]+$/.test(text) ? number(0, 4294967295)(text) : null),
    answers: any,
    clock,
    rand: (text) => (text === '' ? null : text),
    words: any,
    replay: (text) => (text === 'cut' ? text : null),
  };
})();
const kTextFields = new Set(['version', 'name', 'answers', 'rand', 'words']);
const kNeededFields = ['version', 'end', 'name', 'result', 'stage', 'level', 'turns', 'hp', 'mp'];
// A line's replay, whole or not at all: a seeded game's, an unseeded one's,
// or the word that it was cut.
const kReplayFields = [['seed', 'answers'], ['clock', 'rand', 'words'], ['replay']];

// A kept line's fields (without its line end), by the game's own reader's
// rules (src/results/result_line.h); null for a line that is no game's: a
// field with no "=", a value with an escape that is none or outside its
// field's rule, a field that the game knows missing or given twice, a
// replay's fields but not all of them, or of two replays. The version,
// name, answers, rand and words are as written (escaped); the other fields
// that the game knows are their plain values, as the game reads them;
// fields of a later version are as written, and otherwise ignored.
function fieldsOf(line) {
  const whole = line.endsWith('\r') ? line.slice(0, -1) : line;  // An editor's line end on Windows.
  const fields = Object.create(null);
  for (const field of whole.split('\t')) {
    const equals = field.indexOf('=');
    if (equals <= 0) {
      return null;
    }
    const key = field.slice(0, equals);
    const value = field.slice(equals + 1);
    const plain = unescaped(value);
    if (plain === null) {
      return null;
    }
    if (Object.hasOwn(kFieldRules, key)) {
      const read = key in fields ? null : kFieldRules[key](new TextDecoder().decode(plain));
      if (read === null) {
        return null;
      }
      fields[key] = kTextFields.has(key) ? value : read;
    } else if (!(key in fields)) {
      fields[key] = value;
    }
  }
  const hasAll = kNeededFields.every((key) => key in fields);
  const replays = kReplayFields.filter((replay) => replay.some((key) => key in fields));
  const oneReplay = replays.length === 0 ||
    (replays.length === 1 && replays[0].every((key) => key in fields));
  return hasAll && oneReplay ? fields : null;
}

// The games of a kept text, by the game's own reader's rules
// (src/results/line_splitter.h): each line that is a game's, with its
// number (its line, from 1) and its fields; and how many lines are no
// game's: a line too long, a line that fieldsOf refuses, and a last line
// without its line end, which is a write cut short. Empty lines are passed
// over, and not counted.
function keptGamesOf(text) {
  const lines = text.split('\n');
  const games = [];
  let skipped = 0;
  lines.forEach((line, index) => {
    if (line === '') {
      return;
    }
    const ended = index < lines.length - 1;
    const fields = ended && new TextEncoder().encode(line).length < kLineLimit ? fieldsOf(line) : null;
    if (fields === null) {
      ++skipped;
    } else {
      games.push({ number: index + 1, fields });
    }
  });
  return { games, skipped };
}

// A value's bytes as the game escaped it, plain again, as the game's own
// reader takes them (src/results/result_line.h): the bytes of the kept text,
// with \\, \t, \n and \xNN each the one byte it stands for; null for a value
// that holds an escape that is none.
function unescaped(value) {
  const text = new TextEncoder().encode(value);
  const bytes = [];
  const kBackslash = 0x5c;
  const kEscaped = { '\\': kBackslash, t: 9, n: 10 };
  for (let i = 0; i < text.length; ++i) {
    if (text[i] !== kBackslash) {
      bytes.push(text[i]);
      continue;
    }
    const kind = String.fromCharCode(text[i + 1] ?? 0);
    const hex = String.fromCharCode(text[i + 2] ?? 0, text[i + 3] ?? 0);
    if (kind === 'x' && /^[0-9a-fA-F]{2}$/.test(hex)) {
      bytes.push(parseInt(hex, 16));
      i += 3;
    } else if (Object.hasOwn(kEscaped, kind)) {
      bytes.push(kEscaped[kind]);
      ++i;
    } else {
      return null;
    }
  }
  return new Uint8Array(bytes);
}

// A name as people read it, by the game's one rule, asked from the game's
// own module (src/terminal/web/page_names.cpp), which the status screen and
// the --results table follow: each byte that is no UTF-8 is one "?", and
// so is each control and each control that reorders a line.
function shownName(name) {
  const bytes = unescaped(name);
  // What is shown is never longer than the name: its room follows it.
  const at = Module._malloc(2 * bytes.length + 1);
  try {
    Module.HEAPU8.set(bytes, at);
    const room = at + bytes.length;
    const size = Module._arenaPrintable(at, bytes.length, room, bytes.length);
    return new TextDecoder().decode(Module.HEAPU8.slice(room, room + size));
  } finally {
    Module._free(at);
  }
}

// The address of a shared game: its seed and answers in the query.
function shareAddress(seed, answers) {
  const address = new URL(location.href);
  address.search = '';
  address.searchParams.set('seed', seed);
  address.searchParams.set('answers', answers);
  return address.href;
}

// A seed as the game takes it: decimal digits, no sign, at most 4294967295.
function readSeed(text) {
  return /^[0-9]+$/.test(text) && Number(text) <= 4294967295 ? Number(text) : null;
}

const newSeed = () => crypto.getRandomValues(new Uint32Array(1))[0];

// The seed that the address names (?seed=N); a new one, with a notice, when
// what it names is no seed.
function chooseSeed() {
  const asked = new URLSearchParams(location.search).get('seed');
  if (asked === null) {
    return newSeed();
  }
  const seed = readSeed(asked);
  if (seed !== null) {
    return seed;
  }
  const instead = newSeed();
  pageNotices.badSeed(asked, instead);
  return instead;
}

// How the game ended, from its last screen.
function endingOf(transcript) {
  const lastScreen = transcript.slice(transcript.lastIndexOf('\x1b[2J'));
  if (lastScreen.includes('GAME OVER')) {
    return 'GAME OVER, your fighter fell';
  }
  if (lastScreen.includes('Congratulations!')) {
    return 'you defeated all five opponents';
  }
  return 'you left the game';
}

const kPauseLine = 'Press any key to continue . . . \n';

function showEnding(replay) {
  const term = arenaPage.terminal;
  // The pause that ended the game has had its key: its prompt goes.
  if (arenaPage.transcript().endsWith(kPauseLine)) {
    term.write('\x1b[1A\r\x1b[2K');
  }
  pageAnswers.clear();
  pageNotices.ended(endingOf(arenaPage.transcript()) + (replay ? ' (a replay)' : ''));
  showKept();
  const again = document.getElementById('again');
  again.hidden = false;
  again.scrollIntoView({ block: 'nearest' });
  again.focus();
}

async function playSeeded(seed, announce, resumed = null) {
  const address = new URL(location.href);
  address.searchParams.delete('answers');
  address.searchParams.set('seed', String(seed));
  history.replaceState(null, '', address);
  document.getElementById('seed-number').textContent = String(seed);
  document.getElementById('seed-link').href = address.href;
  document.getElementById('again').hidden = true;
  document.getElementById('copy-box').hidden = true;
  if (announce) {
    pageNotices.newGame(seed);
  }
  arenaPage.newGame();
  arenaPage.typeAhead(resumed ?? []);
  arenaPage.terminal.focus();
  pageGames.begin(false, seed);
  await Module.ccall('arenaPlaySeeded', 'number', ['string'], [String(seed)], { async: true });
  pageGames.end();
  showEnding(false);
}

// The longest answers that a kept line holds; a longer parameter is cut.
const kAnswersLimit = 8192;

// Plays a kept or shared game again from its seed and its answers, as the
// results line writes them; the page's address then shares it.
async function replaySeeded(seed, answers) {
  history.replaceState(null, '', shareAddress(seed, answers));
  document.getElementById('seed-number').textContent = String(seed);
  document.getElementById('seed-link').href = location.href;
  document.getElementById('again').hidden = true;
  document.getElementById('copy-box').hidden = true;
  pageNotices.watching(seed);
  arenaPage.newGame();
  arenaPage.terminal.focus();
  pageGames.begin(true, seed);
  pageReplay.begin();
  const cut = answers.length > kAnswersLimit;
  const went = await Module.ccall('arenaReplaySeeded', 'number', ['string', 'string'],
    [String(seed), answers.slice(0, kAnswersLimit)], { async: true });
  if (went !== 0 || cut) {
    pageNotices.replayCut();
  }
  pageGames.end();
  pageReplay.end();
  showEnding(true);
}

// What the address asks for: a shared game (?seed=N&answers=...) or a game
// of its seed, or a new game.
function start() {
  const query = new URLSearchParams(location.search);
  const answers = query.get('answers');
  const seed = readSeed(query.get('seed') ?? '');
  if (answers !== null && seed !== null) {
    replaySeeded(seed, answers);
  } else {
    const seed = chooseSeed();
    if (answers !== null && query.get('seed') === null) {
      pageNotices.answersWithoutSeed(seed);
    }
    const resumed = pageGames.resumable(seed);
    if (resumed !== null) {
      pageNotices.resumed(seed);
    }
    playSeeded(seed, false, resumed);
  }
}

document.getElementById('again').addEventListener('click', () => playSeeded(newSeed(), true));
document.getElementById('kept-order').addEventListener('change', showKept);
// A click on the page, but for its links and controls, goes back to the terminal.
document.addEventListener('click', (event) => {
  if (!event.target.closest('a, button, input, label')) {
    arenaPage.terminal.focus();
  }
});

var Module = {
  arenaPage,
  arenaResults,
  onRuntimeInitialized: () => {
    arenaPage.useGameWidths();
    arenaPage.onWait(pageReplay.next);
    arenaPage.onWait(offerOffline);
    showKept();
    start();
  },
};
