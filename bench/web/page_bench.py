#!/usr/bin/env python3
"""Figures of the page in headless Chromium (run by hand, after make web):

    bench/web/page_bench.py [SITE_DIR] [--native BINARY] [--profile PREFIX]
                            [--rounds N] [--generation-only]

  - navigation to the first title frame on the page (median of 15 loads);
  - the download, gzipped: index.wasm + index.js, and the page's other
    files (the HTML page, the manifest, its icon and the service worker);
  - CPU time of all the browser's processes over 10 s with the page idle at
    the title screen, and the same for about:blank;
  - one generation: the difference between a run with 10^6 "s" keys typed
    ahead ({repeat}) and one with none, from the program's start to the
    moment it begins to sleep for a key, per key (best and median of 5
    rounds, the machine being shared); with --native, the program built
    natively (Release) timed alike in the same rounds, beside each of the
    page's runs: the same keys, headless, the whole process's wall time,
    per key;
    once without an output and once with the page's own --csv, which
    natively costs a write to the file system per generation;
  - with --profile PREFIX, a CPU profile of one page run of 10^6 keys in
    each mode (Chrome DevTools Protocol), the functions with the most time
    of their own printed and the whole profile written to
    PREFIX-panel.cpuprofile and PREFIX-only.cpuprofile (Chromium's DevTools
    open them); build the site with --profiling-funcs in the link flags to
    see the wasm functions by name;
  - key to frame: from a key event to the frame it makes drawn on the
    canvas (median of 30 presses), the compositor then shows it at the next
    refresh.
"""
import argparse
import collections
import gzip
import json
import os
import shutil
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
# The generations between the short run and the long one: the most one
# {repeat} types.
GENERATIONS = 1000000
ROUNDS = 5
# The simulation screen's two modes, and the keys that reach each.
MODES = (('with the panel', 'tt1{Enter}'), ('graph only', 'tt1{Enter}g'))
# What the page passes the program itself (page.js), so native runs get it too.
PAGE_ARGUMENTS = ['--csv', 'foodweb.csv']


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


def report(what, runs):
    print('%s: best %.3f us, median %.3f us over %d (runs %s)' % (
        what, min(runs), statistics.median(runs), GENERATIONS, ', '.join('%.3f' % run for run in runs)))


def native_run_seconds(binary, folder, arguments, keys):
    started = time.perf_counter()
    status = subprocess.run([binary, '--headless', *arguments, '--keys', keys], cwd=folder,
                            stdout=subprocess.DEVNULL).returncode
    elapsed = time.perf_counter() - started
    assert status == 3, 'the native run ended with status %d, not 3' % status
    return elapsed


def native_generation(binary, arguments, prefix):
    """Microseconds a key, the native program timed as the page is."""
    with tempfile.TemporaryDirectory(prefix='foodweb-bench-') as folder:
        shutil.copy(os.path.join(HERE, '..', '..', 'assets', 'back.gif'), folder)
        short = native_run_seconds(binary, folder, arguments, prefix)
        long = native_run_seconds(binary, folder, arguments, prefix + '{repeat %d s}' % GENERATIONS)
    return (long - short) / GENERATIONS * 1e6


def profile_run(driver, address, keys, path):
    """Profiles one run and prints the functions with the most self time."""
    driver.get('about:blank')
    driver.execute_cdp_cmd('Profiler.enable', {})
    driver.execute_cdp_cmd('Profiler.setSamplingInterval', {'interval': 100})
    driver.execute_cdp_cmd('Profiler.start', {})
    time_to_idle(driver, address, keys)
    profile = driver.execute_cdp_cmd('Profiler.stop', {})['profile']
    with open(path, 'w') as out:
        json.dump(profile, out)
    nodes = {node['id']: node for node in profile['nodes']}
    gaps = profile['timeDeltas']
    self_time = collections.Counter()
    for sample, gap in zip(profile['samples'], gaps[1:] + [0]):
        frame = nodes[sample]['callFrame']
        self_time[frame['functionName'] or '(anonymous) ' + frame['url'].rsplit('/', 1)[-1]] += gap
    total = sum(self_time.values())
    print('profile of one run (%s), %.0f ms sampled; self time:' % (path, total / 1000))
    for name, micros in self_time.most_common(25):
        print('  %5.1f %%  %s' % (100 * micros / total, name))


def load_figures(driver, address):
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


def generation_figures(driver, address, native, rounds):
    for panel, prefix in MODES:
        page_runs, native_runs, native_csv_runs = [], [], []
        for _ in range(rounds):
            short = time_to_idle(driver, address, prefix)
            long = time_to_idle(driver, address, prefix + '{repeat %d s}' % GENERATIONS)
            page_runs.append((long - short) / GENERATIONS * 1000)
            if native:
                native_runs.append(native_generation(native, [], prefix))
                native_csv_runs.append(native_generation(native, PAGE_ARGUMENTS, prefix))
        report('page, one generation ' + panel, page_runs)
        if native:
            report('native, one generation ' + panel, native_runs)
            report('native with --csv, one generation ' + panel, native_csv_runs)
            print('  page / native: %.2f, page / native with --csv: %.2f (best against best)' % (
                min(page_runs) / min(native_runs), min(page_runs) / min(native_csv_runs)))


def key_to_frame(driver, address):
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


def main():
    arguments = argparse.ArgumentParser(description='Figures of the page in headless Chromium.')
    arguments.add_argument('site', nargs='?', default='build-web')
    arguments.add_argument('--native', help='the program built natively (Release), timed alike')
    arguments.add_argument('--profile', help='where to write CPU profiles of one long run in each mode (a path prefix)')
    arguments.add_argument('--rounds', type=int, default=ROUNDS, help='runs of each generation figure (%d)' % ROUNDS)
    arguments.add_argument('--generation-only', action='store_true',
                           help='only the generation figures (and the profile): no loads, idle or key timing')
    options = arguments.parse_args()
    site = os.path.abspath(options.site)
    native = options.native and os.path.abspath(options.native)
    profile = options.profile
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
        if not options.generation_only:
            load_figures(driver, address)
        generation_figures(driver, address, native, options.rounds)
        if profile:
            for mode, prefix in MODES:
                profile_run(driver, address, prefix + '{repeat %d s}' % GENERATIONS,
                            '%s-%s.cpuprofile' % (profile, mode.split()[-1]))
        if not options.generation_only:
            key_to_frame(driver, address)
    finally:
        driver.quit()
        server.terminate()


if __name__ == '__main__':
    main()
