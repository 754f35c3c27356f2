#!/usr/bin/env python3
"""Makes the pictures of the page: the page built by `make web`, served on
127.0.0.1 and opened in headless Chromium, each screen reached with keys
typed from the address, at desktop size (web-SCREEN.png), on a phone held
upright (web-SCREEN-portrait.png, 390x844, touch) and sideways
(web-SCREEN-landscape.png, 844x390); web-resume*.png the offer to resume a
session left unfinished; web-page.png is the desktop simulation screen.

    docs/make-web-screenshot.py [SITE_DIR]    (default: build-web)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains

docs = os.path.dirname(os.path.abspath(__file__))
repo = os.path.dirname(docs)
site = sys.argv[1] if len(sys.argv) > 1 else os.path.join(repo, 'build-web')

SCREENS = [
    ('title', ''),
    ('credits', 't'),
    ('menu', 'tt'),
    ('simulation', 'tt1{Enter}' + 's' * 60 + '+' + 's' * 30),
    ('graph-only', 'tt1{Enter}' + 's' * 20 + 'g' + 's' * 200),
    ('rate-editor', 'tt1{Enter}sb1{Enter}b{Enter}++'),
    ('refused-answer', 'tt40000{Enter}'),
    # Sunlight 5000 in graph-only mode: the 19th step overflows.
    ('failure-end', 'tt1{Enter}' + '+' * 190 + 'g' + 's' * 19),
    ('end', 'tt1{Enter}sssq3{Enter}'),
]
SIZES = [('', 1024, 768, False), ('-portrait', 390, 844, True), ('-landscape', 844, 390, True)]

server = subprocess.Popen([sys.executable, os.path.join(repo, 'scripts', 'serve-web.py'), site, '0'],
                          stdout=subprocess.PIPE, text=True)
address = server.stdout.readline().strip()
profile = tempfile.mkdtemp(prefix='foodweb-shot-')
options = webdriver.ChromeOptions()
for argument in ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync', '--hide-scrollbars', '--user-data-dir=' + profile]:
    options.add_argument(argument)
if os.geteuid() == 0:
    options.add_argument('--no-sandbox')
driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)


def open_settled(address, keys, name):
    """Opens the page on `keys` (no session of an earlier load kept) and
    waits until it settles and its chart is drawn."""
    driver.get(address)
    driver.execute_script('localStorage.clear()')
    driver.get(address + '?keys=' + urllib.parse.quote(keys, safe=''))
    deadline = time.monotonic() + 60
    while not driver.execute_script(
            'return window.foodwebPage && (foodwebPage.waitingForKey || foodwebPage.exitStatus !== null)'):
        if time.monotonic() > deadline:
            raise SystemExit('the page did not settle at ' + name)
        time.sleep(0.05)
    time.sleep(0.4)  # the chart is redrawn at most four times a second


try:
    for suffix, width, height, phone in SIZES:
        driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                               {'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': phone})
        driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': phone, 'maxTouchPoints': 5})
        for name, keys in SCREENS:
            open_settled(address, keys, name)
            driver.save_screenshot(os.path.join(docs, 'web-%s%s.png' % (name, suffix)))
        # A session is kept as the page is left; the next load of the same
        # address offers to resume it when keys were typed beyond the
        # address's own.
        open_settled(address, 'tt1{Enter}', 'the session to resume')
        ActionChains(driver).send_keys('s' * 20).perform()
        resumable = driver.current_url
        driver.get('about:blank')
        driver.get(resumable)
        time.sleep(0.5)
        driver.save_screenshot(os.path.join(docs, 'web-resume%s.png' % suffix))
        driver.execute_script('localStorage.clear()')
    shutil.copy(os.path.join(docs, 'web-simulation.png'), os.path.join(docs, 'web-page.png'))
finally:
    driver.quit()
    server.terminate()
    shutil.rmtree(profile, ignore_errors=True)
