#!/usr/bin/env python3
"""The page in real headless Chromium, against the native headless program.

    page_test.py --site DIR --single FILE.html --native BINARY --back-gif FILE --axe axe.min.js

At each stop the page is reached with the same keys as a native headless
run (?keys=... for the page, --keys for the program); the page's frame
canvas must equal the native screenshot expanded through its palette, and
the text grid read off the canvas must equal the native --text-dump. The
page is served on 127.0.0.1 from inside the test. Besides: keys typed ahead
on the keyboard arrive in order, the program's end shows the native exit
status, an idle page starts no key waits and no timers, "Download CSV"
gives the series the native run writes (and nothing downloads by itself),
a GIF recorded on the page is the frames the canvas showed, auto-run types
only at the simulation screen and pauses in a hidden page, a session
played with taps at phone size shows the native frame and fits the screen,
Tab reaches the page's controls, the live region says what the screen
shows, axe-core finds no violation, the chart holds the CSV's points, the
page runs offline once installed, and the page never reports an error.
"""
import argparse
import base64
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import zlib

from PIL import Image, ImageSequence
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

WIDTH, HEIGHT = 320, 200
CELL = 8
SETTLE_TIMEOUT = 30  # seconds; a hang guard, not a time limit
SHORTEST_GIF_DELAY = 0.02  # seconds; a recording merges frames shown closer together

OPTIONS = None  # the command line, read in main()

# Run before any script of the page: counts what would make an idle page
# spend time (timers, animation frames, posted messages) and keeps every
# error and warning the page reports.
WATCH_SCRIPT = r"""
(() => {
  const counts = {setTimeout: 0, setInterval: 0, requestAnimationFrame: 0, postMessage: 0};
  const errors = [];
  window.__watch = {counts, errors};
  for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame']) {
    const original = window[name];
    window[name] = function (...args) { counts[name] += 1; return original.apply(this, args); };
  }
  const post = MessagePort.prototype.postMessage;
  MessagePort.prototype.postMessage = function (...args) { counts.postMessage += 1; return post.apply(this, args); };
  window.addEventListener('error', (event) => errors.push('error: ' + event.message));
  window.addEventListener('unhandledrejection', (event) => errors.push('unhandled rejection: ' + event.reason));
  for (const level of ['error', 'warn']) {
    const original = console[level];
    console[level] = function (...args) { errors.push(level + ': ' + args.join(' ')); return original.apply(this, args); };
  }
})();
"""

READ_CANVAS = r"""
const data = foodwebPage.frameCanvas.getContext('2d').getImageData(0, 0, 320, 200).data;
let bytes = '';
for (let i = 0; i < data.length; i += 4) {
  bytes += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
}
return btoa(bytes);
"""


# ---- the native side ----

def read_png(path):
    """(width, height, pixel bytes, palette) of an 8-bit PNG: indexed (one
    byte a pixel, the PLTE entries as (r, g, b)), RGB or RGBA."""
    with open(path, 'rb') as file:
        data = file.read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', path
    position, idat, palette = 8, b'', []
    width = height = size = 0
    while position < len(data):
        length, kind = struct.unpack('>I4s', data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b'IHDR':
            width, height, depth, colour_type, _, _, interlace = struct.unpack('>IIBBBBB', body)
            size = {3: 1, 2: 3, 6: 4}[colour_type]
            assert depth == 8 and interlace == 0, 'not an 8-bit PNG without interlace'
        elif kind == b'PLTE':
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b'IDAT':
            idat += body
    raw = zlib.decompress(idat)
    stride = width * size
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        filter_type, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            left = line[x - size] if x >= size else 0
            up = previous[x]
            up_left = previous[x - size] if x >= size else 0
            if filter_type == 1:
                line[x] = (line[x] + left) & 0xFF
            elif filter_type == 2:
                line[x] = (line[x] + up) & 0xFF
            elif filter_type == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif filter_type == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else up_left)
                line[x] = (line[x] + predictor) & 0xFF
        rows.append(bytes(line))
        previous = line
    pixels = b''.join(rows)
    if size == 4:  # RGBA: the colour only, every pixel opaque
        assert all(alpha == 255 for alpha in pixels[3::4]), 'transparent pixels'
        pixels = b''.join(pixels[i:i + 3] for i in range(0, len(pixels), 4))
    return width, height, pixels, palette


class NativeRun:
    """The native program run headless with a key script in a fresh folder."""

    def __init__(self, script):
        folder = tempfile.mkdtemp(prefix='foodweb-web-native-')
        try:
            shutil.copy(OPTIONS.back_gif, os.path.join(folder, 'back.gif'))
            result = subprocess.run(
                [OPTIONS.native, '--headless', '--keys', script, '--screenshot', 'shot.png',
                 '--text-dump', 'dump.txt'], cwd=folder, capture_output=True, text=True, timeout=60)
            self.status = result.returncode
            self.output = result.stdout + result.stderr
            _, _, self.indexes, self.palette = read_png(os.path.join(folder, 'shot.png'))
            with open(os.path.join(folder, 'dump.txt')) as dump:
                self.text = dump.read().splitlines()
        finally:
            shutil.rmtree(folder)

    def rgb(self):
        return b''.join(bytes(self.palette[index]) for index in self.indexes)


def native_run(keys, *options):
    """The native program's exit status and the bytes of the files named
    after --csv and the like in `options`, run headless on `keys`."""
    folder = tempfile.mkdtemp(prefix='foodweb-web-native-')
    try:
        shutil.copy(OPTIONS.back_gif, os.path.join(folder, 'back.gif'))
        result = subprocess.run([OPTIONS.native, '--headless', '--keys', keys] + list(options),
                                cwd=folder, capture_output=True, timeout=60)
        files = {}
        for option, name in zip(options[::2], options[1::2]):
            with open(os.path.join(folder, name), 'rb') as file:
                files[option] = file.read()
        return result.returncode, files
    finally:
        shutil.rmtree(folder)


