#!/usr/bin/env python3
"""Writes the kit's CHANGELOG.md from the tree's: the customer's view of it.

The tree's change log also speaks of the source tree (build files, scripts,
tests by name). For the kit:
  - the parts between <!-- developer --> and <!-- /developer --> lines are
    dropped, as in the documentation;
  - in every other paragraph and list item, a clause (up to a '.' or ';')
    that names the source tree is dropped, and an item left with nothing
    is dropped whole.

usage: kit-changelog.py CHANGELOG.md > kit/CHANGELOG.md
"""
import re
import sys
import textwrap

# What names the source tree: its directories, build files, test names.
TREE = re.compile(r"scripts/|tests/|sim/|receiver/|platform/|build/|cmake|win\.[a-z0-9_]+\.[a-z0-9_]+|"
                  r"host\.[a-z0-9_]+|\.github|<!-- developer", re.I)


def blocks(lines):
    """Headings, blank lines, fenced code as they are; paragraphs and list
    items as one block of joined text each."""
    block, fenced = [], False
    for line in lines:
        if line.startswith("```"):
            if block:
                yield "text", block
                block = []
            fenced = not fenced
            yield "raw", [line]
            continue
        if fenced or not line.strip() or line.startswith(("#", "|")):
            if block:
                yield "text", block
                block = []
            yield "raw", [line]
            continue
        if line.startswith("- ") and block:
            yield "text", block
            block = []
        block.append(line)
    if block:
        yield "text", block


def customer_text(block):
    item = block[0].startswith("- ")
    text = " ".join(l.strip() for l in block)
    if item:
        text = text[2:]
    if not TREE.search(text):
        return block
    clauses = re.split(r"(?<=[.;:])\s+(?=[A-Z`(\"'0-9])|(?<=;)\s+", text)
    kept = []
    for clause in clauses:
        if not TREE.search(clause):
            if kept and kept[-1].endswith("."):
                clause = clause[0].upper() + clause[1:]
            kept.append(clause)
        elif clause.endswith(".") and kept and kept[-1].endswith((";", ":")):
            # The sentence ended with the dropped clause: end it before.
            kept[-1] = kept[-1][:-1] + "."
    if not kept:
        return []
    text = " ".join(kept).strip()
    text = text[0].upper() + text[1:]
    text = re.sub(r"[;:,]$", ".", text)
    if not text.endswith((".", ")", "!")):
        text += "."
    if item:
        return textwrap.wrap(text, 76, initial_indent="- ", subsequent_indent="  ", break_on_hyphens=False)
    return textwrap.wrap(text, 76, break_on_hyphens=False)


def main():
    lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
    out, skip = [], False
    kept_lines = []
    for line in lines:
        if line.strip() == "<!-- developer -->":
            skip = True
            continue
        if line.strip() == "<!-- /developer -->":
            skip = False
            continue
        if not skip:
            kept_lines.append(line)
    for kind, block in blocks(kept_lines):
        out.extend(block if kind == "raw" else customer_text(block))
    # No runs of blank lines where paragraphs went.
    text = re.sub(r"\n{3,}", "\n\n", "\n".join(out))
    sys.stdout.write(text)


main()
