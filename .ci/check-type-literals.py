#!/usr/bin/env python3
"""Checks that Modus type indexes are compared through the type table only.

What the converter knows about a type index lives in src/services/CModusTypes.*
(docs/architecture.md, "Type indexes"): code asks its named predicates, or
names a single index by its enum, instead of comparing with a number. This
check finds, in the C++ files of src/ and tools/ outside that table:

- a comparison of a type-index variable with a number literal
  (`typeIndex == 23`, `part->typeIndex >= 65`, `typeIndex() != 6`),
- a `case 23:` of a switch on a type-index variable,
- a list of literals a type index is looked up in (`isOneOf(typeIndex, {1, 2})`).

A type-index variable is "typeIndex" or "modusIndex" (a variable, a member
through "->" or ".", or a call without arguments) or a local variable
initialised from one (`const int index = typeIndex();`) within the same
function. (`getTypeIndex` gives a place in the type list, not a type index.)

The places the code still has are listed in .ci/type-literal-baseline.txt,
one "path: finding" per line (a finding that occurs twice in a file is listed
twice). The check fails on any finding not in that list, and on any line of
the list that no longer occurs: the list only shrinks.

    .ci/check-type-literals.py                 check src/ and tools/ against the baseline
    .ci/check-type-literals.py --list          print today's findings in baseline form
    .ci/check-type-literals.py --self-test     check the checker on made-up files
    .ci/check-type-literals.py --root DIR --baseline FILE

Exit codes: 0 no new finding and no stale line, 1 otherwise, 2 wrong usage.
"""

import argparse
import collections
import os
import re
import sys
import tempfile

FOLDERS = ("src", "tools")
TABLE = ("src/services/CModusTypes.h", "src/services/CModusTypes.cpp")
SOURCE_SUFFIXES = (".h", ".cpp")

TYPE_VAR = r"(?<![\w>.])(?:\w+(?:->|\.))*(?:typeIndex|modusIndex)\b(?:\s*\(\s*\))?"
OPERATOR = r"(?:==|!=|<=|>=|<|>)"
NUMBER = r"-?\d+\b"
ALIAS_RE = re.compile(r"\bint\s+(\w+)\s*=\s*" + TYPE_VAR + r"\s*;")
SWITCH_RE = re.compile(r"\bswitch\s*\((.*)\)")
CASE_RE = re.compile(r"\bcase\s+(" + NUMBER + r")\s*:")
STRING_RE = re.compile(r'"(?:\\.|[^"\\])*"' + r"|'(?:\\.|[^'\\])*'")


def variable_pattern(aliases):
    names = [TYPE_VAR] + [r"\b%s\b(?!\s*[\[(.])" % re.escape(name) for name in sorted(aliases)]
    return "(?:%s)" % "|".join(names)


def comparisons(code, variable):
    left = re.compile(r"(%s)\s*(%s)\s*(%s)" % (variable, OPERATOR, NUMBER))
    right = re.compile(r"(?<![\w.])(%s)\s*(%s)\s*(%s)" % (NUMBER, OPERATOR, variable))
    lists = re.compile(r"(%s)\s*,\s*\{\s*(%s)" % (variable, NUMBER))
    found = []
    for match in left.finditer(code):
        found.append("%s %s %s" % (compact(match.group(1)), match.group(2), match.group(3)))
    for match in right.finditer(code):
        found.append("%s %s %s" % (match.group(1), match.group(2), compact(match.group(3))))
    for match in lists.finditer(code):
        found.append("%s in {%s, ...}" % (compact(match.group(1)), match.group(2)))
    return found


def compact(text):
    return re.sub(r"\s+", "", text)


def strip_comments(lines):
    """The lines without comments and string contents, so that neither counts."""
    inside = False
    for line in lines:
        out = ""
        rest = line
        while rest:
            if inside:
                end = rest.find("*/")
                if end < 0:
                    rest = ""
                else:
                    inside = False
                    rest = rest[end + 2:]
                continue
            rest = STRING_RE.sub('""', rest)
            start_block = rest.find("/*")
            start_line = rest.find("//")
            if start_line >= 0 and (start_block < 0 or start_line < start_block):
                out += rest[:start_line]
                rest = ""
            elif start_block >= 0:
                out += rest[:start_block]
                inside = True
                rest = rest[start_block + 2:]
            else:
                out += rest
                rest = ""
        yield out


def findings_of(text):
    """The findings of one file's text, in order."""
    found = []
    aliases = set()
    depth = 0
    switches = []  # brace depth inside each open switch on a type index
    pending_switch = False
    for line in strip_comments(text.splitlines()):
        if line[:1].strip():
            aliases = set()  # a line at the left margin starts a new function
        for match in ALIAS_RE.finditer(line):
            aliases.add(match.group(1))
        variable = variable_pattern(aliases)
        found.extend(comparisons(line, variable))
        switch = SWITCH_RE.search(line)
        if switch and re.search(variable, switch.group(1)):
            pending_switch = True
        if switches and depth == switches[-1]:
            for match in CASE_RE.finditer(line):
                found.append("case %s" % match.group(1))
        for char in line:
            if char == "{":
                depth += 1
                if pending_switch:
                    switches.append(depth)
                    pending_switch = False
            elif char == "}":
                if switches and depth == switches[-1]:
                    switches.pop()
                depth -= 1
    return found


