#!/usr/bin/env python3
"""The page in real headless Chromium, against the native headless program.

    page_test.py --site DIR --single FILE.html --native BINARY --back-gif FILE

At each stop the page is reached with the same keys as a native headless
run (?keys=... for the page, --keys for the program); the page's frame
canvas must equal the native screenshot expanded through its palette, and
the text grid read off the canvas must equal the native --text-dump. The
page is served on 127.0.0.1 from inside the test. Besides: keys typed ahead
on the keyboard arrive in order, the program's end shows the native exit
status, an idle page starts no key waits and no timers, the CSV series and
a GIF recorded on the page download as the native run writes them and as
the canvas showed them, auto-run types only at the simulation screen, and
the page never reports an error.
"""
import argparse
import base64
import os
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
        while not os.path.exists(path) and time.monotonic() < deadline:
            time.sleep(0.05)
        return path

    def script(self, code, *arguments):
        return self.driver.execute_script(code, *arguments)

    def open(self, address, keys=None):
        if keys is not None:
            address += '?keys=' + urllib.parse.quote(keys, safe='')
        self.driver.get(address)
        self.settle()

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
        # PC scan code, 3 a break.
        self.browser.open(self.address, 'tt1{Enter}')
        self.browser.record_keys_taken()
        character, scan = 1, 2
        cases = [
            ('a', (character, ord('a'))), ('Z', (character, ord('Z'))), ('~', (character, ord('~'))),
            (' ', (character, 32)), (Keys.ENTER, (character, 13)), (Keys.BACKSPACE, (character, 8)),
            (Keys.ESCAPE, (character, 27)), (Keys.TAB, (character, 9)),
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

    def test_the_end_downloads_the_series_the_native_run_writes(self):
        # The native run ends where its script does; the page gets the
        # failure end's last key from the keyboard.
        cases = [
            ('quit from the menu', 'tt1{Enter}sss+ssq3{Enter}', None),
            ('two setups, then quit', 'tt1{Enter}ssq1{Enter}sq3{Enter}', None),
            ('the failure end', STOPS[-1][1], 'x'),
        ]
        for name, keys, then in cases:
            with self.subTest(case=name):
                folder = tempfile.mkdtemp(prefix='foodweb-web-csv-')
                try:
                    shutil.copy(OPTIONS.back_gif, os.path.join(folder, 'back.gif'))
                    native = subprocess.run([OPTIONS.native, '--headless', '--keys', keys, '--csv', 'series.csv'],
                                            cwd=folder, capture_output=True, timeout=60)
                    with open(os.path.join(folder, 'series.csv'), 'rb') as file:
                        expected = file.read()
                finally:
                    shutil.rmtree(folder)
                self.browser.fresh_downloads()
                self.browser.open(self.address, keys)
                if then:
                    self.assertEqual(os.listdir(self.browser.downloads), [], name + ': offered before the end')
                    self.browser.type_keys(then)
                self.assertEqual(self.browser.wait_for_end(), native.returncode, name)
                path = self.browser.downloaded('foodweb.csv')
                self.assertTrue(os.path.exists(path), name + ': no foodweb.csv downloaded')
                with open(path, 'rb') as file:
                    self.assertEqual(file.read(), expected, name + ': the series differs from --csv')

    def test_f9_and_the_button_record_a_gif_of_the_frames_shown(self):
        # F9 starts the recording on the first frame, two steps are shown,
        # the button stops it: three frames, each a native run's screenshot.
        self.browser.fresh_downloads()
        self.browser.open(self.address, 'tt1{Enter}s')
        self.browser.type_keys(Keys.F9)
        self.browser.settle()
        for key in 'ss':
            self.browser.type_keys(key)
            self.browser.settle()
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
        self.browser.type_keys(Keys.F8)
        self.browser.settle()
        stopped = self.browser.canvas()
        time.sleep(0.2)
        self.assertEqual(self.browser.canvas(), stopped, 'auto-run went on after F8')
        self.assertEqual(self.browser.keys_taken(), [(4, 1), (4, 1)], 'the button and F8 as host commands')
        self.browser.type_keys('q3', Keys.ENTER)
        self.assertEqual(self.browser.wait_for_end(), 0)
        with open(self.browser.downloaded('foodweb.csv')) as series:
            steps = int(series.read().splitlines()[-1].split(',')[1])
        self.assertGreaterEqual(steps, 3)
        self.assertTrue(stopped == NativeRun('tt1{Enter}' + 's' * steps).rgb(),
                        'the frame after auto-run is not that of %d steps' % steps)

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
    parser.add_argument('--chromium', default='/usr/bin/chromium')
    parser.add_argument('--chromedriver', default='/usr/bin/chromedriver')
    parser.add_argument('--serve', default=os.path.join(os.path.dirname(__file__), '..', '..', 'scripts',
                                                        'serve-web.py'))
    OPTIONS, rest = parser.parse_known_args()
    for name in ('site', 'single', 'native', 'back_gif', 'serve'):
        setattr(OPTIONS, name, os.path.abspath(getattr(OPTIONS, name)))
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