def native_csv(keys):
    return native_run(keys, '--csv', 'series.csv')[1]['--csv']


def native_status(keys):
    return native_run(keys)[0]


# ---- reading the text grid off the canvas ----

def cell_pixels(rgb, row, column):
    """The 64 RGB triples of a text cell, row by row."""
    pixels = []
    for dy in range(CELL):
        start = ((row * CELL + dy) * WIDTH + column * CELL) * 3
        pixels += [rgb[start + 3 * dx:start + 3 * dx + 3] for dx in range(CELL)]
    return pixels


class GlyphTable:
    """Glyph shapes learned from native runs: the cells their text dumps name.

    A canvas cell is then read as a dump reads screen memory: all background
    a blank, exactly a known glyph in the text colour on the background that
    character, anything else '#'. Colours are compared as the palette shows
    them (entries 15 and 0).
    """

    def __init__(self):
        self.shapes = {}

    def learn(self, native):
        for row, line in enumerate(native.text):
            for column, character in enumerate(line):
                if character not in ' #':
                    cell = [native.indexes[(row * CELL + dy) * WIDTH + column * CELL + dx]
                            for dy in range(CELL) for dx in range(CELL)]
                    self.shapes[tuple(index == 15 for index in cell)] = character

    def read(self, rgb, palette):
        text, background = bytes(palette[15]), bytes(palette[0])
        lines = []
        for row in range(25):
            line = ''
            for column in range(40):
                pixels = cell_pixels(rgb, row, column)
                if all(pixel == background for pixel in pixels):
                    line += ' '
                elif all(pixel in (text, background) for pixel in pixels):
                    line += self.shapes.get(tuple(pixel == text for pixel in pixels), '#')
                else:
                    line += '#'
            lines.append(line)
        return lines


def write_ppm(path, rgb):
    with open(path, 'wb') as file:
        file.write(b'P6 320 200 255\n' + rgb)


# ---- the browser ----

