#!/usr/bin/env python3
"""The block runner tells a working document from a broken one.

    runner_test.py RUNNER PROGRAM

Runs RUNNER on one document per case, in a source tree of its own, and
checks the verdict: each case is a document's blocks, the status the runner
must end with, and a text its output must hold.
"""
import os
import subprocess
import sys
import tempfile

FENCE = "```"
CASES = [
    # (what, document, status, expected text)
    ("a block that ends with status 0 passes",
     f"{FENCE}sh\necho made > made.txt\n{FENCE}\n", 0, "RUN  doc.md:2"),
    ("a block that fails fails the document",
     f"{FENCE}sh\nfalse\necho not reached\n{FENCE}\n", 1, "doc.md:2: ended with status 1"),
    ("a folder no target makes is a failure",
     f"{FENCE}sh\ncd build/run\n{FENCE}\n", 1, "doc.md:2: ended with status 1"),
    ("the program is build-run/foodweb, and it finds its picture",
     f"{FENCE}sh\nbuild-run/foodweb --headless --keys '{{wait}} {{wait}} 3{{Enter}}' --text-dump menu.txt\n"
     f"grep -q 'Make Your Choice' menu.txt\n{FENCE}\n", 0, "1 blocks run"),
    ("an output the block names must be there afterwards",
     f"{FENCE}sh\ntrue   # writes missing.csv\n{FENCE}\n", 1, "names missing.csv, which is not there"),
    ("a {shot} file counts as named",
     f"{FENCE}sh\nbuild-run/foodweb --headless --keys '{{shot gone.png}}' || true\nrm -f gone.png\n{FENCE}\n",
     1, "names gone.png"),
    ("names made at run time are left alone",
     f"{FENCE}sh\nfor n in 1 2; do touch \"file-$n.txt\"; done\n{FENCE}\n", 0, "1 blocks run"),
    ("a name is found in the folder the block ended in",
     f"{FENCE}sh\nmkdir -p deep && cd deep && touch inner.txt\n{FENCE}\n", 0, "1 blocks run"),
    ("~ is the scratch HOME, not the tester's",
     f"{FENCE}sh\nmkdir -p ~/.local && touch ~/.local/mark.txt   # ~/.local/mark.txt\n{FENCE}\n", 0,
     "1 blocks run"),
    ("later blocks see the files of earlier ones",
     f"{FENCE}sh\necho 1 > one.txt\n{FENCE}\n\n{FENCE}sh\ncat one.txt\n{FENCE}\n", 0, "2 blocks run"),
    ("a block without an info string is refused",
     f"{FENCE}\nmake everything\n{FENCE}\n", 1, "without an info string"),
    ("shown output is not run",
     f"{FENCE}csv\nsetup,generation\n{FENCE}\n", 0, "0 blocks run"),
    ("display, root and browser blocks are skipped with the reason",
     f"{FENCE}sh needs=display\nfalse\n{FENCE}\n{FENCE}sh needs=root\nfalse\n{FENCE}\n"
     f"{FENCE}sh needs=browser\nfalse\n{FENCE}\n", 0, "3 blocks skipped"),
    ("a block needing a missing program is skipped, one needing a present one runs",
     f"{FENCE}sh needs=no-such-program-here\nfalse\n{FENCE}\n{FENCE}sh needs=sh\ntrue\n{FENCE}\n", 0,
     "needs no-such-program-here, not found"),
    ("an unknown word in the info string is refused",
     f"{FENCE}sh slow\ntrue\n{FENCE}\n", 1, "unknown words in the info string: slow"),
    ("sudo is refused rather than run",
     f"{FENCE}sh\nsudo true\n{FENCE}\n", 1, "sudo true is not run here"),
    ("there is no display to open a window on",
     f"{FENCE}sh\ntest -z \"${{DISPLAY:-}}\"\n{FENCE}\n", 0, "1 blocks run"),
]


def main():
    runner, program = sys.argv[1], sys.argv[2]
    failures = []
    for what, document, status, expected in CASES:
        with tempfile.TemporaryDirectory(prefix="foodweb-runner-test-") as source:
            os.makedirs(os.path.join(source, "assets"))
            picture = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "back.gif")
            with open(picture, "rb") as original, open(os.path.join(source, "assets", "back.gif"), "wb") as copy:
                copy.write(original.read())
            with open(os.path.join(source, "doc.md"), "w") as handle:
                handle.write("# a case\n" + document)
            result = subprocess.run([sys.executable, runner, "--source", source, "--program", program, "doc.md"],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            output = result.stdout.decode(errors="replace")
            if result.returncode != status or expected not in output:
                failures.append(f"{what}: status {result.returncode} (wanted {status}), "
                                f"output without \"{expected}\":\n{output}")
    for failure in failures:
        print(f"FAIL {failure}", file=sys.stderr)
    print(f"{len(CASES) - len(failures)} of {len(CASES)} cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
