// The page's side of the web back end (WebHost.cpp calls Module.page), run
// before the program starts: the frame canvas and its scaled display, the
// keyboard, the page's own keys and buttons, the text area, the end of the
// session. Nothing here polls: the program sleeps on a promise that the next
// key event resolves, and the page draws only when a frame is presented or
// the display changes size.
//
// Page keys (never passed to the program, kPageKeys below): F12 saves a PNG
// of the frame, Alt+Enter toggles full screen, F8 toggles auto-run and F9
// starts and stops an animated GIF recording (the window's F5 and F9, sent
// to the program's host layers as commands). The browser takes F5
// (reload), F6 (address bar), F7 (caret browsing) and F11 (full screen)
// for itself, and F12 (developer tools) unless the page keeps it.
//
// The program records the population series into foodweb.csv in its
// in-memory file system; the files it finishes (that series at its end, a
// GIF recording when it stops) come back through offerFile and are
// downloaded.
//
// The address may carry a key script, ?keys=..., typed ahead of the
// keyboard exactly as --keys types it; it names no files.
(function () {
  'use strict';

  const kWidth = 320;
  const kHeight = 200;
  const kAspectWidth = 320;  // the frame as a 4:3 display shows it
  const kAspectHeight = 240;
  const kRefreshMilliseconds = 1000 / 60;
  const kNoticeMilliseconds = 3000;

  // What WebHost.cpp's pageTakeKey decodes: kind << 8 | code.
  const kCharacterKey = 1;
  const kExtendedKey = 2;
  const kBreakKey = 3;
  const kHostCommandKey = 4;
  const kAutoRunCommand = 1;
  const kGifCommand = 2;
  const kSeriesFile = 'foodweb.csv';

  // PC scan codes of the keys without a character, by KeyboardEvent.key
  // (the keypad without Num Lock reports the same names).
  const kScanCodes = {
    F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68, F11: 133,
    Home: 71, ArrowUp: 72, PageUp: 73, ArrowLeft: 75, ArrowRight: 77,
    End: 79, ArrowDown: 80, PageDown: 81, Insert: 82, Delete: 83,
  };
  const kControlCharacters = { Enter: 13, Backspace: 8, Escape: 27, Tab: 9 };

  const byId = (id) => document.getElementById(id);
  const frameCanvas = document.createElement('canvas');
  frameCanvas.width = kWidth;
  frameCanvas.height = kHeight;
  const frameContext = frameCanvas.getContext('2d');

  const page = {
    frameCanvas: frameCanvas,
    // Read by tests/web and bench/web: when the program started (page
    // clock), how often it began to sleep for a key and when it last did,
    // whether it sleeps now, how many frames were drawn and when, when the
    // last key came, the exit status.
    startedAt: null,
    keyWaitsStarted: 0,
    keyWaitStartedAt: null,
    waitingForKey: false,
    presents: 0,
    exitStatus: null,
    firstPresentAt: null,
    lastPresentAt: null,
    lastKeyAt: null,
    offered: [],  // the names of the files the program handed over
  };
  Module.page = page;
  window.foodwebPage = page;

  const typed = [];
  let wakeProgram = null;
  let savedCount = 0;
  let noticeTimer = null;

  // ---- the display: the frame at 4:3, integer prescale then smooth ----

  function display() { return byId('screen'); }

  function layout() {
    const canvas = display();
    const stage = byId('stage');
    const areaWidth = stage.clientWidth;
    const areaHeight = stage.clientHeight;
    if (areaWidth === 0 || areaHeight === 0) {
      return;
    }
    // The largest 4:3 box that fits, in CSS pixels.
    const width = Math.min(areaWidth, Math.floor(areaHeight * kAspectWidth / kAspectHeight));
    const height = Math.floor(width * kAspectHeight / kAspectWidth);
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    // The backing store: the frame enlarged by whole factors to at least the
    // device pixels shown, so the browser's smooth scaling only shrinks it a
    // little: every pixel stays sharp and every row the same height.
    const ratio = window.devicePixelRatio || 1;
    const backingWidth = kWidth * Math.max(1, Math.ceil(width * ratio / kWidth));
    const backingHeight = kHeight * Math.max(1, Math.ceil(height * ratio / kHeight));
    if (canvas.width !== backingWidth || canvas.height !== backingHeight) {
      canvas.width = backingWidth;
      canvas.height = backingHeight;
    }
    redraw();
  }

  // The frame's rows firstRow..firstRow+rowCount-1 (all of them by
  // default) enlarged onto the display. The backing store is a whole
  // multiple of the frame, so a band drawn alone gives the same pixels as
  // the whole frame drawn, and the browser redraws only that band.
  function redraw(firstRow = 0, rowCount = kHeight) {
    const canvas = display();
    const context = canvas.getContext('2d');
    const scale = canvas.height / kHeight;
    context.imageSmoothingEnabled = false;
    context.drawImage(frameCanvas, 0, firstRow, kWidth, rowCount, 0, firstRow * scale, canvas.width, rowCount * scale);
  }

  page.enterGraphics = function () {
    document.body.classList.add('graphics');
    layout();
  };

  page.leaveGraphics = function () {
    document.body.classList.remove('graphics');
  };

  page.present = function (rgbaPointer, firstRow, rowCount) {
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgbaPointer, kWidth * kHeight * 4);
    frameContext.putImageData(new ImageData(pixels, kWidth, kHeight), 0, 0, 0, firstRow, kWidth, rowCount);
    redraw(firstRow, rowCount);
    page.presents += 1;
    page.lastPresentAt = performance.now();
    if (page.firstPresentAt === null) {
      page.firstPresentAt = page.lastPresentAt;
    }
  };

  page.refreshInterval = function () { return kRefreshMilliseconds; };

  // ---- text ----

  // Text mode and diagnostics alike, as a terminal shows them: '\b' steps
  // back over the character before it.
  let shownText = '';
  page.writeText = function (text) {
    for (const character of text) {
      shownText = character === '\b' ? shownText.slice(0, -1) : shownText + character;
    }
    const area = byId('text');
    area.textContent = shownText;
    area.hidden = false;
  };

  page.showNotice = function (text) {
    const notice = byId('notice');
    notice.textContent = text;
    notice.hidden = false;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => { notice.hidden = true; }, kNoticeMilliseconds);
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
      return kBreakKey << 8;
    }
    if (event.ctrlKey && !event.altKey && !event.metaKey && event.key.toLowerCase() === 'c') {
      return kCharacterKey << 8 | 3;
    }
    if (event.key in kControlCharacters) {
      return kCharacterKey << 8 | kControlCharacters[event.key];
    }
    if (event.key in kScanCodes) {
      return kExtendedKey << 8 | kScanCodes[event.key];
    }
    // Printable ASCII; Ctrl+Alt is AltGr on some layouts.
    const altGr = event.ctrlKey && event.altKey;
    if (event.key.length === 1 && (!event.ctrlKey || altGr) && !event.metaKey) {
      const code = event.key.charCodeAt(0);
      if (code >= 32 && code <= 126) {
        return kCharacterKey << 8 | code;
      }
    }
    return null;
  }

  // The page's own keys, never passed to the program as keys.
  const kPageKeys = [
    { matches: (event) => event.key === 'Enter' && event.altKey, run: () => toggleFullscreen() },
    { matches: (event) => event.key === 'F12', run: () => saveScreenshot() },
    { matches: (event) => event.key === 'F8', run: () => sendCommand(kAutoRunCommand) },
    { matches: (event) => event.key === 'F9', run: () => sendCommand(kGifCommand) },
  ];

  function onKeyDown(event) {
    if (event.isComposing) {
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
    if (page.exitStatus !== null) {
      return;  // after the end, keys are the page's ("Play again" has the focus)
    }
    const key = programKey(event);
    if (key === null) {
      return;
    }
    event.preventDefault();
    page.lastKeyAt = event.timeStamp;
    deliver(key);
  }

  // ---- the page's own commands ----

  // Auto-run and the GIF recording belong to the program's host layers:
  // they get the command in their next poll, in order with the keys.
  function sendCommand(command) {
    if (page.exitStatus === null) {
      deliver(kHostCommandKey << 8 | command);
    }
  }

  function download(name, blob) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
  }

  // A file the program finished writing, as its bytes.
  page.offerFile = function (name, bytes) {
    const types = { csv: 'text/csv', gif: 'image/gif' };
    download(name, new Blob([bytes], { type: types[name.split('.').pop()] || 'application/octet-stream' }));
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
    frameCanvas.toBlob((blob) => {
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
    document.body.classList.add('ended');
    byId('status').textContent = String(exitStatus);
    byId('end').hidden = false;
    byId('again').focus();
  };

  // ---- the program's start ----

  const keys = new URLSearchParams(window.location.search).get('keys');
  Module.arguments = ['--csv', kSeriesFile].concat(keys ? ['--keys', keys] : []);
  Module.print = (line) => page.writeText(line + '\n');
  Module.printErr = (line) => page.writeText(line + '\n');
  Module.onRuntimeInitialized = () => { page.startedAt = performance.now(); };
  // The program's files live in Emscripten's in-memory file system, which
  // grows a file past 1 MB by an eighth at a time, copying it whole each
  // time: the series of a long run was copied over and over. Doubling
  // copies each byte about once.
  Module.preRun = (Module.preRun || []).concat(() => {
    const expand = MEMFS.expandFileStorage;
    MEMFS.expandFileStorage = (node, capacity) => {
      const held = node.contents ? node.contents.length : 0;
      expand(node, capacity > held ? Math.max(capacity, 2 * held) : capacity);
    };
  });
  Module.onExit = (exitStatus) => page.ended(exitStatus);
  Module.onAbort = (what) => {
    page.writeText('The program stopped: ' + what + '\n');
    page.ended(-1);
  };

  function start() {
    // A button gives the focus back, so that Enter and the blank bar reach
    // the program rather than pressing the button again.
    const onClick = (id, run) => byId(id).addEventListener('click', (event) => {
      event.currentTarget.blur();
      run();
    });
    onClick('fullscreen', toggleFullscreen);
    onClick('save', saveScreenshot);
    onClick('autorun', () => sendCommand(kAutoRunCommand));
    onClick('gif', () => sendCommand(kGifCommand));
    byId('again').addEventListener('click', () => window.location.reload());
    document.addEventListener('keydown', onKeyDown);
    window.addEventListener('resize', layout);
    document.addEventListener('fullscreenchange', layout);
    layout();
  }
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', start);
  } else {
    start();
  }
})();