def scan(root):
    """Every finding as "path: finding", as a multiset."""
    result = collections.Counter()
    for folder in FOLDERS:
        top = os.path.join(root, folder)
        for base, dirs, names in os.walk(top):
            dirs.sort()
            for name in sorted(names):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(base, name), root)
                if path in TABLE:
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
                    for finding in findings_of(source.read()):
                        result["%s: %s" % (path, finding)] += 1
    return result


def read_baseline(path):
    lines = collections.Counter()
    if os.path.exists(path):
        with open(path, encoding="utf-8") as text:
            for line in text:
                if line.strip() and not line.startswith("#"):
                    lines[line.strip()] += 1
    return lines


def check(root, baseline_path, out):
    found = scan(root)
    baseline = read_baseline(baseline_path)
    new = sorted((found - baseline).elements())
    gone = sorted((baseline - found).elements())
    for line in new:
        print("type index compared with a literal (ask CModusTypes): %s" % line, file=out)
    for line in gone:
        print("no longer occurs, delete it from %s: %s" % (os.path.relpath(baseline_path, root), line),
              file=out)
    print("%d literal type-index comparison(s) outside the type table, %d new, %d stale baseline line(s)."
          % (sum(found.values()), len(new), len(gone)), file=out)
    return 1 if new or gone else 0


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)


def self_test():
    """Runs the check on made-up files; returns 0 when it judges each right."""
    failures = []

    def expect(name, condition):
        if not condition:
            failures.append(name)

    clean = (
        "void f(int typeIndex, int count)\n{\n"
        "    if (typeIndex == CModusTypes::Text || count == 3)\n        g();\n"
        "    // typeIndex == 5 in a comment\n"
        "    h(\"typeIndex == 5\");\n"
        "    switch (count) {\n    case 2:\n        break;\n    }\n"
        "    switch (typeIndex) {\n    case CModusTypes::Text:\n        switch (count) {\n"
        "        case 4:\n            break;\n        }\n        break;\n    }\n}\n"
    )
    table = "bool isText(int typeIndex)\n{\n    return typeIndex == 5;\n}\n"
    sink = open(os.devnull, "w")
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, {"src/objects/CClean.cpp": clean, "src/services/CModusTypes.cpp": table})
        baseline = os.path.join(root, "baseline.txt")
        expect("named indexes, comments, strings and other switches pass",
               check(root, baseline, sink) == 0)

        cases = {
            "a comparison fails": ("int f(int typeIndex) { return typeIndex != 23; }\n",
                                   "typeIndex != 23"),
            "a reversed comparison fails": ("bool f() { return 65 <= part->typeIndex; }\n",
                                            "65 <= part->typeIndex"),
            "a call compared fails": ("bool f() { return typeIndex() == 55; }\n", "typeIndex() == 55"),
            "a local alias fails": ("void f()\n{\n    const int index = typeIndex();\n"
                                    "    if (index == 166)\n        g();\n}\n", "index == 166"),
            "a case fails": ("void f()\n{\n    switch (part->typeIndex) {\n    case 69:\n"
                             "        break;\n    }\n}\n", "case 69"),
            "a literal list fails": ("bool f() { return isOneOf(typeIndex, {6, 47}); }\n",
                                     "typeIndex in {6, ...}"),
        }
        for name, (text, finding) in cases.items():
            write_tree(root, {"src/objects/CBad.cpp": text})
            expect(name, check(root, baseline, sink) == 1)
            expect(name + " (named)", list(scan(root)) == ["src/objects/CBad.cpp: " + finding])

        write_tree(root, {"src/objects/CBad.cpp": "void f()\n{\n    const int index = typeIndex();\n}\n"
                          "int g(int index)\n{\n    return index < 0;\n}\n"})
        expect("an alias ends with its function", check(root, baseline, sink) == 0)

        write_tree(root, {"src/objects/CBad.cpp": cases["a comparison fails"][0],
                          "baseline.txt": "# today's\nsrc/objects/CBad.cpp: typeIndex != 23\n"})
        expect("a baselined finding passes", check(root, baseline, sink) == 0)

        write_tree(root, {"src/objects/CBad.cpp": "\n"})
        expect("a stale baseline line fails", check(root, baseline, sink) == 1)
    sink.close()
    for name in failures:
        print("self-test failed: %s" % name, file=sys.stderr)
    print("self-test: %s" % ("FAILED" if failures else "ok"))
    return 1 if failures else 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Checks that type indexes are compared through CModusTypes.")
    parser.add_argument("--root", default=os.path.dirname(here), help="the repository (default: this one)")
    parser.add_argument("--baseline", help="accepted findings (default: ROOT/.ci/type-literal-baseline.txt)")
    parser.add_argument("--list", action="store_true", help="print today's findings, one a line")
    parser.add_argument("--self-test", action="store_true", help="check the checker on made-up files")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    root = os.path.abspath(args.root)
    if not os.path.isdir(os.path.join(root, "src")):
        print("check-type-literals: no src folder in %s" % root, file=sys.stderr)
        return 2
    baseline = args.baseline or os.path.join(root, ".ci", "type-literal-baseline.txt")
    if args.list:
        for line in sorted(scan(root).elements()):
            print(line)
        return 0
    return check(root, baseline, sys.stdout)


if __name__ == "__main__":
    sys.exit(main())
