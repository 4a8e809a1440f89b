#!/usr/bin/env python3
# Test file name check: a test file mirrors the source it tests.
#
#   <library>/tests/FooTests.cpp          tests <library>/.../Foo.cpp or Foo.h
#   <library>/tests/Foo<Aspect>Tests.cpp  the tests of Foo split by aspect (Aspect starts with a capital)
#   <library>/tests/<Other>.cpp|.h        shared helpers and test modules: CamelCase, no underscore
#
# The library is the folder holding the tests/ folder; its sources are the C/C++
# files below it outside any tests/ folder. Prints each file that breaks the rule
# with what it should be called, and exits 1 when there is one; exits 0 otherwise.
#
#   check_test_names.py [--root DIR]   check the tree (default: this script's tree)
#   check_test_names.py --self-test    check the checker on a small made-up tree
import argparse
import os
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".cxx")
SKIPPED_ROOT_DIRS = {".git", "build", ".cache"}


def tree_files(root):
    files = []
    for folder, dirs, names in os.walk(root):
        rel = os.path.relpath(folder, root)
        if rel == ".":
            dirs[:] = [d for d in dirs if d not in SKIPPED_ROOT_DIRS and not d.startswith("build-")]
            rel = ""
        for name in names:
            if name.endswith(SOURCE_SUFFIXES):
                files.append(os.path.join(rel, name).replace(os.sep, "/"))
    return sorted(files)


def check(files):
    """The offences among the given tree-relative paths, as printable lines."""
    offences = []
    sources = [f for f in files if "/tests/" not in "/" + f]
    stems_of = {}
    for test in files:
        parts = test.split("/")
        if "tests" not in parts[:-1]:
            continue
        library = "/".join(parts[: parts.index("tests")])
        if library not in stems_of:
            prefix = library + "/" if library else ""
            stems_of[library] = {os.path.splitext(os.path.basename(s))[0] for s in sources if s.startswith(prefix)}
        stems = stems_of[library]
        name = parts[-1]
        if name.endswith("Tests.cpp"):
            stem = name[: -len("Tests.cpp")]
            if stem in stems or any(stem.startswith(s) and stem[len(s) : len(s) + 1].isupper() for s in stems):
                continue
            offences.append("%s: names no source of %s; call it <Source>Tests.cpp or <Source><Aspect>Tests.cpp"
                            % (test, library or "the root"))
        elif "_" in name or not name[:1].isupper():
            offences.append("%s: a test file is <Source>Tests.cpp; a shared helper has a CamelCase name "
                            "(<Library>TestSupport.h)" % test)
    return offences


def self_test():
    tree = [
        "platform/host/DRXString.cpp", "platform/host/DRXGuid.h", "engine/m/src/lvvector.cpp",
        "platform/host/tests/DRXStringTests.cpp", "platform/host/tests/DRXStringHostileInputTests.cpp",
        "platform/host/tests/DRXGuidTests.cpp", "platform/host/tests/DRXTestComponent.cpp",
        "engine/m/tests/lvvectorTests.cpp", "engine/m/tests/BLXmTestSupport.h",
        # offences
        "platform/host/tests/test_strings.cpp", "platform/host/tests/DRXStringsTests.cpp",
        "platform/host/tests/DRXStringhostileTests.cpp", "engine/m/tests/math_helpers.h",
        "engine/m/tests/DRXStringTests.cpp",
    ]
    expected = {"platform/host/tests/test_strings.cpp", "platform/host/tests/DRXStringsTests.cpp",
                "platform/host/tests/DRXStringhostileTests.cpp", "engine/m/tests/math_helpers.h",
                "engine/m/tests/DRXStringTests.cpp"}
    found = {line.split(":")[0] for line in check(tree)}
    if found != expected:
        print("check_test_names self-test failed: found %s, expected %s" % (sorted(found), sorted(expected)))
        return 1
    print("check_test_names self-test: %d offences found as expected" % len(expected))
    return 0


def main():
    parser = argparse.ArgumentParser(description="Test file name check")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    offences = check(tree_files(os.path.abspath(args.root)))
    for line in offences:
        print(line)
    if offences:
        print("check_test_names: %d test file(s) not named after the source they test (CONTRIBUTING.md, Tests)"
              % len(offences))
        return 1
    print("check_test_names: every test file is named after its source")
    return 0


if __name__ == "__main__":
    sys.exit(main())
