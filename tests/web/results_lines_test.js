// The table of results lines (tests/results_lines.txt) through the page's
// own reader, as the game's reader takes it (tests/results_lines_test.cpp):
// each line alone, then all of them in one text. The page's script runs in
// a context of its own, with every part of a browser that it reaches at
// its start a stand-in that does nothing: only its reader is used.
// Usage: node results_lines_test.js PAGE-SCRIPT TABLE
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const { isDeepStrictEqual } = require('node:util');
const vm = require('node:vm');

const [pageScript, tablePath] = process.argv.slice(2);

// A stand-in for whatever the script asks of the browser: any property of
// it, what any call of it gives, and any object made from it, is itself,
// and as a number it is 1, so that the page's sums of sizes all end.
function standIn() {
  const self = new Proxy(function browser() {}, {
    get: (target, key) => (key === Symbol.toPrimitive ? () => 1 : self),
    set: () => true,
    apply: () => self,
    construct: () => self,
  });
  return self;
}

function pageReader() {
  const browser = standIn();
  const context = vm.createContext({
    document: browser, window: browser, Terminal: browser, localStorage: browser,
    location: browser, history: browser, navigator: browser, crypto: browser,
    ResizeObserver: browser, requestAnimationFrame: browser, setTimeout: browser,
    addEventListener: browser, getComputedStyle: browser, screen: browser, CSS: browser,
    DOMException: browser, innerHeight: 0, innerWidth: 0,
    TextEncoder, TextDecoder, URL, URLSearchParams,
  });
  // Bounded in time, so that a start that waits on the browser fails.
  // The page's scripts, in the order that index.html loads them.
  for (const script of [path.join(path.dirname(pageScript), 'page-games.js'), pageScript]) {
    vm.runInContext(fs.readFileSync(script, 'utf8'), context,
      { filename: script, timeout: 20000 });
  }
  return vm.runInContext('({ keptGamesOf, unescaped })', context);
}

// The table's cases: a name, the line's bytes with its end, whether it
// ends, how it reads, and the fields that a game has.
function tableOfLines() {
  const lines = fs.readFileSync(tablePath, 'utf8').split('\n');
  const cases = [];
  for (let at = 0; at < lines.length; ++at) {
    const head = lines[at];
    if (head === '' || head.startsWith('#')) {
      continue;
    }
    let line = lines[++at];
    assert.notEqual(line, undefined, `no line after ${head}`);
    const c = { ended: true, expected: [] };
    let end = '\n';
    let padded = 0;
    for (const field of head.split('\t')) {
      const equals = field.indexOf('=');
      const [key, value] = [field.slice(0, equals), field.slice(equals + 1)];
      if (key === 'case') {
        c.name = value;
      } else if (key === 'ending') {
        end = { lf: '\n', crlf: '\r\n', none: '' }[value];
        c.ended = value !== 'none';
      } else if (key === 'padded') {
        padded = Number(value);
      } else if (key === 'read') {
        c.read = value;
      } else {
        c.expected.push([key, value]);
      }
    }
    if (padded > 0) {
      line += '\tpad=';
      line += 'x'.repeat(padded - Buffer.byteLength(line) - end.length);
    }
    c.text = line + end;
    cases.push(c);
  }
  return cases;
}

const reader = pageReader();
const cases = tableOfLines();
const bytesOf = (value) => [...reader.unescaped(value)];

test('each line is read as the table says', () => {
  assert.ok(cases.length > 0);
  const wrong = [];  // Every case that the page reads otherwise, at once.
  for (const c of cases) {
    const found = reader.keptGamesOf(c.text);
    const games = c.read === 'game' ? 1 : 0;
    const skipped = c.read === 'skipped' ? 1 : 0;
    if (found.games.length !== games || found.skipped !== skipped) {
      wrong.push(`${c.name}: ${found.games.length} games and ${found.skipped} skipped, ` +
        `not ${games} and ${skipped}`);
      continue;
    }
    for (const [key, value] of games === 1 ? c.expected : []) {
      const fields = found.games[0].fields;
      if (!(key in fields) || !isDeepStrictEqual(bytesOf(fields[key]), bytesOf(value))) {
        wrong.push(`${c.name}: ${key} is ${fields[key]}, not ${value}`);
      }
    }
  }
  assert.deepEqual(wrong, []);
});

test('all the lines in one text are the games, and the rest counted', () => {
  let text = '';
  const games = [];
  let skipped = 0;
  for (const c of cases.filter((each) => each.ended)) {
    text += c.text;
    const number = text.split('\n').length - 1;
    if (c.read === 'game') {
      games.push(number);
    }
    skipped += c.read === 'skipped' ? 1 : 0;
  }
  const found = reader.keptGamesOf(text);
  assert.deepEqual([...found.games.map((game) => game.number)], games);
  assert.equal(found.skipped, skipped);
});
