#!/usr/bin/env python3
"""Checks that the includes of src/ follow the library's layers.

The folders of src/ form layers, listed below from the bottom up. A file may
include the headers of its own folder and of the folders of lower layers; an
include of a header in a higher layer, or in another folder of the same layer,
is a violation (folders of one layer are peers and do not know each other, so
no include circle between folders can form).

The violations the code has today are listed in .ci/layer-baseline.txt, one
"from-file -> included-header" per line, paths relative to the repository.
The check fails on any violation not in that list, and on any line of the list
that no longer occurs: the list only shrinks (delete the line when the include
is gone). It also prints the folder graph and every include circle between
folders.

    .ci/check-layers.py                 check src/ against the baseline
    .ci/check-layers.py --list          print today's violations in baseline form
    .ci/check-layers.py --self-test     check the checker on small made-up trees
    .ci/check-layers.py --root DIR --baseline FILE

Exit codes: 0 the includes follow the layers, 1 a violation or a stale
baseline line, 2 wrong usage or a folder that is in no layer.
"""

import argparse
import os
import re
import sys
import tempfile

# Bottom first. See docs/architecture.md for what each folder holds.
LAYERS = [
    ["xml"],  # the lean XML trees and their writer
    ["services", "audit"],  # context, utilities, diagnostics, catalogue; the audit record
    ["styles", "companion"],  # style catalogues; XSDE index and equipment links
    ["objects"],  # types, objects, their blocks and their geometry
    ["compound", "tables"],  # containers, composites, transformers; tables
    ["connectivity"],  # node numbering, terminals, topology
    ["converter"],  # the run: reading, pages, writing
    ["render"],  # pictures of Modus and Sivra documents, previews
]

SOURCE_SUFFIXES = (".h", ".cpp")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')


class LayerError(Exception):
    """A tree the check cannot judge (a folder in no layer, a header name twice)."""


def layer_of_folder():
    ranks = {}
    for rank, folders in enumerate(LAYERS):
        for folder in folders:
            ranks[folder] = rank
    return ranks


def source_files(src):
    """The library's files as (folder, path relative to src's parent)."""
    files = []
    for folder in sorted(os.listdir(src)):
        top = os.path.join(src, folder)
        if not os.path.isdir(top):
            continue
        for root, dirs, names in os.walk(top):
            dirs.sort()
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.join(root, name)
                    files.append((folder, os.path.relpath(path, os.path.dirname(src))))
    return files


def header_index(files):
    """Header file name -> its path; the folders are all on the include path, so
    a name must be unique."""
    index = {}
    for _, path in files:
        if path.endswith(".h"):
            name = os.path.basename(path)
            if name in index:
                raise LayerError("header %s is in two folders: %s and %s" % (name, index[name], path))
            index[name] = path
    return index


def includes_of(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
        for line in source:
            match = INCLUDE_RE.match(line)
            if match:
                yield os.path.basename(match.group(1))


def folder_of(path):
    return path.split("/")[1]


def scan(root):
    """Returns (edges, violations): edges maps (from-folder, to-folder) to the
    number of includes, violations is the set of "from -> header" lines."""
    src = os.path.join(root, "src")
    if not os.path.isdir(src):
        raise LayerError("no src folder in %s" % root)
    ranks = layer_of_folder()
    files = source_files(src)
    unknown = sorted({folder for folder, _ in files if folder not in ranks})
    if unknown:
        raise LayerError("folder(s) in no layer: %s; add them to LAYERS in %s"
                         % (", ".join(unknown), os.path.relpath(__file__, root)))
    index = header_index(files)
    edges = {}
    violations = set()
    for folder, path in files:
        for name in includes_of(root, path):
            header = index.get(name)
            if header is None:
                continue
            target = folder_of(header)
            if target == folder:
                continue
            edges[(folder, target)] = edges.get((folder, target), 0) + 1
            if ranks[target] >= ranks[folder]:
                violations.add("%s -> %s" % (path, header))
    return edges, violations


def circles(edges):
    """The strongly connected groups of more than one folder (Tarjan)."""
    graph = {}
    for source, target in edges:
        graph.setdefault(source, set()).add(target)
        graph.setdefault(target, set())
    order, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(node):
        order[node] = low[node] = len(order)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph[node]):
            if nxt not in order:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], order[nxt])
        if low[node] == order[node]:
            group = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                group.append(top)
                if top == node:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for node in sorted(graph):
        if node not in order:
            visit(node)
    return sorted(groups)


