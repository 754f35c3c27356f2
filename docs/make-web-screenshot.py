#!/usr/bin/env python3
"""Makes the README's picture of the page: the page built by `make web`,
served on 127.0.0.1 and opened in headless Chromium with the keys of
docs/screenshots.keys up to its simulation shot typed from the address.

    docs/make-web-screenshot.py [SITE_DIR]    (default: build-web)
"""
import os
import re
import subprocess
import sys
import tempfile
import time
import urllib.parse

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

docs = os.path.dirname(os.path.abspath(__file__))
repo = os.path.dirname(docs)
site = sys.argv[1] if len(sys.argv) > 1 else os.path.join(repo, 'build-web')

with open(os.path.join(docs, 'screenshots.keys')) as file:
    script = file.read().split('{shot simulation.png}')[0]
keys = re.sub(r'\{shot [^}]*\}', '', script).replace('\n', '')

server = subprocess.Popen([sys.executable, os.path.join(repo, 'scripts', 'serve-web.py'), site, '0'],
                          stdout=subprocess.PIPE, text=True)
options = webdriver.ChromeOptions()
for argument in ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync', '--window-size=800,720', '--hide-scrollbars',
                 '--user-data-dir=' + tempfile.mkdtemp(prefix='foodweb-shot-')]:
    options.add_argument(argument)
if os.geteuid() == 0:
    options.add_argument('--no-sandbox')
driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
try:
    driver.get(server.stdout.readline().strip() + '?keys=' + urllib.parse.quote(keys, safe=''))
    deadline = time.monotonic() + 60
    while not driver.execute_script('return window.foodwebPage && foodwebPage.waitingForKey'):
        if time.monotonic() > deadline:
            raise SystemExit('the page did not settle')
        time.sleep(0.05)
    driver.save_screenshot(os.path.join(docs, 'web-page.png'))
finally:
    driver.quit()
    server.terminate()
