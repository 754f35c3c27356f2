#!/usr/bin/env python3
"""Figures of the page in headless Chromium (run by hand, after make web):

    bench/web/page_bench.py [SITE_DIR]

  - navigation to the first title frame on the page (median of 15 loads);
  - the download, gzipped: index.wasm + index.js, and the page's other
    files (the HTML page, the manifest, its icon and the service worker);
  - CPU time of all the browser's processes over 10 s with the page idle at
    the title screen, and the same for about:blank;
  - one generation: the difference between a run of 50 200 and one of 200
    "s" keys typed ahead (enough that the browser's first yields and the
    code's first tiers weigh little), from the program's start to the
    moment it begins to sleep for a key, per key (best and median of 5, the
    machine being shared);
  - key to frame: from a key event to the frame it makes drawn on the
    canvas (median of 30 presses), the compositor then shows it at the next
    refresh.
"""
import gzip
import os
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains

HERE = os.path.dirname(os.path.abspath(__file__))
# The generations between the short run and the long one.
GENERATIONS = 50000


def start_browser():
    options = webdriver.ChromeOptions()
    for argument in ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                     '--disable-component-update', '--disable-sync', '--window-size=1024,768',
                     '--user-data-dir=' + tempfile.mkdtemp(prefix='foodweb-bench-')]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument('--no-sandbox')
    return webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)


def wait_for(driver, condition, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if driver.execute_script('return ' + condition):
            return
        time.sleep(0.005)
    raise RuntimeError('timed out waiting for ' + condition)


def descendants(root):
    """The process ids under `root`, from /proc."""
    children = {}
    for entry in os.listdir('/proc'):
        if entry.isdigit():
            try:
                with open(f'/proc/{entry}/stat') as stat:
                    parent = int(stat.read().rsplit(')', 1)[1].split()[1])
            except OSError:
                continue
            children.setdefault(parent, []).append(int(entry))
    found, queue = [], [root]
    while queue:
        pid = queue.pop()
        found.append(pid)
        queue += children.get(pid, [])
    return found


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            with open(f'/proc/{pid}/stat') as stat:
                fields = stat.read().rsplit(')', 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / os.sysconf('SC_CLK_TCK')


def idle_cpu(driver, address):
    driver.get(address)
    if address != 'about:blank':
        wait_for(driver, 'window.foodwebPage && foodwebPage.waitingForKey')
    time.sleep(1)
    pids = descendants(driver.service.process.pid)
    before = cpu_seconds(pids)
    time.sleep(10)
    return cpu_seconds(pids) - before


def keys_address(address, keys):
    return address + '?keys=' + urllib.parse.quote(keys, safe='')


def time_to_idle(driver, address, keys):
    driver.get(keys_address(address, keys))
    wait_for(driver, 'window.foodwebPage && (foodwebPage.waitingForKey || foodwebPage.exitStatus !== null)')
    assert driver.execute_script('return foodwebPage.exitStatus') is None, 'the run ended'
    # From the program's start to its sleep, as the page noted them: the
    # loading before (a few milliseconds either way from one load to the
    # next) and the moment the bench looked would weigh more than the keys.
    return driver.execute_script('return foodwebPage.keyWaitStartedAt - foodwebPage.startedAt')


def main():
    site = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else 'build-web')
    # Those of the files the build made (an older page has fewer).
    sizes = {name: len(gzip.compress(open(os.path.join(site, name), 'rb').read(), 9))
             for name in ('index.wasm', 'index.js', 'index.html', 'manifest.webmanifest', 'icon.svg',
                          'service-worker.js') if os.path.exists(os.path.join(site, name))}
    print('gzipped: %s, together %.1f KB' % (
        ', '.join('%s %.1f KB' % (name, size / 1000) for name, size in sizes.items()), sum(sizes.values()) / 1000))

    server = subprocess.Popen([sys.executable, os.path.join(HERE, '..', '..', 'scripts', 'serve-web.py'), site, '0'],
                              stdout=subprocess.PIPE, text=True)
    address = server.stdout.readline().strip()
    driver = start_browser()
    try:
        firsts = []
        for _ in range(15):
            driver.get(address)
            wait_for(driver, 'window.foodwebPage && foodwebPage.firstPresentAt !== null')
            firsts.append(driver.execute_script('return foodwebPage.firstPresentAt'))
        print('navigation to the first title frame: median %.1f ms (min %.1f, max %.1f)' % (
            statistics.median(firsts), min(firsts), max(firsts)))

        blank = idle_cpu(driver, 'about:blank')
        page = idle_cpu(driver, address)
        print('CPU over 10 s idle: page %.2f s, about:blank %.2f s' % (page, blank))

        for panel, prefix in (('with the panel', 'tt1{Enter}'), ('graph only', 'tt1{Enter}g')):
            runs = []
            for _ in range(5):
                short = time_to_idle(driver, address, prefix + 's' * 200)
                long = time_to_idle(driver, address, prefix + 's' * (200 + GENERATIONS))
                runs.append((long - short) / GENERATIONS * 1000)
            print('one generation %s: best %.1f us, median %.1f us over %d (runs %s)' % (
                panel, min(runs), statistics.median(runs), GENERATIONS, ', '.join('%.1f' % run for run in runs)))

        driver.get(keys_address(address, 'tt1{Enter}'))
        wait_for(driver, 'foodwebPage.waitingForKey')
        latencies = []
        for press in range(30):
            presents = driver.execute_script('return foodwebPage.presents')
            key = '+' if press % 2 == 0 else '-'
            ActionChains(driver).send_keys(key).perform()
            wait_for(driver, 'foodwebPage.presents > %d && foodwebPage.waitingForKey' % presents)
            latencies.append(driver.execute_script('return foodwebPage.lastPresentAt - foodwebPage.lastKeyAt'))
        print('key to frame on the canvas: median %.2f ms, max %.2f ms (one refresh at 60 Hz: 16.7 ms)' % (
            statistics.median(latencies), max(latencies)))
    finally:
        driver.quit()
        server.terminate()


if __name__ == '__main__':
    main()