def read_baseline(path):
    if not os.path.exists(path):
        return set()
    with open(path, encoding="utf-8") as lines:
        return {line.strip() for line in lines if line.strip() and not line.startswith("#")}


def print_graph(edges, out):
    ranks = layer_of_folder()
    print("Folder graph (from -> to: includes):", file=out)
    for (source, target), count in sorted(edges.items()):
        if ranks[target] > ranks[source]:
            note = "  upwards"
        elif ranks[target] == ranks[source]:
            note = "  sideways"
        else:
            note = ""
        print("  %-13s -> %-13s %4d%s" % (source, target, count, note), file=out)
    groups = circles(edges)
    if groups:
        for group in groups:
            print("Include circle between folders: %s" % " ".join(group), file=out)
    else:
        print("No include circle between folders.", file=out)


def check(root, baseline_path, out):
    """Prints the graph and the findings; returns the exit code."""
    edges, violations = scan(root)
    print_graph(edges, out)
    baseline = read_baseline(baseline_path)
    new = sorted(violations - baseline)
    gone = sorted(baseline - violations)
    for line in new:
        print("include against the layers: %s" % line, file=out)
    for line in gone:
        print("no longer occurs, delete it from %s: %s" % (os.path.relpath(baseline_path, root), line),
              file=out)
    print("%d include(s) against the layers, %d in the baseline, %d new, %d stale baseline line(s)."
          % (len(violations), len(violations & baseline), len(new), len(gone)), file=out)
    return 1 if new or gone else 0


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)


def self_test():
    """Runs the check on made-up trees; returns 0 when it judges each right."""
    failures = []

    def expect(name, condition):
        if not condition:
            failures.append(name)

    tree = {
        "src/services/CLow.h": "#pragma once\n#include <QString>\n",
        "src/services/CLow.cpp": '#include "CLow.h"\n',
        "src/objects/CHigh.h": '#pragma once\n#include "CLow.h"\n',
        "src/objects/CHigh.cpp": '#include "CHigh.h"\n',
        "src/converter/CTop.h": "#pragma once\n",
        "src/converter/CTop.cpp": '#include "CTop.h"\n#include "CHigh.h"\n',
    }
    upward = "src/services/CLow.cpp -> src/objects/CHigh.h"
    sink = open(os.devnull, "w")
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, tree)
        baseline = os.path.join(root, "baseline.txt")
        expect("downward includes pass", check(root, baseline, sink) == 0)
        expect("no circle in a layered tree", circles(scan(root)[0]) == [])

        write_tree(root, {"src/services/CLow.cpp": '#include "CLow.h"\n  #  include "CHigh.h"\n'})
        expect("an upward include fails", check(root, baseline, sink) == 1)
        expect("the upward include is named", scan(root)[1] == {upward})
        expect("the circle is found", circles(scan(root)[0]) == [["objects", "services"]])

        write_tree(root, {"baseline.txt": "# today's\n%s\n" % upward})
        expect("a baselined include passes", check(root, baseline, sink) == 0)

        write_tree(root, {"src/services/CLow.cpp": '#include "CLow.h"\n'})
        expect("a stale baseline line fails", check(root, baseline, sink) == 1)

        write_tree(root, {"baseline.txt": "", "src/xml/CSide.h": '#include "CLow.h"\n'})
        expect("a sideways include fails", check(root, baseline, sink) == 1)

        write_tree(root, {"src/xml/CSide.h": "\n", "src/newfolder/CNew.h": "\n"})
        try:
            scan(root)
            expect("a folder in no layer is refused", False)
        except LayerError:
            pass
    sink.close()
    for name in failures:
        print("self-test failed: %s" % name, file=sys.stderr)
    print("self-test: %s" % ("FAILED" if failures else "ok"))
    return 1 if failures else 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Checks the includes of src/ against its layers.")
    parser.add_argument("--root", default=os.path.dirname(here), help="the repository (default: this one)")
    parser.add_argument("--baseline", help="accepted violations (default: ROOT/.ci/layer-baseline.txt)")
    parser.add_argument("--list", action="store_true", help="print today's violations, one a line")
    parser.add_argument("--self-test", action="store_true", help="check the checker on made-up trees")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    root = os.path.abspath(args.root)
    baseline = args.baseline or os.path.join(root, ".ci", "layer-baseline.txt")
    try:
        if args.list:
            for line in sorted(scan(root)[1]):
                print(line)
            return 0
        return check(root, baseline, sys.stdout)
    except LayerError as error:
        print("check-layers: %s" % error, file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
