"""meter-cli's exit statuses, as --help prints them, agree with the manual page, the README and the SCPI
document: the same statuses, each with the same words.

    exit_status_tables.py METER_CLI MAN_PAGE README SCPI_DOC
"""

import os
import re
import shlex
import subprocess
import sys

ROW = re.compile(r"^\|\s*(\d+)\s*\|(.*)\|\s*$")


def words(text):
    """A meaning as the words a reader sees: case, markup, line breaks and the closing full stop left out."""
    text = text.replace("`", "").replace("\\-", "-")
    text = re.sub(r"\s+", " ", text).strip().rstrip(".")
    return text.lower()


def from_help(program):
    result = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        sys.exit(f"{program} --help ended with status {result.returncode}: {result.stderr}")
    if "Exit status:\n" not in result.stdout:
        return {}
    lines = result.stdout.split("Exit status:\n", 1)[1].split("\n\n", 1)[0].splitlines()
    table, status = {}, None
    for line in lines:
        first = re.match(r"^  (\d+)\s+(.*)$", line)
        if first:
            status = int(first[1])
            table[status] = first[2]
        elif status is not None:
            table[status] += " " + line.strip()
    return {status: words(meaning) for status, meaning in table.items()}


def roff_text(line):
    """The text of one line of the page: font macros joined as they print, other requests dropped."""
    macro = re.match(r"^\.(B|I|BR|RB|IR|RI|BI|IB)\s+(.*)$", line)
    if macro:
        arguments = shlex.split(macro[2].replace("\\", "\\\\"))
        return ("" if len(macro[1]) == 2 else " ").join(arguments)
    if line.startswith("."):
        return None
    return line


def from_man_page(page):
    with open(page, encoding="utf-8") as source:
        lines = source.read().splitlines()
    if ".SH EXIT STATUS" not in lines:
        return {}
    start = lines.index(".SH EXIT STATUS") + 1
    table, status, tag_next = {}, None, False
    for line in lines[start:]:
        if line.startswith(".SH"):
            break
        if line.startswith(".TP"):
            tag_next = True
            continue
        text = roff_text(line)
        if text is None:
            continue
        if tag_next:
            status, tag_next = int(text), False
            table[status] = ""
        elif status is not None:
            table[status] += " " + text
    return {status: words(meaning) for status, meaning in table.items()}


def from_markdown(document):
    with open(document, encoding="utf-8") as source:
        text = source.read()
    if "| Exit status | Meaning |" not in text:
        return {}
    table = text.split("| Exit status | Meaning |", 1)[1].split("\n\n", 1)[0]
    return {int(row[1]): words(row[2]) for row in map(ROW.match, table.splitlines()) if row}


def main():
    program, page, readme, scpi = sys.argv[1:5]
    shown = from_help(program)
    problems = []
    if not shown:
        problems.append("--help lists no exit status")
    for name, table in ((os.path.basename(page), from_man_page(page)),
                        (os.path.basename(readme), from_markdown(readme)),
                        (os.path.basename(scpi), from_markdown(scpi))):
        for status in sorted(shown.keys() | table.keys()):
            if status not in table:
                problems.append(f"{name} leaves out exit status {status}")
            elif status not in shown:
                problems.append(f"{name} lists exit status {status}, which --help does not")
            elif table[status] != shown[status]:
                problems.append(f"{name} says exit status {status} is \"{table[status]}\", "
                                f"--help \"{shown[status]}\"")
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
