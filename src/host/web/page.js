// The page's side of the web back end (WebHost.cpp calls Module.page), run
// before the program starts: the frame canvas and its scaled display, the
// keyboard, the on-screen keys, the page's own keys and buttons, the text
// area, what is read aloud, the companion panel, the end of the session.
// Nothing here polls: the program sleeps on a promise that the next key
// event resolves, and the page draws only when a frame is presented, new
// points come or the display changes size.
//
// What the page shares with the program (the frame's size, how each key is
// answered, the host commands, the kinds of wait) comes from WebHost.cpp in
// page.start; only the browser's names of keys are the page's own.
//
// Keys go to the program while the frame (or nothing, or the phone's
// keyboard) has the focus; Tab moves the focus through the page's controls
// (the key pad types a Tab). Page keys, anywhere: F12 saves a PNG of the
// frame, Alt+Enter toggles full screen, F8 toggles auto-run and F9 starts
// and stops an animated GIF recording (sent to the program's host layers as
// commands). F5, F6, F7 and F11 are left to the browser.
//
// The program writes the population series into a device of the page's
// (kSeriesDevice), the rows since the page last ran in one write (it
// holds them meanwhile): every row is kept for "Download CSV", in the
// browser's Blob store rather than the page's memory. What the panel
// shows of them (the newest row, a bounded number of points for the
// chart) the program keeps as numbers, and the page reads it there. Other files the program
// finishes (a GIF recording when it stops) come back through offerFile and
// are downloaded.
//
// The address may carry a key script, ?keys=..., typed ahead of the
// keyboard exactly as --keys types it; it names no files. Its '+' is a
// '+' (a blank is %20). The keys the program takes come back through a
// second device (its --record-keys), likewise, and are kept in the
// browser's storage at most a second later and when the page is hidden or
// left: a reload offers to resume the session by replaying them,
// and "Copy link" gives an address that does the same.
(function () {
  'use strict';

  const kAspect = 4 / 3;  // the frame as a 4:3 display shows it
  const kRefreshMilliseconds = 1000 / 60;
  const kNoticeMilliseconds = 3000;
  const kChartMilliseconds = 250;  // the chart is redrawn at most this often
  const kSeriesDevice = '/dev/foodweb.csv';
  const kSeriesName = 'foodweb.csv';
  const kKeysDevice = '/dev/foodweb.keys';
  const kSessionStore = 'foodweb.session';  // localStorage: the keys of an unfinished session
  const kStoreMilliseconds = 1000;  // the kept keys are stored at most this often
  // KeyboardEvent.key where it differs from the key-script name.
  const kBrowserNames = {
    Escape: 'Esc', ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right',
    PageUp: 'PgUp', PageDown: 'PgDn', Insert: 'Ins', Delete: 'Del',
  };
  // Keys left to the browser: its own F-keys, and Tab, which moves the focus.
  const kKeysNotForTheProgram = ['F5', 'F6', 'F7', 'F11', 'Tab'];
  // Screen names by wait, as the label and the read-aloud text give them.
  const kScreenNames = {
    commandPoll: 'Simulation screen', failure: 'Failure end', other: 'Title screen', lineInput: 'Menu',
  };

  const byId = (id) => document.getElementById(id);
  let facts = null;
  let frameContext = null;
  let wait = 'other';
  let seenLineInput = false;
  let palette = new Uint32Array(256);
  let seriesIndexes = [];
  let screenLines = [];

  const page = {
    frameCanvas: document.createElement('canvas'),
    // Read by tests/web and bench/web: when the program started (page
    // clock), how often it began to sleep for a key and when it last did,
    // whether it sleeps now, how many frames were drawn and when, when the
    // last key came, the exit status, the files handed over.
    startedAt: null,
    keyWaitsStarted: 0,
    keyWaitStartedAt: null,
    waitingForKey: false,
    presents: 0,
    exitStatus: null,
    firstPresentAt: null,
    lastPresentAt: null,
    lastKeyAt: null,
    offered: [],
  };
  Module.page = page;
  window.foodwebPage = page;

  const typed = [];
  let wakeProgram = null;
  let savedCount = 0;
  let noticeTimer = null;

  page.start = function (given) {
    facts = given;
    page.frameCanvas.width = facts.width;
    page.frameCanvas.height = facts.height;
    frameContext = page.frameCanvas.getContext('2d');
  };

  // ---- the display: the frame at 4:3, integer prescale then smooth ----

  function display() { return byId('screen'); }

  function layout() {
    const canvas = display();
    const stage = byId('stage');
    if (!facts || stage.clientWidth === 0 || stage.clientHeight === 0) {
      return;
    }
    // The largest 4:3 box that fits, in CSS pixels.
    const width = Math.min(stage.clientWidth, Math.floor(stage.clientHeight * kAspect));
    const height = Math.floor(width / kAspect);
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    // The backing store: the frame enlarged by whole factors to at least the
    // device pixels shown, so the browser's smooth scaling only shrinks it a
    // little: every pixel stays sharp and every row the same height.
    const ratio = window.devicePixelRatio || 1;
    const backingWidth = facts.width * Math.max(1, Math.ceil(width * ratio / facts.width));
    const backingHeight = facts.height * Math.max(1, Math.ceil(height * ratio / facts.height));
    if (canvas.width !== backingWidth || canvas.height !== backingHeight) {
      canvas.width = backingWidth;
      canvas.height = backingHeight;
    }
    redraw();
    scheduleChart();
  }

  // The frame's rows firstRow..firstRow+rowCount-1 (all of them by
  // default) enlarged onto the display. The backing store is a whole
  // multiple of the frame, so a band drawn alone gives the same pixels as
  // the whole frame drawn, and the browser redraws only that band.
  function redraw(firstRow = 0, rowCount = facts.height) {
    const canvas = display();
    const context = canvas.getContext('2d');
    const scale = canvas.height / facts.height;
    context.imageSmoothingEnabled = false;
    context.drawImage(page.frameCanvas, 0, firstRow, facts.width, rowCount, 0, firstRow * scale, canvas.width,
                      rowCount * scale);
  }

  page.enterGraphics = function () {
    document.body.classList.add('graphics');
    layout();
    display().focus({ preventScroll: true });
  };

  page.leaveGraphics = function () {
    document.body.classList.remove('graphics');
  };

  page.present = function (rgbaPointer, firstRow, rowCount) {
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgbaPointer, facts.width * facts.height * 4);
    frameContext.putImageData(new ImageData(pixels, facts.width, facts.height), 0, 0, 0, firstRow, facts.width,
                              rowCount);
    redraw(firstRow, rowCount);
    page.presents += 1;
    page.lastPresentAt = performance.now();
    if (page.firstPresentAt === null) {
      page.firstPresentAt = page.lastPresentAt;
    }
  };

  page.refreshInterval = function () { return kRefreshMilliseconds; };

  page.palette = function (rgba) {
    palette = rgba;
    showLegend();
  };

  page.graphSeries = function (indexes) {
    seriesIndexes = indexes;
  };

  // The CSS colour of series `number` (0 the sunlight), through the palette.
  function seriesColour(number) {
    const rgba = number < seriesIndexes.length ? palette[seriesIndexes[number]] : 0xFF888888;
    return 'rgb(' + (rgba & 255) + ',' + (rgba >> 8 & 255) + ',' + (rgba >> 16 & 255) + ')';
  }

  // ---- text ----

  // Text mode and diagnostics alike, as a terminal shows them: '\b' steps
  // back over the character before it.
  let shownText = '';
  page.writeText = function (text) {
    for (const character of text) {
      shownText = character === '\b' ? shownText.slice(0, -1) : shownText + character;
    }
    byId('text').textContent = shownText;
  };

  // A remark of the page's own to go with the program's next notice.
  let noticeRemark = '';
  page.showNotice = function (text) {
    const notice = byId('notice');
    notice.textContent = noticeRemark ? text + ' (' + noticeRemark + ')' : text;
    noticeRemark = '';
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => { notice.textContent = ''; }, kNoticeMilliseconds);
  };

  // ---- the screen in words ----

  // A text row as it reads: the cells that are no character and the box
  // drawing gone.
  function readable(line) {
    const words = line.replace(/#+/g, ' ').replace(/\|/g, ' ').replace(/\s+/g, ' ').trim();
    return /^[+=\- ]*$/.test(words) ? '' : words;
  }

  // Sentences of lines: each ends in a stop unless it ends in one already.
  function spoken(lines) {
    return lines.filter((line) => line).map((line) => (/[.:?!]$/.test(line) ? line : line + '.')).join(' ');
  }

  // The simulation screen's numbers: its panel when shown (the generation
  // under its heading, every "NAME : VALUE" row), else the last point.
  function simulationSentence(lines) {
    const said = [];
    const series = seriesNow();
    const heading = lines.findIndex((line) => line.includes('GENERATION'));
    if (heading >= 0 && heading + 1 < lines.length) {
      const value = lines[heading + 1].slice(lines[heading].indexOf('GENERATION')).trim();
      if (value) {
        said.push('Generation ' + value);
      }
    }
    for (const line of lines) {
      const row = /^(\w[\w ]*?) : (-?\d+)\s*$/.exec(line);
      if (row) {
        said.push(row[1][0] + row[1].slice(1).toLowerCase() + ' ' + row[2]);
      }
    }
    if (said.length === 0 && series.count > 0) {
      said.push('Generation ' + series.latest[1], 'Sun ' + series.latest[2]);
      for (let column = 3; column < series.names.length; column++) {
        if (!/^species\d+$/.test(series.names[column])) {
          said.push(series.names[column] + ' ' + series.latest[column]);
        }
      }
    }
    return spoken(said);
  }

  function screenName() {
    if (page.exitStatus !== null) {
      return 'End of the program';
    }
    // The rate editor asks at the top of a cleared screen; the menu's box
    // is above its prompt. Title screens come only before the first line.
    if (wait === 'lineInput' && !(screenLines[0] || '').startsWith('+')) {
      return 'Rate editor';
    }
    if (wait === 'other' && seenLineInput) {
      return 'Rate editor';
    }
    return kScreenNames[wait];
  }

  // The text grid of the frame the program now waits on, from WebHost: read
  // aloud what changed (the values on the simulation screen), and named in
  // the frame's label with all its text.
  page.screenText = function (text) {
    const raw = text.split('\n');
    const previous = screenLines;
    screenLines = raw;
    const lines = raw.map(readable);
    let news;
    if (wait === 'commandPoll') {
      news = simulationSentence(raw);
    } else {
      news = spoken(lines.filter((line, row) => line !== readable(previous[row] || '')));
    }
    say(news);
    display().setAttribute('aria-label', screenName() + ': ' + (wait === 'commandPoll' ? news : spoken(lines)));
  };

  function say(text) {
    if (text) {
      byId('said').textContent = text;
    }
  }

  page.noteWait = function (code) {
    wait = facts.waits[code];
    seenLineInput = seenLineInput || wait === 'lineInput';
    for (const group of byId('pad').children) {
      group.hidden = group.dataset.wait !== (wait === 'failure' ? 'other' : wait);
    }
    showAutoRun();
  };

  // ---- keys ----

  // The program reads how many keys wait from a word of its own memory,
  // kept up to date here, and calls takeKey only when there are some.
  let keyCountWord = null;
  function publishKeyCount() {
    if (keyCountWord !== null) {
      HEAP32[keyCountWord] = typed.length;
    }
  }

  page.shareKeyCount = function (pointer) {
    keyCountWord = pointer >> 2;
    publishKeyCount();
  };

  page.takeKey = function () {
    const key = typed.length > 0 ? typed.shift() : 0;
    publishKeyCount();
    return key;
  };

  page.discardKeys = function () {
    typed.length = 0;
    publishKeyCount();
  };

  page.waitForKey = function () {
    if (typed.length > 0 || page.exitStatus !== null) {
      return Promise.resolve();
    }
    page.keyWaitsStarted += 1;
    page.keyWaitStartedAt = performance.now();
    page.waitingForKey = true;
    return new Promise((resolve) => { wakeProgram = resolve; });
  };

  // A wait that a key ends early; the program counts as busy meanwhile.
  page.waitForKeyAtMost = function (milliseconds) {
    if (typed.length > 0 || page.exitStatus !== null) {
      return Promise.resolve();
    }
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        wakeProgram = null;
        resolve();
      }, milliseconds);
      wakeProgram = () => {
        clearTimeout(timer);
        resolve();
      };
    });
  };

  function deliver(key) {
    typed.push(key);
    publishKeyCount();
    if (wakeProgram) {
      const wake = wakeProgram;
      wakeProgram = null;
      page.waitingForKey = false;
      wake();
    }
  }

  // A key for the program, as the key pad and the phone's keyboard give it.
  function deliverKey(key) {
    if (page.exitStatus !== null || !facts) {
      return;
    }
    // The host layers stop auto-run at any key the program gets.
    autoRun.on = false;
    showAutoRun();
    deliver(key);
  }

  // The answers for a key-script text: named keys in braces, characters
  // as themselves.
  function scriptKeys(text) {
    const named = /^\{(.+)\}$/.exec(text);
    return named ? [facts.keys[named[1]]] : Array.from(text, (character) => facts.character | character.charCodeAt(0));
  }

  // A task of its own, so the page paints and takes its events in between.
  const yieldChannel = new MessageChannel();
  const yielded = [];
  yieldChannel.port1.onmessage = () => { yielded.shift()(); };
  page.yieldToPage = function () {
    return new Promise((resolve) => {
      yielded.push(resolve);
      yieldChannel.port2.postMessage(null);
    });
  };

  page.pause = function (milliseconds) {
    return new Promise((resolve) => setTimeout(resolve, milliseconds));
  };

  // The key as the program spells it, or null for keys it does not get.
  function programKey(event) {
    if (event.ctrlKey && (event.code === 'Pause' || event.key === 'Pause' || event.key === 'Cancel')) {
      return facts.keys['Ctrl-Break'];
    }
    if (event.ctrlKey && !event.altKey && !event.metaKey && event.key.toLowerCase() === 'c') {
      return facts.keys['Ctrl-C'];
    }
    const name = kBrowserNames[event.key] || event.key;
    if (name.length > 1) {
      return kKeysNotForTheProgram.includes(name) || !(name in facts.keys) ? null : facts.keys[name];
    }
    // Printable ASCII; Ctrl+Alt is AltGr on some layouts.
    const altGr = event.ctrlKey && event.altKey;
    const code = name.charCodeAt(0);
    return (!event.ctrlKey || altGr) && !event.metaKey && code >= 32 && code <= 126 ? facts.character | code : null;
  }

  // The page's own keys, never passed to the program as keys.
  const kPageKeys = [
    { matches: (event) => event.key === 'Enter' && event.altKey, run: () => toggleFullscreen() },
    { matches: (event) => event.key === 'F12', run: () => saveScreenshot() },
    { matches: (event) => event.key === 'F8', run: () => toggleAutoRun() },
    { matches: (event) => event.key === 'F9', run: () => sendCommand('gif') },
  ];

  // Whether keys now go to the program: while the frame, the phone's
  // keyboard or nothing in particular has the focus.
  function programHasFocus() {
    const focused = document.activeElement;
    return !focused || focused === document.body || focused === display() || focused === byId('typing');
  }

  function onKeyDown(event) {
    if (event.isComposing || !facts) {
      return;
    }
    const pageKey = kPageKeys.find((candidate) => candidate.matches(event));
    if (pageKey) {
      event.preventDefault();
      if (!event.repeat) {
        pageKey.run();
      }
      return;
    }
    if (page.exitStatus !== null || !programHasFocus()) {
      return;  // the page's controls take their keys
    }
    const key = programKey(event);
    if (key === null) {
      return;
    }
    event.preventDefault();
    page.lastKeyAt = event.timeStamp;
    deliverKey(key);
  }

  // The phone's keyboard types into a hidden field: what it would insert
  // goes to the program instead.
  function onTyping(event) {
    event.preventDefault();
    if (event.inputType === 'deleteContentBackward') {
      deliverKey(facts.keys.Backspace);
    } else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
      deliverKey(facts.keys.Enter);
    } else {
      scriptKeys(event.data || '').forEach(deliverKey);
    }
  }

  // ---- the page's own commands ----

  // Auto-run and the GIF recording belong to the program's host layers:
  // they get the command in their next poll, in order with the keys.
  function sendCommand(command) {
    if (page.exitStatus === null && facts) {
      deliver(facts.commands[command]);
    }
  }

  // Auto-run as the page asked for it; it types only at the simulation
  // screen's command poll, and a hidden page pauses it (browsers slow the
  // timers of hidden pages to about one a second).
  const autoRun = { on: false, pausedWhileHidden: false };

  function toggleAutoRun() {
    autoRun.on = !autoRun.on;
    sendCommand('autoRun');
    showAutoRun();
  }

  function showAutoRun() {
    const button = byId('autorun');
    button.setAttribute('aria-pressed', String(autoRun.on));
    const canRun = wait === 'commandPoll' && page.exitStatus === null;
    button.textContent = !autoRun.on ? 'Auto-run' : canRun ? 'Auto-run: on' : 'Auto-run: waits';
    byId('autorunState').textContent = canRun ? 'Auto-run can run now.' :
      'Auto-run runs only on the simulation screen.';
  }

  function onVisibility() {
    if (document.hidden) {
      storeSession();  // a hidden page may be ended without a pagehide
    }
    if (document.hidden && autoRun.on) {
      toggleAutoRun();
      autoRun.pausedWhileHidden = true;
    } else if (!document.hidden && autoRun.pausedWhileHidden) {
      autoRun.pausedWhileHidden = false;
      noticeRemark = 'paused while the page was hidden';
      toggleAutoRun();
    }
  }

  function download(name, blob) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
  }

  // A file the program finished writing, read out of its file system. The
  // series is the page's already: "Download CSV" has it at any time.
  page.offerFile = function (path) {
    if (path === kSeriesDevice) {
      return;
    }
    const name = path.split('/').pop();
    let bytes;
    try {
      bytes = FS.readFile(path);
    } catch (error) {
      page.writeText('The page cannot offer ' + name + ' for download: ' + error + '\n');
      return;
    }
    download(name, new Blob([bytes], { type: name.endsWith('.gif') ? 'image/gif' : 'application/octet-stream' }));
    page.offered.push(name);
  };

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else {
      document.documentElement.requestFullscreen().catch(() => {
        page.showNotice('full screen is not allowed here');
      });
    }
  }

  function saveScreenshot() {
    if (page.presents === 0) {
      page.showNotice('no frame to save yet');
      return;
    }
    savedCount += 1;
    const name = 'foodweb-' + String(savedCount).padStart(3, '0') + '.png';
    page.frameCanvas.toBlob((blob) => {
      download(name, blob);
      page.showNotice('saved ' + name);
    }, 'image/png');
  }

  page.ended = function (exitStatus) {
    if (page.exitStatus !== null) {
      return;
    }
    page.exitStatus = exitStatus;
    page.waitingForKey = false;
    forgetSession();
    document.body.classList.add('ended');
    byId('pad').hidden = true;
    byId('status').textContent = String(exitStatus);
    byId('end').hidden = false;
    showAutoRun();
    display().setAttribute('aria-label', 'End of the program: its last screen');
    say('The program ended with exit status ' + exitStatus + '.');
    byId('again').focus();
    layout();
  };

  // ---- the series: every row the program writes, for the panel ----

  // The CSV's bytes as written, for the download: pieces handed to the
  // browser as Blobs (which it moves to disk as they grow) and the piece
  // being filled, so that a long run keeps little in the page. A Blob costs
  // the page about 1 ms a MiB to make, more than anything else it does with
  // a row (a busy run writes some 40 MB a second): a full piece waits for
  // the page to be idle, and only past kWaitingPieces of them is the oldest
  // made a Blob at once.
  const kPieceBytes = 4 << 20;
  const kWaitingPieces = 4;
  const csv = { blobs: [], waiting: [], spare: [], piece: new Uint8Array(kPieceBytes), used: 0, idlePending: false };

  function keepCsv(bytes) {
    let at = 0;
    while (at < bytes.length) {
      const taken = Math.min(bytes.length - at, kPieceBytes - csv.used);
      csv.piece.set(bytes.subarray(at, at + taken), csv.used);
      csv.used += taken;
      at += taken;
      if (csv.used === kPieceBytes) {
        csv.waiting.push(csv.piece);
        csv.piece = csv.spare.pop() || new Uint8Array(kPieceBytes);
        csv.used = 0;
        if (csv.waiting.length > kWaitingPieces) {
          blobOldestPiece();
        }
        blobPiecesWhenIdle();
      }
    }
  }

  function blobOldestPiece() {
    const piece = csv.waiting.shift();
    csv.blobs.push(new Blob([piece]));  // a copy: the piece is filled again
    csv.spare.push(piece);
  }

  function blobPiecesWhenIdle() {
    if (csv.idlePending || csv.waiting.length === 0) {
      return;
    }
    csv.idlePending = true;
    const whenIdle = window.requestIdleCallback || ((run) => setTimeout(run, 0));
    whenIdle(() => {
      csv.idlePending = false;
      if (csv.waiting.length > 0) {
        blobOldestPiece();
      }
      blobPiecesWhenIdle();
    });
  }

  // What the panel shows of the current setup (its newest row, the range
  // of its values, at most 1 << 16 of its rows for the chart, each with its
  // x, the generations stepped since the setup) is kept in the program, as
  // every row is written (PageSeries.h); here its fields, read afresh out of
  // the program's memory at each use (which may have grown meanwhile).
  let seriesShown = 0;  // the address of the program's PageSeries::Shown, once it runs
  let seriesNames = [];
  function seriesNow() {
    const word = seriesShown >> 2;
    const columns = seriesShown === 0 ? 0 : HEAP32[word];
    if (columns === 0) {
      return { names: [], width: 0, count: 0, steps: 0, low: 0, high: 1, latest: null, points: null };
    }
    if (seriesNames.length === 0) {
      seriesNames = UTF8ToString(HEAP32[word + 7], HEAP32[word + 8]).split(',');
    }
    const width = columns + 1;  // the columns, then x
    const count = HEAP32[word + 1];
    const latest = HEAP32[word + 5] >> 2;
    const points = HEAP32[word + 6] >> 2;
    return {
      names: seriesNames, width: width, count: count, steps: HEAP32[word + 2], low: HEAP32[word + 3],
      high: HEAP32[word + 4], latest: HEAP32.subarray(latest, latest + columns),
      points: HEAP32.subarray(points, points + count * width),
    };
  }

  // The device's writes (the rows since the page last ran, WebHost.h): the
  // bytes kept, the chart due to be drawn again.
  function writeSeries(stream, buffer, offset, length) {
    keepCsv(new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length));
    scheduleChart();
    return length;
  }

  // The points the chart holds, each as the CSV's columns.
  page.chartPoints = function () {
    const series = seriesNow();
    return Array.from({ length: series.count }, (_, point) =>
      Array.from(series.points.subarray(point * series.width, (point + 1) * series.width - 1)));
  };

  function downloadSeries() {
    if (csv.blobs.length === 0 && csv.waiting.length === 0 && csv.used === 0) {
      page.showNotice('no series yet: it starts with a Basic Setup');
      return;
    }
    const parts = csv.blobs.concat(csv.waiting, [csv.piece.subarray(0, csv.used)]);
    download(kSeriesName, new Blob(parts, { type: 'text/csv' }));
    page.offered.push(kSeriesName);
  }

  // ---- the companion panel: legend with the current values, chart ----

  function showLegend() {
    const series = seriesNow();
    const latest = series.count > 0 ? series.latest : null;
    const items = series.names.slice(2).map((name, number) =>
      '<li><span style="background:' + seriesColour(number) + '"></span>' + (number === 0 ? 'Sun' : name) +
      (latest ? ' ' + latest[number + 2] : '') + '</li>');
    byId('legend').innerHTML = '<li>' + (latest ? 'Generation ' + latest[1] : 'No points yet') + '</li>' +
      items.join('');
  }

  let chartDrawnAt = -Infinity;
  let chartPending = false;
  function scheduleChart() {
    if (chartPending || byId('panelBody').hidden) {
      return;
    }
    chartPending = true;
    const delay = Math.max(0, chartDrawnAt + kChartMilliseconds - performance.now());
    setTimeout(() => {
      chartPending = false;
      chartDrawnAt = performance.now();
      showLegend();
      drawChart();
    }, delay);
  }

  // The current setup's series: generations across, values up from 0 (or
  // the lowest below it) to the highest, each series in the graph's colour;
  // a column of the chart that holds many points shows their range.
  function drawChart() {
    const canvas = byId('chart');
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    const series = seriesNow();
    if (series.count === 0 || height < 20) {
      return;
    }
    const low = series.low;
    const high = series.high;
    const points = series.points;
    const count = series.count;
    const stride = series.width;
    const font = Math.round(11 * ratio);
    const left = font * 4;
    const bottom = height - font * 1.5;
    const steps = Math.max(1, series.steps);
    const y = (number) => bottom - ((number - low) / (high - low)) * (bottom - 2);
    // The points that fall on one pixel column, found once for every
    // series: run r is points runStarts[r] to runStarts[r + 1] - 1, at x
    // runPixels[r]. A column of many points shows their range.
    const runStarts = new Int32Array(count + 1);
    const runPixels = new Int32Array(count);
    let runs = 0;
    for (let point = 0, last = NaN; point < count; point++) {
      const pixel = Math.floor(left + (points[point * stride + stride - 1] / steps) * (width - left - 2));
      if (pixel !== last) {
        runStarts[runs] = point;
        runPixels[runs] = pixel;
        runs += 1;
        last = pixel;
      }
    }
    runStarts[runs] = count;
    context.font = font + 'px sans-serif';
    context.fillStyle = context.strokeStyle = '#aaa';
    context.beginPath();
    context.moveTo(left, 0);
    context.lineTo(left, bottom);
    context.lineTo(width, bottom);
    context.stroke();
    context.textAlign = 'right';
    context.fillText(String(high), left - 3, font);
    context.fillText(String(low), left - 3, bottom);
    context.textAlign = 'left';
    context.fillText('0', left, height - 2);
    context.textAlign = 'right';
    context.fillText('generation ' + series.steps, width - 2, height - 2);
    for (let column = 2; column < series.names.length; column++) {
      context.strokeStyle = seriesColour(column - 2);
      context.lineWidth = column === 2 ? ratio : 1.5 * ratio;
      context.setLineDash(column === 2 ? [4 * ratio, 3 * ratio] : []);
      context.beginPath();
      for (let run = 0; run < runs; run++) {
        const pixel = runPixels[run];
        const end = runStarts[run + 1] * stride + column;
        let at = runStarts[run] * stride + column;
        const first = points[at];
        let least = first;
        let most = first;
        for (at += stride; at < end; at += stride) {
          const number = points[at];
          least = number < least ? number : least;
          most = number > most ? number : most;
        }
        context[run === 0 ? 'moveTo' : 'lineTo'](pixel, y(first));
        context.lineTo(pixel, y(least));
        context.lineTo(pixel, y(most));
        context.lineTo(pixel, y(points[end - stride]));
      }
      context.stroke();
    }
    canvas.setAttribute('aria-label', 'Chart of the series over ' + series.steps + ' generations, values from ' +
      low + ' to ' + high + '; now ' + series.names.slice(2).map((name, number) =>
      (number === 0 ? 'Sun' : name) + ' ' + series.latest[number + 2]).join(', '));
  }

  function togglePanel() {
    const body = byId('panelBody');
    body.hidden = !body.hidden;
    const button = byId('panelToggle');
    button.setAttribute('aria-expanded', String(!body.hidden));
    button.textContent = body.hidden ? 'Show' : 'Hide';
    scheduleChart();
  }

  // ---- the session's keys: kept for a reload, and for a link ----

  // The keys the program took, as its --record-keys writes them into
  // kKeysDevice, kept as runs of one key-script step (its {wait}s left
  // out: the program drops keys typed ahead only at the failure end, and
  // a session kept for resuming has not gone past that end's key).
  const session = { runs: [], pending: '', storePending: false };
  const keysDecoder = new TextDecoder();
  const kMaxRepeat = 1000000;  // the most a {repeat N KEY} of a key script may count

  // Adds `count` of one step to the kept runs.
  function keepSteps(step, count) {
    while (count > 0) {
      const last = session.runs[session.runs.length - 1];
      if (last && last.step === step && last.count < kMaxRepeat) {
        const added = Math.min(count, kMaxRepeat - last.count);
        last.count += added;
        count -= added;
      } else {
        session.runs.push({ step: step, count: 0 });
      }
    }
  }

  // Where the run of one character that starts at `at` ends: pieces of
  // the run twice as long each time, then half as long, are compared
  // whole, so that a run costs some comparisons in the browser's own code
  // rather than a step of script a character.
  function runEnd(text, at) {
    let piece = text[at];
    let end = at + 1;
    while (text.startsWith(piece, end)) {
      end += piece.length;
      piece += piece;
    }
    while (piece.length > 1) {
      piece = piece.slice(0, piece.length >> 1);
      if (text.startsWith(piece, end)) {
        end += piece.length;
      }
    }
    return end;
  }

  const kOpenBrace = '{'.charCodeAt(0);
  const kNewLine = '\n'.charCodeAt(0);

  function writeKeys(stream, buffer, offset, length) {
    // The keys taken since the page last ran (WebHost.h), in one write.
    const text = session.pending + keysDecoder.decode(new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length));
    let at = 0;
    while (at < text.length) {
      const code = text.charCodeAt(at);
      if (code !== kOpenBrace) {
        // A run of one character, a key spelled as itself (most keys come
        // so, auto-run's and a {repeat}'s) or new lines, taken at once.
        const end = runEnd(text, at);
        if (code !== kNewLine) {
          keepSteps(text[at], end - at);
        }
        at = end;
        continue;
      }
      let step = '{{';
      if (text[at + 1] !== '{') {
        const end = text.indexOf('}', at);
        if (end < 0) {
          break;  // the rest of the step comes with the next write
        }
        step = text.slice(at, end + 1);
      }
      at += step.length;
      if (step !== '{wait}') {
        keepSteps(step, 1);
      }
    }
    session.pending = text.slice(at);
    storeSessionSoon();
    return length;
  }

  // The kept keys as a key script, each run of four or more of one key as
  // {repeat N KEY} (a blank, '{' and '}' cannot be written so, and stay as
  // they are).
  function sessionScript() {
    return session.runs.map((run) => {
      const key = run.step.length > 1 ? run.step.slice(1, -1) : run.step;
      const repeatable = run.count >= 4 && run.step !== '{{' && !' {}'.includes(key);
      return repeatable ? '{repeat ' + run.count + ' ' + key + '}' : run.step.repeat(run.count);
    }).join('');
  }

  // An address whose ?keys= brings a new page to where this one is.
  page.shareLink = function () {
    return window.location.origin + window.location.pathname + '?keys=' + encodeURIComponent(sessionScript());
  };

  function copyLink() {
    const link = page.shareLink();
    navigator.clipboard.writeText(link).then(() => page.showNotice('link copied'),
                                             () => page.showNotice('copy this link: ' + link));
  }

  function storeSession() {
    session.storePending = false;
    if (page.exitStatus === null && session.runs.length > 0) {
      try {
        localStorage.setItem(kSessionStore, JSON.stringify({ address: addressScript, keys: sessionScript() }));
      } catch (error) {
        // No storage (a private window, or full): no resuming, nothing else lost.
      }
    }
  }

  function storeSessionSoon() {
    if (!session.storePending) {
      session.storePending = true;
      setTimeout(storeSession, kStoreMilliseconds);
    }
  }

  function forgetSession() {
    session.storePending = false;
    try {
      localStorage.removeItem(kSessionStore);
    } catch (error) {
      // Nothing was kept.
    }
  }

  // The keys of the session kept by an earlier load of this same address
  // (a reload, or the page opened again after a crash or a closed tab);
  // null when there is none. An address with other keys asks for those.
  function keptSession() {
    try {
      const kept = JSON.parse(localStorage.getItem(kSessionStore));
      return kept && kept.address === addressScript ? kept.keys : null;
    } catch (error) {
      return null;
    }
  }

  // ---- the program's start ----

  // The address's key script, its '+' kept (URLSearchParams reads it as a
  // blank, as forms write one).
  function addressKeys() {
    const match = /[?&]keys=([^&]*)/.exec(window.location.search);
    try {
      return match ? decodeURIComponent(match[1]) : null;
    } catch (error) {
      page.writeText('The keys= part of the address is not valid (a % must be followed by two hex digits): ' +
                     'the program starts without it.\n');
      return null;
    }
  }

  const addressScript = addressKeys();

  // The program's arguments: the page's two devices, then the key script
  // (the address's, or the kept session's when the user resumes it).
  const programArguments = ['--csv', kSeriesDevice, '--record-keys', kKeysDevice];
  Module.arguments = programArguments;
  function startWith(keys) {
    if (keys) {
      programArguments.push('--keys', keys);
    }
  }

  // Pushed: the title picture's loader has its own step there.
  (Module.preRun = Module.preRun || []).push(() => {
    // Not seekable: written as they come, in order, even opened to append.
    const devices = [[kSeriesDevice, writeSeries], [kKeysDevice, writeKeys]];
    devices.forEach(([path, write], minor) => {
      const device = FS.makedev(64, minor);
      FS.registerDevice(device, { open: (stream) => { stream.seekable = false; }, write: write });
      FS.mkdev(path, device);
    });
    // An unfinished session from before a reload, a crash or a closed
    // page: the program waits for the user to resume it or start over.
    const kept = keptSession();
    if (!kept) {
      startWith(addressScript);
      return;
    }
    addRunDependency('resume');
    const offer = byId('resume');
    offer.hidden = false;
    const choose = (keys) => {
      offer.hidden = true;
      forgetSession();
      startWith(keys);
      removeRunDependency('resume');
    };
    offer.querySelector('[data-action=resume]').onclick = () => choose(kept);
    offer.querySelector('[data-action=start-over]').onclick = () => choose(addressScript);
    offer.querySelector('[data-action=resume]').focus();
  });
  Module.print = (line) => page.writeText(line + '\n');
  Module.printErr = (line) => page.writeText(line + '\n');
  Module.onRuntimeInitialized = () => {
    page.startedAt = performance.now();
    seriesShown = Module._foodwebSeriesShown();
  };
  Module.onExit = (exitStatus) => page.ended(exitStatus);
  Module.onAbort = (what) => {
    page.writeText('The program stopped: ' + what + '\n');
    page.ended(-1);
  };

  function start() {
    // A button clicked gives the focus back to the frame, so that the next
    // keys reach the program; one pressed from the keyboard keeps it.
    const onClick = (element, run) => element.addEventListener('click', (event) => {
      run();
      if (event.detail > 0 && page.exitStatus === null) {
        display().focus({ preventScroll: true });
      }
    });
    onClick(byId('fullscreen'), toggleFullscreen);
    onClick(byId('save'), saveScreenshot);
    onClick(byId('autorun'), toggleAutoRun);
    onClick(byId('gif'), () => sendCommand('gif'));
    onClick(byId('csv'), downloadSeries);
    onClick(byId('link'), copyLink);
    onClick(byId('panelToggle'), togglePanel);
    for (const button of byId('pad').querySelectorAll('button')) {
      onClick(button, () => scriptKeys(button.dataset.key).forEach(deliverKey));
    }
    // A tap on the frame types a blank; during a typed line, where a blank
    // is part of the answer, it brings up the phone's keyboard instead.
    display().addEventListener('click', () => {
      if (wait === 'lineInput') {
        byId('typing').focus();
      } else {
        scriptKeys(' ').forEach(deliverKey);
      }
    });
    byId('keyboard').addEventListener('click', () => byId('typing').focus());
    byId('typing').addEventListener('beforeinput', onTyping);
    byId('again').addEventListener('click', () => window.location.reload());
    document.addEventListener('keydown', onKeyDown);
    document.addEventListener('fullscreenchange', layout);
    document.addEventListener('visibilitychange', onVisibility);
    window.addEventListener('pagehide', storeSession);
    new ResizeObserver(layout).observe(byId('stage'));
    showAutoRun();
    // Served (not the single file from disk): installable, and offline
    // once the service worker has the files.
    if ('serviceWorker' in navigator && window.location.protocol.startsWith('http')) {
      const manifest = document.createElement('link');
      manifest.rel = 'manifest';
      manifest.href = 'manifest.webmanifest';
      document.head.append(manifest);
      navigator.serviceWorker.register('service-worker.js').catch(() => {});
    }
  }
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', start);
  } else {
    start();
  }
})();
