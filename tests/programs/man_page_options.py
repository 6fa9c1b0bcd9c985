"""A program's manual page and its --help name the same options.

    man_page_options.py PAGE PROGRAM

Every option that `PROGRAM --help` names must have its entry under OPTIONS in the manual page PAGE, and
every option that the page names anywhere (synopsis, descriptions, examples) must be one that --help
names: an option renamed, added or dropped in one place and not the other fails here.
"""

import os
import re
import subprocess
import sys

# An option word: one or two hyphens and a letter, not inside a hyphenated word ("band-pass") or a number
# ("-3 dB").
OPTION = re.compile(r"(?<![\w-])--?[A-Za-z][A-Za-z0-9-]*")


def plain_text(roff_line):
    """The words of a line of roff source: font changes and escapes taken out, hyphens as typed."""
    line = re.sub(r"\\f(\[[^]]*\]|\(..|.)", "", roff_line)
    line = line.replace(r"\-", "-").replace(r"\%", "").replace(r"\&", "")
    return re.sub(r"\\\(..", " ", line)


def page_options(page):
    """The options named anywhere in the page, and those that head an entry of its OPTIONS section."""
    with open(page, encoding="utf-8") as source:
        lines = source.read().splitlines()
    anywhere, in_options = set(), set()
    section, after_tp = "", False
    for line in lines:
        if line.startswith(".SH"):
            section = line[3:].strip().strip('"')
            continue
        words = set(OPTION.findall(plain_text(re.sub(r"^\.\w+", "", line))))
        anywhere |= words
        if section == "OPTIONS" and after_tp:
            in_options |= words
        after_tp = line.startswith(".TP")
    return anywhere, in_options


def help_options(program):
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    result = subprocess.run([program, "--help"], capture_output=True, text=True, env=environment, timeout=60)
    if result.returncode != 0:
        sys.exit(f"{program} --help ended with status {result.returncode}: {result.stderr}")
    return set(OPTION.findall(result.stdout))


def main():
    page, program = sys.argv[1:3]
    helped = help_options(program)
    anywhere, in_options = page_options(page)
    problems = []
    if not helped:
        problems.append("--help names no option at all")
    for option in sorted(helped - in_options):
        problems.append(f"{option} is in --help but has no entry under OPTIONS")
    for option in sorted(anywhere - helped):
        problems.append(f"the page names {option}, which --help does not")
    for problem in problems:
        print(f"{os.path.basename(page)}: {problem}")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