class Browser:
    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix='foodweb-web-chromium-')
        options = webdriver.ChromeOptions()
        options.binary_location = OPTIONS.chromium
        arguments = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                     '--disable-component-update', '--disable-sync', '--window-size=1024,768',
                     '--user-data-dir=' + self.profile]
        if os.geteuid() == 0:
            arguments.append('--no-sandbox')  # Chromium refuses to start its sandbox as root
        for argument in arguments:
            options.add_argument(argument)
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
        self.driver = webdriver.Chrome(service=Service(OPTIONS.chromedriver), options=options)
        self.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': WATCH_SCRIPT})
        self.downloads = None
        self.fresh_downloads()

    def fresh_downloads(self):
        """Downloads go into a new empty folder from now on."""
        if self.downloads:
            shutil.rmtree(self.downloads, ignore_errors=True)
        self.downloads = tempfile.mkdtemp(prefix='foodweb-web-downloads-')
        self.driver.execute_cdp_cmd('Page.setDownloadBehavior', {'behavior': 'allow', 'downloadPath': self.downloads})

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)
        shutil.rmtree(self.downloads, ignore_errors=True)

    def downloaded(self, name):
        """The path of a finished download, waiting for it a little."""
        path = os.path.join(self.downloads, name)
        deadline = time.monotonic() + SETTLE_TIMEOUT
        # Chromium puts an empty file under the final name while the bytes
        # still go to a .crdownload beside it: done is the name without one.
        while time.monotonic() < deadline and (
                not os.path.exists(path)
                or any(entry.endswith('.crdownload') for entry in os.listdir(self.downloads))):
            time.sleep(0.05)
        return path

    def script(self, code, *arguments):
        return self.driver.execute_script(code, *arguments)

    def open(self, address, keys=None, kept_session=False):
        """Opens the page and waits for it to settle; without a session of
        an earlier page kept there unless asked for."""
        if not kept_session:
            self.forget_sessions(address)
        if keys is not None:
            address += '?keys=' + urllib.parse.quote(keys, safe='')
        self.driver.get(address)
        self.settle()

    def forget_sessions(self, address):
        """Leaves the page (which keeps its session as it goes) and forgets
        what pages of the address kept."""
        parts = urllib.parse.urlsplit(address)
        if parts.scheme.startswith('http'):
            self.driver.get('about:blank')
            self.driver.execute_cdp_cmd('Storage.clearDataForOrigin', {
                'origin': parts.scheme + '://' + parts.netloc, 'storageTypes': 'local_storage'})

    def state(self):
        return self.script('return foodwebPage && {waiting: foodwebPage.waitingForKey, '
                           'waits: foodwebPage.keyWaitsStarted, presents: foodwebPage.presents, '
                           'status: foodwebPage.exitStatus, counts: Object.assign({}, __watch.counts)}')

    def settle(self):
        """Waits until the program sleeps for a key or has ended."""
        deadline = time.monotonic() + SETTLE_TIMEOUT
        while time.monotonic() < deadline:
            if self.script('return !!window.foodwebPage && '
                           '(foodwebPage.waitingForKey || foodwebPage.exitStatus !== null)'):
                return
            time.sleep(0.02)
        raise AssertionError('the page neither waits for a key nor ends: %r' % self.state())

    def canvas(self):
        return base64.b64decode(self.script(READ_CANVAS))

    def record_keys_taken(self):
        """From now on window.__taken lists what the program takes from the
        page, as [kind, code] pairs (1 a character, 2 a scan code, 3 a
        break, 4 a host command)."""
        self.script('window.__taken = []; const take = foodwebPage.takeKey; '
                    'foodwebPage.takeKey = () => { const key = take(); '
                    'if (key) { __taken.push([key >> 8, key & 255]); } return key; };')

    def keys_taken(self):
        return [tuple(pair) for pair in self.script('return __taken')]

    def wait_for_end(self):
        deadline = time.monotonic() + SETTLE_TIMEOUT
        while self.state()['status'] is None and time.monotonic() < deadline:
            time.sleep(0.02)
        return self.state()['status']

    def page_text(self):
        return self.script("return document.getElementById('text').textContent")

    def errors(self):
        logged = [entry['message'] for entry in self.driver.get_log('browser') if entry['level'] == 'SEVERE']
        return self.script('return __watch.errors') + logged

    def type_keys(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def press_ctrl(self, key):
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys(key).key_up(Keys.CONTROL).perform()


def repeated(key, count):
    return key * count


# The stops: the keys after which both runs wait, as a native key script.
STOPS = [
    ('title', ''),
    ('credits', 't'),
    ('menu', 'tt'),
    ('simulation', 'tt1{Enter}'),
    ('after steps', 'tt1{Enter}sss+s--s'),
    ('graph only', 'tt1{Enter}sgsss'),
    ('rate editor', 'tt1{Enter}sb1{Enter}b{Enter}+++-'),
    ('refused answer', 'tt40000{Enter}abc{Enter}'),
    # Sunlight 5000 in graph-only mode: the 19th step overflows.
    ('failure end', 'tt1{Enter}' + repeated('+', 190) + 'g' + repeated('s', 19)),
]


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = subprocess.Popen([sys.executable, OPTIONS.serve, OPTIONS.site, '0'],
                                      stdout=subprocess.PIPE, text=True)
        cls.address = cls.server.stdout.readline().strip()
        cls.browser = Browser()
        cls.glyphs = GlyphTable()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.terminate()
        cls.server.wait()

    def tearDown(self):
        self.assertEqual(self.browser.errors(), [], 'the page reported errors')

    def expect_same_frame(self, name, native):
        """The canvas shows the native frame, and reads as its text dump."""
        self.glyphs.learn(native)
        shown = self.browser.canvas()
        expected = native.rgb()
        if shown != expected:
            differing = [i // 3 for i in range(0, len(expected), 3) if shown[i:i + 3] != expected[i:i + 3]]
            folder = os.environ.get('FOODWEB_WEB_ACTUAL_DIR', tempfile.gettempdir())
            stem = os.path.join(folder, 'web-' + name.replace(' ', '-'))
            write_ppm(stem + '-ACTUAL.ppm', shown)
            write_ppm(stem + '-EXPECTED.ppm', expected)
            first = differing[0]
            self.fail('%s: %d pixels differ, the first at (%d, %d): page %s, native %s (images in %s-*.ppm)' % (
                name, len(differing), first % WIDTH, first // WIDTH, tuple(shown[3 * first:3 * first + 3]),
                tuple(expected[3 * first:3 * first + 3]), stem))
        self.assertEqual(self.glyphs.read(shown, native.palette), native.text, name + ': text grid')

    def test_every_stop_shows_the_native_frame(self):
        for name, keys in STOPS:
            with self.subTest(stop=name):
                native = NativeRun(keys)
                self.browser.open(self.address, keys)
                state = self.browser.state()
                self.assertTrue(state['waiting'], name + ': the page waits for a key')
                self.expect_same_frame(name, native)
                if name == 'failure end':
                    self.assertEqual(self.browser.page_text(), native.output, 'the failure report on the page')
                else:
                    self.assertEqual(self.browser.page_text(), '', name + ': nothing in the text area')

    def test_an_idle_page_starts_no_key_waits_and_no_timers(self):
        for name, keys in [('title', ''), ('simulation', 'tt1{Enter}ss'), ('failure end', STOPS[-1][1])]:
            with self.subTest(stop=name):
                self.browser.open(self.address, keys)
                before = self.browser.state()
                time.sleep(1)
                after = self.browser.state()
                self.assertEqual(after, before, name + ': the idle page did something')
                self.assertEqual(after['waits'], before['waits'])

    def test_keys_typed_ahead_on_the_keyboard_arrive_in_order(self):
        # Typed in one go while the first title screen waits: the keys queue
        # up and the program takes them one by one, in order.
        keys = 'tt1{Enter}ss+s-s'
        native = NativeRun(keys)
        self.browser.open(self.address)
        self.browser.type_keys('tt1', Keys.ENTER, 'ss+s-s')
        self.browser.settle()
        self.expect_same_frame('typed ahead', native)

    def test_keyboard_keys_follow_the_address_script(self):
        # Each key pressed once the program sleeps; "+" and "-" show only on
        # the pass after the one that took them.
        native = NativeRun('tt1{Enter}ss+s-')
        self.browser.open(self.address, 'tt1{Enter}s')
        for key in 's+s-':
            self.browser.type_keys(key)
            self.browser.settle()
        self.expect_same_frame('script then keyboard', native)

    def test_keys_reach_the_program_spelled_as_the_window_spells_them(self):
        # On the simulation screen, which ignores all of these. The page's
        # answers to the program are kind << 8 | code: 1 a character, 2 a
        # PC scan code, 3 a break. (Tab moves the focus: the pad types it.)
        self.browser.open(self.address, 'tt1{Enter}')
        self.browser.record_keys_taken()
        character, scan = 1, 2
        cases = [
            ('a', (character, ord('a'))), ('Z', (character, ord('Z'))), ('~', (character, ord('~'))),
            (' ', (character, 32)), (Keys.ENTER, (character, 13)), (Keys.BACKSPACE, (character, 8)),
            (Keys.ESCAPE, (character, 27)),
            (Keys.F1, (scan, 59)), (Keys.F4, (scan, 62)), (Keys.F10, (scan, 68)),
            (Keys.HOME, (scan, 71)), (Keys.ARROW_UP, (scan, 72)), (Keys.PAGE_UP, (scan, 73)),
            (Keys.ARROW_LEFT, (scan, 75)), (Keys.ARROW_RIGHT, (scan, 77)), (Keys.END, (scan, 79)),
            (Keys.ARROW_DOWN, (scan, 80)), (Keys.PAGE_DOWN, (scan, 81)), (Keys.INSERT, (scan, 82)),
            (Keys.DELETE, (scan, 83)),
        ]
        for key, _ in cases:
            self.browser.type_keys(key)
            self.browser.settle()
        for key in ('c', Keys.PAUSE):
            self.browser.press_ctrl(key)
            self.browser.settle()
        self.browser.type_keys(Keys.SHIFT)  # a modifier alone is no key
        self.browser.settle()
        taken = self.browser.keys_taken()
        self.assertEqual(taken, [expected for _, expected in cases] + [(character, 3), (3, 0)])

    def test_the_end_shows_the_native_exit_status(self):
        # The native run ends its script with the key that ends the program;
        # the page gets that key from the keyboard.
        cases = [
            ('quit from the menu', 'tt3{Enter}', None),
            ('a key after the failure end', STOPS[-1][1], 'x'),
            ('Ctrl+C at the menu prompt, then a key', 'tt', 'ctrl-c'),
            ('a key script the program refuses', '{nokey}', None),
        ]
        for name, keys, then in cases:
            with self.subTest(case=name):
                native_keys = keys + ('{Ctrl-C}' if then == 'ctrl-c' else '')
                native = subprocess.run([OPTIONS.native, '--headless', '--keys', native_keys],
                                        cwd=os.path.dirname(OPTIONS.back_gif), capture_output=True, timeout=60)
                self.browser.open(self.address, keys)
                if then == 'ctrl-c':
                    self.browser.press_ctrl('c')
                    self.browser.settle()
                    self.browser.type_keys('x')
                elif then == 'x':
                    self.browser.type_keys('x')
                status = self.browser.wait_for_end()
                self.assertEqual(status, native.returncode, name)
                shown = self.browser.script("return document.getElementById('end').hidden ? null : "
                                            "document.getElementById('status').textContent")
                self.assertEqual(shown, str(native.returncode), name + ': the status on the page')

    def test_f12_and_the_button_save_the_frame_and_the_address_saves_nothing(self):
        keys = 'tt1{Enter}ss'
        native = NativeRun(keys)
        # A script from the address only types keys: its {shot} waits, names
        # no file and saves nothing, and the run goes on. Only the user
        # saves files.
        self.browser.fresh_downloads()
        self.browser.open(self.address, '{shot ../../etc/evil.png}')
        self.assertEqual(self.browser.state()['status'], None, 'the run goes on')
        self.assertNotIn('evil.png', self.browser.page_text())
        self.assertEqual(os.listdir(self.browser.downloads), [])
        self.browser.open(self.address, keys)
        self.browser.type_keys(Keys.F12)
        self.browser.driver.find_element('id', 'save').click()
        for name in ('foodweb-001.png', 'foodweb-002.png'):
            with self.subTest(download=name):
                path = self.browser.downloaded(name)
                self.assertTrue(os.path.exists(path), name + ' was not saved')
                width, height, rgb, _ = read_png(path)
                self.assertEqual((width, height), (WIDTH, HEIGHT))
                self.assertEqual(rgb, native.rgb(), name + ' is not the frame')
        self.assertEqual(sorted(os.listdir(self.browser.downloads)), ['foodweb-001.png', 'foodweb-002.png'])
        self.assertEqual(self.browser.script('return foodwebPage.keyWaitsStarted'), 1,
                         'the page keys reached the program')
        # The button gives the focus back: the next keys are the program's.
        self.browser.type_keys('s')
        self.browser.settle()
        self.expect_same_frame('a step after the button', NativeRun(keys + 's'))

    def test_download_csv_gives_the_series_the_native_run_writes_and_the_end_downloads_nothing(self):
        # The native run ends where its script does; the page gets the
        # failure end's last key from the keyboard. Mid-run the button gives
        # the rows so far, at the end all of them; nothing downloads itself.
        cases = [
            ('quit from the menu', 'tt1{Enter}sss+ssq3{Enter}', None),
            ('two setups, then quit', 'tt1{Enter}ssq1{Enter}sq3{Enter}', None),
            ('the failure end', STOPS[-1][1], 'x'),
        ]
        for name, keys, then in cases:
            with self.subTest(case=name):
                expected = native_csv(keys)
                self.browser.fresh_downloads()
                self.browser.open(self.address, keys)
                if then:
                    self.assertEqual(self.download_csv(), expected, name + ': mid-run')
                    self.browser.fresh_downloads()
                    self.browser.type_keys(then)
                self.assertEqual(self.browser.wait_for_end(), native_status(keys), name)
                time.sleep(0.3)
                self.assertEqual(os.listdir(self.browser.downloads), [], name + ': a download started by itself')
                self.assertEqual(self.download_csv(), expected, name + ': the series differs from --csv')

    def download_csv(self):
        self.browser.driver.find_element('id', 'csv').click()
        path = self.browser.downloaded('foodweb.csv')
        self.assertTrue(os.path.exists(path), 'no foodweb.csv downloaded')
        with open(path, 'rb') as file:
            data = file.read()
        os.remove(path)
        return data

    def test_f9_and_the_button_record_a_gif_of_the_frames_shown(self):
        # F9 starts the recording on the first frame, two steps are shown,
        # the button stops it: three frames, each a native run's screenshot.
        # Each frame stands longer than the shortest delay a recording
        # writes; one replaced sooner takes the held frame's place.
        stand = 2 * SHORTEST_GIF_DELAY
        self.browser.fresh_downloads()
        self.browser.open(self.address, 'tt1{Enter}s')
        self.browser.type_keys(Keys.F9)
        self.browser.settle()
        time.sleep(stand)
        for key in 'ss':
            self.browser.type_keys(key)
            self.browser.settle()
            time.sleep(stand)
        final_canvas = self.browser.canvas()
        self.browser.driver.find_element('id', 'gif').click()
        self.browser.settle()
        path = self.browser.downloaded('foodweb-001.gif')
        self.assertTrue(os.path.exists(path), 'no GIF downloaded')
        with Image.open(path) as gif:
            frames = [frame.convert('RGB').tobytes() for frame in ImageSequence.Iterator(gif)]
        shown = [frame for number, frame in enumerate(frames) if number == 0 or frame != frames[number - 1]]
        expected = [NativeRun('tt1{Enter}' + 's' * steps).rgb() for steps in (1, 2, 3)]
        self.assertEqual(len(shown), len(expected), 'frames of the recording')
        for number, (frame, native) in enumerate(zip(shown, expected)):
            self.assertTrue(frame == native, 'frame %d is not the native screenshot' % number)
        self.assertTrue(frames[-1] == final_canvas, 'the last frame is not the canvas')
        self.assertEqual(self.browser.script('return foodwebPage.offered'), ['foodweb-001.gif'])
        # Neither F9 nor the button reached the program as a key.
        self.browser.type_keys('s')
        self.browser.settle()
        self.expect_same_frame('a step after the recording', NativeRun('tt1{Enter}ssss'))

    def test_auto_run_types_s_only_at_the_simulation_screen(self):
        # At the menu: nothing typed, the page sleeps on.
        self.browser.open(self.address, 'tt')
        self.browser.record_keys_taken()
        self.browser.type_keys(Keys.F8)
        self.browser.settle()
        time.sleep(0.3)
        self.assertTrue(self.browser.state()['waiting'], 'auto-run woke the menu')
        self.assertEqual(self.browser.keys_taken(), [(4, 1)])
        self.assertEqual(self.auto_run_shown(), ['Auto-run: waits', 'true', 'Auto-run runs only on the simulation screen.'])
        self.expect_same_frame('auto-run at the menu', NativeRun('tt'))
        # On the simulation screen: "s" after "s" (typed by the host layer,
        # not the page) until F8 again; the frame then is that of as many
        # steps as the series, downloaded at the end, counts.
        self.browser.fresh_downloads()
        self.browser.open(self.address, 'tt1{Enter}')
        self.browser.record_keys_taken()
        presents = self.browser.state()['presents']
        self.browser.driver.find_element('id', 'autorun').click()
        deadline = time.monotonic() + SETTLE_TIMEOUT
        while self.browser.state()['presents'] < presents + 10:
            self.assertLess(time.monotonic(), deadline, 'auto-run shows no steps')
            time.sleep(0.02)
        self.assertEqual(self.auto_run_shown(), ['Auto-run: on', 'true', 'Auto-run can run now.'])
        self.browser.type_keys(Keys.F8)
        self.browser.settle()
        stopped = self.browser.canvas()
        time.sleep(0.2)
        self.assertEqual(self.browser.canvas(), stopped, 'auto-run went on after F8')
        self.assertEqual(self.browser.keys_taken(), [(4, 1), (4, 1)], 'the button and F8 as host commands')
        steps = self.browser.script('const points = foodwebPage.chartPoints(); return points[points.length - 1][1]')
        self.assertGreaterEqual(steps, 3)
        self.assertTrue(stopped == NativeRun('tt1{Enter}' + 's' * steps).rgb(),
                        'the frame after auto-run is not that of %d steps' % steps)

    def auto_run_shown(self):
        return self.browser.script("const button = document.getElementById('autorun'); return [button.textContent, "
                                   "button.getAttribute('aria-pressed'), "
                                   "document.getElementById('autorunState').textContent]")

    def test_a_hidden_page_pauses_auto_run_and_says_so(self):
        # Browsers slow a hidden page's timers to about one a second: the
        # page stops auto-run while hidden and starts it again on return.
        self.browser.open(self.address, 'tt1{Enter}')
        self.browser.record_keys_taken()
        self.browser.type_keys(Keys.F8)
        set_hidden = ("Object.defineProperty(document, 'hidden', {value: arguments[0], configurable: true}); "
                      "document.dispatchEvent(new Event('visibilitychange'));")
        self.browser.script(set_hidden, True)
        self.browser.settle()
        stopped = self.browser.canvas()
        time.sleep(0.2)
        self.assertEqual(self.browser.canvas(), stopped, 'auto-run went on in a hidden page')
        self.browser.script(set_hidden, False)
        self.wait_until("return document.getElementById('notice').textContent === "
                        "'auto-run 30/s (paused while the page was hidden)'", 'the page does not say so')
        self.assertEqual(self.browser.keys_taken()[:3], [(4, 1)] * 3, 'stopped and started as host commands')
        self.browser.type_keys(Keys.F8)
        self.browser.settle()

    def test_a_page_hidden_in_a_long_run_keeps_its_session_at_once(self):
        # A hidden page may be ended without a pagehide (a phone's browser
        # sends it to the background): its session is stored the moment it
        # is hidden, with the keys the program took until the page ran.
        keys = 'tt1{Enter}{repeat 1000000 s}'
        self.browser.forget_sessions(self.address)
        self.browser.driver.get(self.address + '?keys=' + urllib.parse.quote(keys, safe=''))
        self.wait_until('return !!window.foodwebPage && foodwebPage.chartPoints().length > 100', 'no series')
        kept, waiting = self.browser.script(
            "localStorage.removeItem('foodweb.session');"
            "Object.defineProperty(document, 'hidden', {value: true, configurable: true});"
            "document.dispatchEvent(new Event('visibilitychange'));"
            "return [JSON.parse(localStorage.getItem('foodweb.session')), foodwebPage.waitingForKey];")
        self.assertFalse(waiting, 'the run was over before the page was hidden')
        self.assertIsNotNone(kept, 'nothing kept when the page was hidden')
        self.assertEqual(kept['address'], keys)
        steps = re.fullmatch(r'tt1\{Enter\}\{repeat (\d+) s\}', kept['keys'])
        self.assertTrue(steps and 100 <= int(steps[1]) < 1000000, kept['keys'])

    def test_alt_enter_and_the_button_toggle_full_screen(self):
        self.browser.open(self.address, 'tt')
        full = 'return document.fullscreenElement !== null'
        ActionChains(self.browser.driver).key_down(Keys.ALT).send_keys(Keys.ENTER).key_up(Keys.ALT).perform()
        self.wait_until(full, 'Alt+Enter enters full screen')
        self.browser.driver.find_element('id', 'fullscreen').click()
        self.wait_until('return document.fullscreenElement === null', 'the button leaves full screen')
        self.assertEqual(self.browser.script('return foodwebPage.keyWaitsStarted'), 1,
                         'Alt+Enter reached the program')

    def wait_until(self, condition, what):
        deadline = time.monotonic() + SETTLE_TIMEOUT
        while not self.browser.script(condition):
            if time.monotonic() > deadline:
                self.fail(what)
            time.sleep(0.02)

    # ---- touch, focus, what is read aloud, the panel, offline ----

    def pad_button(self, key):
        """The on-screen key typing `key` in the group shown now."""
        return self.browser.script(
            'return Array.from(document.querySelectorAll("#pad .keys:not([hidden]) button"))'
            '.find((button) => button.dataset.key === arguments[0])', key)

    def tap(self, element):
        centre = self.browser.script('const box = arguments[0].getBoundingClientRect(); '
                                     'return {x: box.x + box.width / 2, y: box.y + box.height / 2};', element)
        for kind, points in (('touchStart', [centre]), ('touchEnd', [])):
            self.browser.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': kind, 'touchPoints': points})

    def phone(self, width, height):
        self.browser.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': width, 'height': height, 'deviceScaleFactor': 3, 'mobile': True})
        self.browser.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 5})

    def desktop(self):
        self.browser.driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})
        self.browser.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': False})

    def expect_fits(self, what):
        """Nothing to scroll, every button shown at least 44 x 44 CSS px,
        the frame inside its stage."""
        sizes = self.browser.script(
            'const page = document.documentElement; '
            'const small = Array.from(document.querySelectorAll("button")).filter((button) => {'
            '  const box = button.getBoundingClientRect();'
            '  return box.width > 0 && (box.width < 44 || box.height < 44); }).map((button) => button.textContent);'
            'const frame = document.getElementById("screen").getBoundingClientRect();'
            'const stage = document.getElementById("stage").getBoundingClientRect();'
            'return {overflow: [page.scrollWidth - innerWidth, page.scrollHeight - innerHeight], small: small,'
            '  clipped: frame.width > 0 && (frame.top < stage.top || frame.bottom > stage.bottom + 0.5 ||'
            '    frame.left < stage.left || frame.right > stage.right + 0.5)};')
        self.assertEqual(sizes, {'overflow': [0, 0], 'small': [], 'clipped': False}, what)

    def test_a_session_played_with_taps_on_a_phone_shows_the_native_frame(self):
        # Taps on the frame pass the title screens; every other key is a
        # tap on the key pad. The native run gets the same keys (a tap on
        # the frame is a blank).
        taps = ['frame', 'frame', '1', '{Enter}', 's', 's', '+', 's', 'b', '1', '{Enter}', 'b', '{Enter}', '+', '+',
                'q', 's', 'g', 's', 's']
        keys = ''.join(' ' if tap == 'frame' else tap for tap in taps)
        self.phone(390, 844)
        try:
            self.browser.open(self.address)
            for tap in taps:
                element = self.browser.driver.find_element('id', 'screen') if tap == 'frame' else self.pad_button(tap)
                self.assertIsNotNone(element, 'no key %s on the pad' % tap)
                self.expect_fits('portrait, before %s' % tap)
                self.tap(element)
                self.browser.settle()
            self.expect_same_frame('played with taps', NativeRun(keys))
            self.phone(844, 390)
            self.expect_fits('landscape')
            self.expect_same_frame('turned to landscape', NativeRun(keys))
        finally:
            self.desktop()

    def test_the_pad_and_the_phone_keyboard_type_what_the_keys_type(self):
        self.browser.open(self.address, 'tt1{Enter}')
        self.browser.record_keys_taken()
        self.pad_button('{Tab}').click()
        self.browser.driver.find_element('id', 'keyboard').click()
        self.assertEqual(self.browser.script('return document.activeElement.id'), 'typing')
        # What a phone's keyboard does to the field it types into.
        for kind, data in (('insertText', 'z'), ('deleteContentBackward', None), ('insertLineBreak', None)):
            self.browser.script("document.getElementById('typing').dispatchEvent(new InputEvent('beforeinput', "
                                "{inputType: arguments[0], data: arguments[1], cancelable: true}))", kind, data)
        self.browser.settle()
        self.assertEqual(self.browser.keys_taken(), [(1, 9), (1, ord('z')), (1, 8), (1, 13)])

    def test_tab_reaches_the_page_controls_and_the_frame_takes_the_keys(self):
        self.browser.open(self.address, 'tt1{Enter}')
        self.browser.record_keys_taken()
        focused = 'const element = document.activeElement; return element.id || element.dataset.key;'
        self.assertEqual(self.browser.script(focused), 'screen', 'the frame has the focus at the start')
        self.browser.type_keys(Keys.TAB)
        self.assertEqual(self.browser.script(focused), 's', 'Tab goes to the key pad')
        self.browser.type_keys('g')  # a key on a control is the control's
        self.browser.type_keys(Keys.ENTER)  # presses the pad's "s"
        self.browser.settle()
        self.assertEqual(self.browser.script(focused), 's', 'the focus stays on the control')
        reached = set()
        for _ in range(30):
            self.browser.type_keys(Keys.TAB)
            reached.add(self.browser.script(focused))
        self.assertLessEqual({'keyboard', 'autorun', 'gif', 'save', 'fullscreen', 'csv', 'panelToggle'}, reached)
        self.browser.script("document.getElementById('screen').focus()")
        self.browser.type_keys('s')
        self.browser.settle()
        self.assertEqual(self.browser.keys_taken(), [(1, ord('s')), (1, ord('s'))])
        self.expect_same_frame('steps from the pad and the frame', NativeRun('tt1{Enter}ss'))

    def said(self):
        return self.browser.script("return [document.getElementById('said').textContent, "
                                   "document.getElementById('screen').getAttribute('aria-label')]")

    def test_the_live_region_says_what_the_screen_shows(self):
        self.browser.open(self.address, 'tt')
        self.browser.type_keys('1', Keys.ENTER, 'sss')
        self.browser.settle()
        said, label = self.said()
        self.assertEqual(said, 'Generation 3. Sun 3100. Grass 3343. Rabbit 292. Fox 4.')
        self.assertTrue(label.startswith('Simulation screen: Generation 3.'), label)
        # Each screen: the frame's label names it, the live region says
        # what changed.
        cases = [
            ('title', '', 'Title screen', 'The Thistlebrookery. Produced By KIV Studios.'),
            ('menu', 'tt', 'Menu', 'Make Your Choice:'),
            ('refused answer', 'tt40000{Enter}', 'Menu', 'Make Your Choice: 40000. Overflow. Redo from start. '
                                                         'Make Your Choice:'),
            ('rate editor', 'tt1{Enter}sb1{Enter}b{Enter}+', 'Rate editor', 'Birth Rate:'),
            ('graph only, from the last point', 'tt1{Enter}sgss', 'Simulation screen',
             'Generation 3. Sun 3100. Grass 3343. Rabbit 292. Fox 4.'),
            ('failure end', STOPS[-1][1], 'Failure end', 'Overflow'),
            ('end', 'tt3{Enter}', 'End of the program', 'The program ended with exit status 0.'),
        ]
        for name, keys, screen, words in cases:
            with self.subTest(screen=name):
                self.browser.open(self.address, keys)
                said, label = self.said()
                self.assertIn(words, said, name)
                self.assertTrue(label.startswith(screen + ':'), label)

    def test_axe_finds_no_violation_on_five_screens(self):
        with open(OPTIONS.axe) as file:
            axe = file.read()
        screens = [('title', ''), ('menu', 'tt'), ('simulation', 'tt1{Enter}sss'), ('rate editor', 'tt1{Enter}sb'),
                   ('end', 'tt3{Enter}')]
        for name, keys in screens:
            with self.subTest(screen=name):
                self.browser.open(self.address, keys)
                self.browser.script(axe)
                violations = self.browser.driver.execute_async_script(
                    'const done = arguments[arguments.length - 1]; axe.run(document).then((result) => '
                    'done(result.violations.map((violation) => violation.id + ": " + '
                    'violation.nodes.map((node) => node.target.join(" ")).join(", "))));')
                self.assertEqual(violations, [], name)

    def test_the_chart_holds_the_points_the_csv_has(self):
        # Across the rate editor, "g" and the graph's wrap.
        keys = 'tt1{Enter}ss+sb1{Enter}b{Enter}+qsg' + 's' * 1100
        expected = native_csv(keys)
        rows = [[int(field) for field in line.split(',')] for line in expected.decode().splitlines()[1:]]
        self.assertIn(0, [row[1] for row in rows[1:]], 'the series does not wrap')
        self.browser.open(self.address, keys)
        self.assertEqual(self.browser.script('return foodwebPage.chartPoints()'), rows)
        self.browser.fresh_downloads()
        self.assertEqual(self.download_csv(), expected)
        # Across the wrap, its x goes on: one step for each new generation.
        steps = sum(1 for before, row in zip(rows, rows[1:]) if row[1] != before[1])
        self.wait_until("return document.getElementById('chart').getAttribute('aria-label').includes("
                        "'over %d generations')" % steps, 'the chart does not span the series')
        # The legend's values are the CSV's last row, under the header's names.
        names = expected.decode().splitlines()[0].split(',')
        legend = ['Generation %d' % rows[-1][1]] + [
            '%s %d' % ('Sun' if column == 2 else names[column], rows[-1][column]) for column in range(2, len(names))]
        shown = "Array.from(document.querySelectorAll('#legend li'), (item) => item.textContent)"
        self.wait_until('return %s.join("|") === %r' % (shown, '|'.join(legend)), "the legend is not the CSV's last row")

    def test_a_long_series_is_kept_whole_for_the_download_and_thinned_for_the_chart(self):
        # 400 000 rows: the CSV's bytes past the page's first piece of 8 MiB,
        # the chart past 4 x its 65 536 points keeping every eighth row.
        keys = 'tt1{Enter}{repeat 400000 s}'
        expected = native_csv(keys)
        self.assertGreater(len(expected), 8 << 20, 'the series fits in one piece')
        rows = [[int(field) for field in line.split(',')] for line in expected.decode().splitlines()[1:]]
        self.browser.open(self.address, keys)
        self.browser.fresh_downloads()
        self.assertEqual(self.download_csv(), expected)
        self.assertEqual(self.browser.script('return foodwebPage.chartPoints()'), rows[::8])

    def test_a_reload_offers_to_resume_the_session_where_it_was(self):
        # Keys from the address and the keyboard; the reload replays them
        # to the same frame, text and series, or starts over.
        keys = 'tt1{Enter}ssb1{Enter}b{Enter}++qsss'
        self.browser.open(self.address, 'tt1{Enter}ss')
        self.browser.type_keys('b1', Keys.ENTER, 'b', Keys.ENTER, '++q', 'sss')
        self.browser.settle()
        self.browser.driver.refresh()
        self.wait_until("return !document.getElementById('resume').hidden", 'no offer to resume')
        self.assertEqual(self.browser.state()['presents'], 0, 'the program ran before the choice')
        self.browser.driver.find_element('css selector', '[data-action=resume]').click()
        self.browser.settle()
        self.expect_same_frame('resumed', NativeRun(keys))
        self.browser.fresh_downloads()
        self.assertEqual(self.download_csv(), native_csv(keys))
        self.browser.driver.refresh()
        self.wait_until("return !document.getElementById('resume').hidden", 'no offer after the resumed run')
        self.browser.driver.find_element('css selector', '[data-action=start-over]').click()
        self.browser.settle()
        self.expect_same_frame('started over', NativeRun('tt1{Enter}ss'))
        # An address with other keys asks for those: no offer.
        self.browser.type_keys('s')
        self.browser.settle()
        self.browser.driver.get(self.address + '?keys=tt')
        self.browser.settle()
        self.assertTrue(self.browser.script("return document.getElementById('resume').hidden"))
        self.expect_same_frame('other keys', NativeRun('tt'))
        self.browser.type_keys('1', Keys.ENTER, 'ss')
        self.browser.settle()
        # A session that ended leaves nothing to resume.
        self.browser.type_keys('q3', Keys.ENTER)
        self.assertEqual(self.browser.wait_for_end(), 0)
        self.browser.driver.refresh()
        self.browser.settle()
        self.assertTrue(self.browser.script("return document.getElementById('resume').hidden"))

    def test_the_share_link_reproduces_ten_thousand_steps_and_edits_in_a_short_address(self):
        self.browser.open(self.address, 'tt1{Enter}{repeat 10000 s}')
        self.browser.type_keys('+', 'b2', Keys.ENTER, 'd', Keys.ENTER, '---q', 'ssss')
        self.browser.settle()
        link = self.browser.script('return foodwebPage.shareLink()')
        script = urllib.parse.unquote(urllib.parse.urlsplit(link).query[len('keys='):])
        self.assertEqual(script, 'tt1{Enter}{repeat 10000 s}+b2{Enter}d{Enter}---q{repeat 4 s}')
        self.assertLess(len(link), 150, link)
        self.browser.forget_sessions(self.address)
        self.browser.driver.get(link)
        self.browser.settle()
        self.expect_same_frame('from the link', NativeRun(script))

    def test_a_run_of_one_key_longer_than_a_repeat_takes_is_kept_as_two_repeats(self):
        # The keys reach the page in pieces of some thousands: the longest
        # {repeat} fills up within one of them.
        self.browser.open(self.address, 'tt1{Enter}g{repeat 1000000 s}{repeat 2500 s}')
        self.browser.settle()
        link = self.browser.script('return foodwebPage.shareLink()')
        script = urllib.parse.unquote(urllib.parse.urlsplit(link).query[len('keys='):])
        self.assertEqual(script, 'tt1{Enter}g{repeat 1000000 s}{repeat 2500 s}')
        self.expect_same_frame('after a million keys and more', NativeRun(script))

    def test_a_plus_in_the_address_types_a_plus(self):
        self.browser.forget_sessions(self.address)
        self.browser.driver.get(self.address + '?keys=tt1%7BEnter%7D+s')
        self.browser.settle()
        self.expect_same_frame('a + in the address', NativeRun('tt1{Enter}+s'))

    def test_the_page_installs_and_runs_offline(self):
        # A server of its own, stopped halfway: the page then comes from
        # what the service worker kept.
        server = subprocess.Popen([sys.executable, OPTIONS.serve, OPTIONS.site, '0'], stdout=subprocess.PIPE, text=True)
        address = server.stdout.readline().strip()
        try:
            self.browser.open(address)
            manifest = self.browser.driver.execute_async_script(
                'const done = arguments[arguments.length - 1]; '
                'fetch(document.querySelector("link[rel=manifest]").href).then((answer) => answer.json()).then(done);')
            self.assertEqual((manifest['display'], manifest['start_url']), ('standalone', './'))
            self.assertTrue(manifest['icons'])
            self.wait_until('return navigator.serviceWorker.controller !== null', 'no service worker controls the page')
        finally:
            server.terminate()
            server.wait()
            server.stdout.close()
        self.browser.open(address, 'tt1{Enter}s')
        self.expect_same_frame('offline', NativeRun('tt1{Enter}s'))

    def test_the_single_file_page_runs_from_a_file_address(self):
        native = NativeRun('tt1{Enter}s')
        self.browser.open('file://' + os.path.abspath(OPTIONS.single), 'tt1{Enter}s')
        self.expect_same_frame('single file', native)


def main():
    global OPTIONS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--site', required=True, help='the folder make web fills')
    parser.add_argument('--single', required=True, help='the single-file foodweb.html')
    parser.add_argument('--native', required=True, help='the native program')
    parser.add_argument('--back-gif', required=True, help='the title picture')
    parser.add_argument('--axe', required=True, help="axe-core's axe.min.js")
    parser.add_argument('--chromium', default='/usr/bin/chromium')
    parser.add_argument('--chromedriver', default='/usr/bin/chromedriver')
    parser.add_argument('--serve', default=os.path.join(os.path.dirname(__file__), '..', '..', 'scripts',
                                                        'serve-web.py'))
    OPTIONS, rest = parser.parse_known_args()
    for name in ('site', 'single', 'native', 'back_gif', 'serve', 'axe'):
        setattr(OPTIONS, name, os.path.abspath(getattr(OPTIONS, name)))
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
