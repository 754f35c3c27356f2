#!/usr/bin/env python3
"""Runs the shell blocks of a Markdown document as a reader would.

    run_command_blocks.py --source SRC --program PROGRAM [--module SO]
                          [--manual PAGE] [--jobs N] DOC.md...

Each document gets a scratch folder that looks like the repository right
after `make run`: a copy of the source tree's files, and in build-run/ the
program, its window module and its manual page as a build made them, the
link to the copy's assets/ that marks a build folder, and the empty
build-run/run/. HOME is a folder inside the scratch folder, there is no
display, make leaves the system's packages alone (INSTALL_DEPS=0) and
`sudo` refuses, so nothing outside the scratch folder is touched.

Every fenced block needs an info string, so that no command slips past
untested: "sh" blocks are commands, anything else ("csv", "text") is shown
output. An "sh" block's info string may go on with needs=WHAT:
  needs=display   opens a window: skipped
  needs=root      changes the system: skipped
  needs=browser   serves a page until stopped: skipped
  needs=PROGRAM   skipped, with a message, when PROGRAM is not on PATH
The blocks run in order, each in a fresh bash (errexit, nounset, pipefail)
in the scratch folder, so a later block sees the files of an earlier one.
A block fails when it ends with a non-zero status or when a file it names
(a path with a slash, a name with a file extension, a {shot NAME}) is not
there afterwards, beside the scratch folder's top or the folder the block
ended in. Names holding $, %, * or braces are left alone, as they stand for
names made at run time.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIPPED_NEEDS = {
    "display": "needs a display",
    "root": "needs root",
    "browser": "serves a page until stopped, for a browser",
}
FILE_EXTENSIONS = {"png", "gif", "txt", "csv", "keys", "deb", "html", "js", "wasm", "data", "json", "md", "6"}
BLOCK_TIMEOUT_SECONDS = 900


def fenced_blocks(path):
    """(line number, info string, text) of each fenced block in the file."""
    blocks = []
    with open(path, encoding="utf-8") as handle:
        lines = handle.read().split("\n")
    index = 0
    while index < len(lines):
        opening = re.match(r"^(```+)(.*)$", lines[index])
        if not opening:
            index += 1
            continue
        fence, info, start = opening.group(1), opening.group(2).strip(), index + 1
        end = start
        while end < len(lines) and not lines[end].startswith(fence):
            end += 1
        if end == len(lines):
            raise SystemExit(f"{path}:{start}: fenced block never closed")
        blocks.append((start, info, "\n".join(lines[start:end]) + "\n"))
        index = end + 1
    return blocks


def named_files(text):
    """The file names a block's text mentions, literally."""
    names = re.findall(r"\{shot ([^}]+)\}", text)
    for word in text.split():
        word = word.strip("\"'`()<>;,:")
        if not word or word.startswith("-") or "//" in word:
            continue
        if any(mark in word for mark in "$%*?{}[]=&|"):
            continue
        last = word.rstrip("/").rsplit("/", 1)[-1]
        extension = last.rsplit(".", 1)[1] if "." in last.strip(".") else ""
        if ("/" in word and word.strip("/~.")) or extension in FILE_EXTENSIONS:
            names.append(word)
    return names


def source_files(source):
    """The source tree's files, without build folders or what git ignores."""
    listing = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                              "--exclude-standard"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if listing.returncode == 0:
        return [name for name in listing.stdout.decode().split("\0")
                if name and os.path.lexists(os.path.join(source, name))]
    files = []
    for folder, folders, names in os.walk(source):
        if folder == source:
            folders[:] = [name for name in folders if not name.startswith("build") and name != ".git"]
        files += [os.path.relpath(os.path.join(folder, name), source) for name in names]
    return files


def make_scratch(source, built, scratch):
    """The repository as `make run` leaves it, in scratch."""
    tree = os.path.join(scratch, "repo")
    for name in source_files(source):
        os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
        shutil.copy2(os.path.join(source, name), os.path.join(tree, name), follow_symlinks=False)
    run_build = os.path.join(tree, "build-run")
    os.makedirs(os.path.join(run_build, "run"))
    for path in built:
        shutil.copy2(path, os.path.join(run_build, os.path.basename(path)))
    os.symlink(os.path.join(tree, "assets"), os.path.join(run_build, "source-assets"))
    home = os.path.join(scratch, "home")
    os.makedirs(home)

    # Stand-ins on PATH: sudo refuses, and nproc gives the jobs the test may
    # use, so that "-j $(nproc)" in a document does not take the machine.
    shims = os.path.join(scratch, "shims")
    os.makedirs(shims)
    with open(os.path.join(shims, "sudo"), "w") as handle:
        handle.write("#!/bin/sh\necho \"docs test: sudo $* is not run here\" >&2\nexit 1\n")
    with open(os.path.join(shims, "nproc"), "w") as handle:
        handle.write("#!/bin/sh\necho \"$FOODWEB_DOCS_JOBS\"\n")
    for shim in ("sudo", "nproc"):
        os.chmod(os.path.join(shims, shim), 0o755)
    return tree, home, shims


