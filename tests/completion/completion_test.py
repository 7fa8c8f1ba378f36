#!/usr/bin/env python3
"""The bash and zsh completion of tessellink-cli, sourced into the real shells.

Each line of the table is completed in bash (the completion function called
with COMP_WORDS as bash would split the line) and in zsh (typed into an
interactive zsh on a pseudo-terminal, see zsh_candidates.zsh), in a folder
with a few files. The commands and options offered must be exactly those the
program's --help lists, so that a new command or option cannot go without
completion.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

XBEL = {"a.xbel", "B.XBEL"}
XBEL_OR_FOLDER = XBEL | {"sub"}
ALL_FILES = XBEL_OR_FOLDER | {"notes.txt"}
SAME = object()

# (line as typed, bash candidates, zsh candidates or SAME). Bookmark files
# come with the folders that may hold more of them.
CASES = [
    ("tessellink-cli ex", {"export", "export-template"}, SAME),
    ("tessellink-cli stats ", XBEL_OR_FOLDER, SAME),
    ("tessellink-cli recent 5 ", XBEL_OR_FOLDER, SAME),
    ("tessellink-cli --file ", XBEL_OR_FOLDER, SAME),
    ("tessellink-cli --file=s", {"sub"}, {"--file=sub"}),
    ("tessellink-cli --data-folder ", {"sub"}, SAME),
    ("tessellink-cli sync --on-conflict ", {"download", "upload", "merge"}, SAME),
    ("tessellink-cli --json search --fields title,d", {"title,desc"}, SAME),
    ("tessellink-cli export-template --fields la", {r"\"last\ access\""}, SAME),
    ("tessellink-cli import ", {"ie", "html", "places", "opera", "powermarks", "xbel", "chromium"}, SAME),
    ("tessellink-cli import html ", ALL_FILES, SAME),
    ("tessellink-cli import html x ", XBEL_OR_FOLDER, SAME),
    ("tessellink-cli export ", {"ie", "html", "opera"}, SAME),
    ("tessellink-cli export-template n", {r"normal\ html"}, SAME),
    ("tessellink-cli account ", {"register", "login", "passwd"}, SAME),
    # The value of --file is no command: the options are those of tags.
    ("tessellink-cli --file a.xbel tags --", {"--help", "--version", "--data-folder", "--file", "--json"}, SAME),
    ("tessellink-cli edit --title x --n", {"--not-hot"}, SAME),
    ("tessellink-cli mkdir ", set(), SAME),
    # After "--" nothing is an option.
    ("tessellink-cli -- --", set(), SAME),
]

GENERAL_OPTIONS = {"--help", "--version", "--data-folder", "--file", "--json"}


def bash_words(line):
    """COMP_WORDS as bash makes them: blanks (not escaped) and "=" break words."""
    words, word, i = [], "", 0
    while i < len(line):
        c = line[i]
        if c == "\\" and i + 1 < len(line):
            word += line[i:i + 2]
            i += 2
            continue
        if c == " ":
            words.append(word)
            word = ""
        elif c == "=":
            words += [word, "="]
            word = ""
        else:
            word += c
        i += 1
    words.append(word)
    return [w for w in words[:-1] if w != ""] + [words[-1]]


def bash_candidates(script, line, folder):
    program = ('source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); '
               'COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; _tessellink_cli; '
               'printf "%s\\n" "${COMPREPLY[@]}"')
    out = subprocess.run(["bash", "--norc", "--noprofile", "-c", program, "bash", script] + bash_words(line),
                         cwd=folder, capture_output=True, text=True, check=True).stdout
    return {w for w in out.split("\n") if w}


def zsh_candidates(completion_dir, lines, folder):
    out = subprocess.run(["zsh", "-f", os.path.join(HERE, "zsh_candidates.zsh"), completion_dir] + lines,
                         cwd=folder, capture_output=True, text=True, timeout=120, check=True).stdout
    answers, current = [], set()
    for row in out.split("\n"):
        if row.startswith("HIT:"):
            current.add(row[4:])
        elif row == "END":
            answers.append(current)
            current = set()
    if len(answers) != len(lines):
        raise RuntimeError("zsh answered %d of %d lines:\n%s" % (len(answers), len(lines), out))
    return answers


def program_commands_and_options(cli):
    text = subprocess.run([cli, "--help"], capture_output=True, text=True, check=True).stdout
    commands = set(re.findall(r"^  ([a-z][a-z-]*) ", text.split("Commands:\n", 1)[1].split("\n\n", 1)[0], re.M))
    options = set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*)", text))
    return commands, options


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True, help="the tessellink-cli executable")
    parser.add_argument("--completion", required=True, help="the folder of tessellink-cli and _tessellink-cli")
    args = parser.parse_args()
    if shutil.which("zsh") is None:
        print("zsh is not installed (scripts/setup installs it)")
        return 77
    script = os.path.join(args.completion, "tessellink-cli")
    commands, options = program_commands_and_options(args.cli)

    cases = list(CASES)
    cases.append(("tessellink-cli ", commands, SAME))
    # Each command's options; together they must be the program's.
    for command in sorted(commands):
        cases.append(("tessellink-cli %s --" % command, None, SAME))

    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for name in ("a.xbel", "B.XBEL", "notes.txt"):
            open(os.path.join(folder, name), "w").close()
        os.mkdir(os.path.join(folder, "sub"))
        lines = [line for line, _, _ in cases]
        zsh_answers = zsh_candidates(args.completion, lines, folder)
        offered = {"bash": set(), "zsh": set()}
        for (line, bash_expected, zsh_expected), zsh_got in zip(cases, zsh_answers):
            bash_got = bash_candidates(script, line, folder)
            if bash_expected is None:
                # An option list: the general options at least.
                for shell, got in (("bash", bash_got), ("zsh", zsh_got)):
                    offered[shell] |= got
                    if not GENERAL_OPTIONS <= got:
                        failures.append("%s: %r lacks %s" % (shell, line, sorted(GENERAL_OPTIONS - got)))
                if bash_got != zsh_got:
                    failures.append("%r: bash offers %s, zsh %s" % (line, sorted(bash_got), sorted(zsh_got)))
                continue
            if zsh_expected is SAME:
                zsh_expected = bash_expected
            for shell, got, expected in (("bash", bash_got, bash_expected), ("zsh", zsh_got, zsh_expected)):
                if got != expected:
                    failures.append("%s: %r offers %s, expected %s" % (shell, line, sorted(got), sorted(expected)))
        for shell, got in offered.items():
            if got != options:
                failures.append("%s: the options offered differ from --help: missing %s, unknown %s" %
                                (shell, sorted(options - got), sorted(got - options)))
    for failure in failures:
        print("FAIL " + failure)
    print("%d lines, %d failures" % (len(cases), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