def run_document(document, source, built, jobs):
    """Runs the blocks of one document; returns (ran, skipped, failures)."""
    ran, skipped, failures = [], [], []
    blocks = fenced_blocks(os.path.join(source, document))
    with tempfile.TemporaryDirectory(prefix="foodweb-docs-") as scratch:
        tree, home, shims = make_scratch(source, built, scratch)
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY", "MAKEFLAGS", "MAKELEVEL", "MFLAGS")}
        env.update(HOME=home, PATH=shims + os.pathsep + env.get("PATH", "/usr/bin:/bin"),
                   JOBS=str(jobs), FOODWEB_DOCS_JOBS=str(jobs), INSTALL_DEPS="0")
        for line, info, text in blocks:
            where = f"{document}:{line}"
            first = text.strip().split("\n")[0] if text.strip() else ""
            words = info.split()
            if not words:
                failures.append(f"{where}: a fenced block without an info string (sh for commands, "
                                "csv or text for output)")
                continue
            if words[0] != "sh":
                continue
            needs = [word.split("=", 1)[1] for word in words[1:] if word.startswith("needs=")]
            unknown = [word for word in words[1:] if not word.startswith("needs=")]
            if unknown:
                failures.append(f"{where}: unknown words in the info string: {' '.join(unknown)}")
                continue
            reasons = [SKIPPED_NEEDS[need] if need in SKIPPED_NEEDS else f"needs {need}, not found"
                       for need in needs if need in SKIPPED_NEEDS or shutil.which(need) is None]
            if reasons:
                print(f"SKIP {where} ({'; '.join(reasons)}): {first}", flush=True)
                skipped.append((where, first, "; ".join(reasons)))
                continue

            print(f"RUN  {where}: {first}", flush=True)
            end_folder = os.path.join(scratch, "end-folder")
            script = text + f'printf "%s\\n" "$PWD" > "{end_folder}"\n'
            try:
                result = subprocess.run(["bash", "-euo", "pipefail", "-c", script], cwd=tree, env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, timeout=BLOCK_TIMEOUT_SECONDS)
                output, status = result.stdout.decode(errors="replace"), result.returncode
            except subprocess.TimeoutExpired as timeout:
                output, status = (timeout.stdout or b"").decode(errors="replace"), "timeout"
            ran.append((where, first))
            sys.stdout.write("".join(f"     | {row}\n" for row in output.splitlines()[-40:]))
            if status != 0:
                failures.append(f"{where}: ended with status {status}:\n{text}")
                continue
            with open(end_folder) as handle:
                folders = [tree, handle.read().strip()]
            for name in named_files(text):
                path = home + name[1:] if name.startswith("~/") else name
                if not any(os.path.exists(os.path.join(folder, path)) for folder in folders):
                    failures.append(f"{where}: names {name}, which is not there after the block")
    return ran, skipped, failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--program", required=True, help="the program a build made")
    parser.add_argument("--module", help="its window module, when built")
    parser.add_argument("--manual", help="its manual page, as the build configured it")
    parser.add_argument("--jobs", type=int, default=2, help="jobs a build in a block may use")
    parser.add_argument("documents", nargs="+", help="documents, relative to the source tree")
    options = parser.parse_args()
    source = os.path.abspath(options.source)
    built = [path for path in (options.program, options.module, options.manual) if path]
    for path in built:
        if not os.path.exists(path):
            raise SystemExit(f"{path} is not there: build the tree first")

    all_ran, all_skipped, all_failures = [], [], []
    for document in options.documents:
        ran, skipped, failures = run_document(document, source, built, options.jobs)
        all_ran += ran
        all_skipped += skipped
        all_failures += failures

    print(f"\n{len(all_ran)} blocks run:")
    for where, first in all_ran:
        print(f"  {where}: {first}")
    print(f"{len(all_skipped)} blocks skipped:")
    for where, first, reason in all_skipped:
        print(f"  {where} ({reason}): {first}")
    if all_failures:
        print("\nFAIL:\n" + "\n".join(all_failures), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
