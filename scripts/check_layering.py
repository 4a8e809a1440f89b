#!/usr/bin/env python3
# Layering check: every #include of the tree is resolved to the file it names
# and checked against the layers, bottom to top:
#
#   platform/host, platform/kernel    the host runtime and the geometry kernel
#   platform/dialogs                  headless dialogs and editors, on the host
#   platform/batch                    the batch framework, on the host and its dialogs
#   platform/objectmodeller           sessions, documents, model files: on the host,
#                                     the kernel and kernelutil/exchange
#   platform/modelling                on the kernel
#   platform/product                  on the host (its inspection/ folder also on the
#                                     kernel, the modelling layer and the object modeller)
#   platform/testing                  recorders and fixtures, on the platform (and kernelutil/)
#   engine/, operators/framework      the system's own code, on the platform
#   operators/support                 on the framework
#   operators/plugin                  on the support
#   operators/creation|modification   the plug-ins, on the frame (and the engine, whose
#                                     public API the engine-driven operators call)
#   exchange/BLXExternalIOOptions     on the platform
#   exchange/<Deliverable>            on the platform and the exchange options
#   exchange/BLXExternalIOBatch       also on the feature models, which it loads to read
#                                     part documents that hold features
#   features/                         on the operator framework and support, and
#                                     on the feature framework (features/support)
#   inspection/<Deliverable>          on the platform and the feature framework (features/support),
#                                     no other component
#   commands/BLXCommandDefinitions    on the platform
#   commands/support/framework        the interactive framework: on the platform, the
#                                     feature framework's interfaces and the definitions
#                                     (and the number reader of kernelutil/)
#   commands/BLXUICommand             on the interactive framework
#   commands/support/workbench        the product workbench: on the definitions
#   commands/support/subcommands      the framework sub-commands: on the state command and
#                                     the feature framework
#   commands/<Deliverable>            on everything above, never on another command
#   examples/, bench/
#   kernelutil/                       on the kernel only
#
# Inside features/ the folders run: interfaces (the framework's interfaces),
# BLXCkeParmAttributeServices (the knowledge-parameter services, on the
# interfaces), support (the framework), frame (what the models share), then
# prepare and diagnosis (on the frame), then the feature models, each on its
# own folder only.
# The engine (one library, BLXbasics, each folder an object library linked on
# the folders below it) runs: support (its own libraries), core, topology,
# projection, modify, then generation and globalmodelling on it, quicksurfacing
# on modify, and the session on top (the session, its function factory, the
# statics unit, the functions that reach every subsystem, the entry points
# that run a session of their own); its test database on the whole engine.
# The engine's tests run each folder through the whole engine. What a folder
# asks of one above it goes through links that folder installs at load
# (engine/core/KorDM*Links.h, engine/modify/KorDMCrowningLinks.h).
#
# The same rules hold the declared link graph: each library, module or test
# executable of a CMakeLists.txt (blx_library, blx_plugin, blx_batch_module,
# blx_test, add_library, add_executable) belongs to that file's folder, and
# every target it links (its PUBLIC/PRIVATE/LINK arguments and its
# target_link_libraries calls) must live in a folder its folder may include
# from. Targets the tree does not declare (GoogleTest, Eigen) are outside.
#
# Tests (files in a tests/ folder) may also use platform/testing; a feature
# model's tests other models' extensions, an inspection component's tests the
# preparation features, the knowledge-parameter services' tests the framework
# (TEST_EXTRAS).
# An include is "from" a folder when the header it names lives there (searched
# in the including file's folder first, then by its path anywhere in the tree);
# includes that name no file of the tree (the standard library, GoogleTest,
# Eigen) are outside the layers. On top of the folder rules the kernel includes
# no header named DRX* or BLX*, wherever such a header lives.
#
# Prints each offending include as "file:line: #include ... -> where: rule",
# each offending link as "CMakeLists.txt:line: target -> linked: rule", and
# exits 1 when there is one; exits 0 otherwise.
#
#   check_layering.py [--root DIR]     check the tree (default: this script's tree)
#   check_layering.py --self-test      check the checker on small made-up trees
import argparse
import os
import re
import sys
import tempfile

SOURCE_SUFFIXES = (".h", ".hpp", ".hh", ".inc", ".def", ".c", ".cc", ".cpp", ".cxx")
# Folders of the root that hold no sources of the tree (build trees, version control).
SKIPPED_ROOT_DIRS = {".git", "build", ".cache"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

# Stands for the including file's own deliverable folder (<folder>/<Deliverable>/).
OWN = "<own deliverable>"

# (folder, folders it may include from, reason). The first rule whose folder
# starts the including file's path applies. Tests (files in a tests/ folder)
# may also use the shared test helpers (TEST_HELPERS). Folders not listed
# (examples/, bench/) may include from anywhere below them.
# What every feature folder may use: the platform, the operator framework and support, the feature framework.
FEATURE_BASE = ("platform/", "operators/framework/", "operators/support/", "features/interfaces/", "features/support/")
# What the framework's interfaces and the knowledge-parameter services may use: the framework stands on them.
FEATURE_BOTTOM = ("platform/", "operators/framework/", "operators/support/", "features/interfaces/")

# What every folder of the engine may use: the platform, the engine's support libraries, its core.
ENGINE_BASE = ("platform/", "engine/support/", "engine/core/")

RULES = [
    ("platform/host/", ("platform/host/",), "the host stands on nothing of the tree"),
    ("platform/kernel/", ("platform/kernel/",), "the kernel stands on nothing of the tree"),
    ("platform/dialogs/", ("platform/host/", "platform/dialogs/"),
     "the headless dialogs and the editor framework stand on the host"),
    ("platform/batch/", ("platform/host/", "platform/dialogs/", "platform/batch/"),
     "the batch framework stands on the host and its dialogs"),
    ("platform/objectmodeller/", ("platform/host/", "platform/kernel/", "kernelutil/exchange/", "platform/objectmodeller/"),
     "the object modeller stands on the host, the kernel and the exchange format (its one writer of kernel geometry)"),
    ("platform/modelling/", ("platform/kernel/", "platform/modelling/"),
     "the modelling layer stands on the kernel"),
    ("platform/product/inspection/",
     ("platform/host/", "platform/kernel/", "platform/modelling/", "platform/objectmodeller/", "platform/product/"),
     "the inspection framework stands on the host, the kernel, the modelling layer, the object modeller and the product services"),
    ("platform/product/", ("platform/host/", "platform/product/"),
     "the product services stand on the host"),
    ("platform/testing/", ("platform/", "kernelutil/"),
     "the platform stays below the system's own code (its test sessions read numbers with the kernel utilities)"),
    ("engine/support/", ("platform/", "engine/support/"),
     "the engine's support libraries stand on the platform, below the engine"),
    ("engine/core/", ENGINE_BASE, "the engine's core is its bottom: it stands on the platform and the support libraries"),
    ("engine/topology/", ENGINE_BASE + ("engine/topology/",), "the topology stands on the engine's core"),
    ("engine/projection/", ENGINE_BASE + ("engine/topology/", "engine/projection/"),
     "the projection stands on the topology"),
    ("engine/modify/", ENGINE_BASE + ("engine/topology/", "engine/projection/", "engine/modify/"),
     "the modifier stands on the projection, below the generation, the global modeller and quick surfacing"),
    ("engine/generation/", ENGINE_BASE + ("engine/topology/", "engine/projection/", "engine/modify/",
                                          "engine/generation/"),
     "the generation stands on the modifier, below the global modeller and the session"),
    ("engine/globalmodelling/", ENGINE_BASE + ("engine/topology/", "engine/projection/", "engine/modify/",
                                               "engine/generation/", "engine/globalmodelling/"),
     "the global modeller stands on the generation, below the session"),
    ("engine/quicksurfacing/", ENGINE_BASE + ("engine/topology/", "engine/projection/", "engine/modify/",
                                              "engine/quicksurfacing/"),
     "quick surfacing stands on the modifier, below the session"),
    ("engine/", ("platform/", "engine/"), "the engine stands on the platform"),
    ("operators/framework/", ("platform/", "operators/framework/"),
     "the operator framework stands on the platform"),
    ("operators/support/", ("platform/", "operators/framework/", "operators/support/"),
     "the operator support stands on the framework"),
    ("operators/plugin/", ("platform/", "operators/framework/", "operators/support/", "operators/plugin/"),
     "the plug-in frame stands on the operator support"),
    ("kernelutil/", ("platform/kernel/", "kernelutil/"), "the kernel utilities stand on the kernel only"),
    ("exchange/BLXExternalIOOptions/", ("platform/", "exchange/BLXExternalIOOptions/"),
     "the exchange options stand on the platform"),
    ("exchange/BLXExternalIOBatch/", ("platform/", "exchange/BLXExternalIOOptions/", "features/", "exchange/BLXExternalIOBatch/"),
     "the batch converter stands on the platform, the exchange options and the feature models (whose libraries "
     "register the late types a part document names)"),
    ("exchange/", ("platform/", "exchange/BLXExternalIOOptions/", OWN),
     "an exchange deliverable stands on the platform and the exchange options"),
    ("features/interfaces/", FEATURE_BOTTOM,
     "the feature framework's interfaces stand on the operator framework and support, below everything of features/"),
    ("features/support/", FEATURE_BASE + ("features/BLXCkeParmAttributeServices/",),
     "the feature framework stands on the operator framework and support and on the knowledge-parameter services, "
     "below the frame and every feature model"),
    ("features/BLXCkeParmAttributeServices/", FEATURE_BOTTOM + ("features/BLXCkeParmAttributeServices/",),
     "the knowledge-parameter services stand on the feature framework's interfaces"),
    ("features/frame/", FEATURE_BASE + ("features/BLXCkeParmAttributeServices/", "features/frame/"),
     "the frame stands on the feature framework, below the preparation features, the diagnosis and the models"),
    ("features/prepare/", FEATURE_BASE + ("features/BLXCkeParmAttributeServices/", "features/frame/", "features/prepare/"),
     "the preparation features stand on the frame"),
    ("features/diagnosis/", FEATURE_BASE + ("features/BLXCkeParmAttributeServices/", "features/frame/",
                                            "features/diagnosis/"),
     "the diagnosis framework stands on the frame"),
    ("features/", FEATURE_BASE + ("features/BLXCkeParmAttributeServices/", "features/frame/", "features/prepare/",
                                  "features/diagnosis/", OWN),
     "a feature model stands on the operator framework and support, the feature framework, the frame, the "
     "preparation features and the diagnosis, not on plug-ins nor on another model"),
    ("commands/BLXCommandDefinitions/", ("platform/", "commands/BLXCommandDefinitions/"),
     "the command definitions stand on the platform"),
    ("commands/support/framework/", ("platform/", "kernelutil/", "features/interfaces/", "features/support/",
                                     "commands/BLXCommandDefinitions/", "commands/support/framework/"),
     "the interactive framework stands on the platform, the number reader of the kernel utilities, the feature "
     "framework's interfaces and the definitions"),
    ("commands/BLXUICommand/", ("platform/", "features/interfaces/", "features/support/", "commands/BLXCommandDefinitions/",
                                "commands/support/framework/", "commands/BLXUICommand/"),
     "the state command stands on the interactive framework, below every concrete command"),
    ("commands/support/workbench/", ("platform/", "commands/BLXCommandDefinitions/", "commands/support/workbench/",
                                     "commands/support/framework/", "commands/BLXUICommand/"),
     "the workbench stands on the definitions (its test module on the state command)"),
    ("commands/support/subcommands/", ("platform/", "operators/framework/", "operators/support/", "features/interfaces/",
                                       "features/support/", "features/BLXCkeParmAttributeServices/", "commands/BLXCommandDefinitions/",
                                       "commands/support/framework/", "commands/BLXUICommand/",
                                       "commands/support/subcommands/"),
     "the framework sub-commands stand on the state command and the feature framework, below every concrete command"),
    ("commands/support/", ("commands/",), "the command support folders are each ruled above"),
    ("inspection/", ("platform/", "features/interfaces/", "features/support/", OWN),
     "an inspection component stands on the platform and the feature framework's interfaces, and includes no "
     "other component"),
    ("operators/creation/",
     ("platform/", "engine/", "operators/framework/", "operators/support/", "operators/plugin/", OWN),
     "a plug-in stands on the frame (and the engine) and includes no other plug-in"),
    ("operators/modification/",
     ("platform/", "engine/", "operators/framework/", "operators/support/", "operators/plugin/", OWN),
     "a plug-in stands on the frame (and the engine) and includes no other plug-in"),
    ("commands/", ("platform/", "kernelutil/", "engine/", "operators/", "features/", "inspection/", "exchange/",
                   "commands/BLXCommandDefinitions/", "commands/support/", "commands/BLXUICommand/", OWN),
     "a command stands on the command framework and everything below it, never on another command"),
]

# What tests of any layer may include besides their layer's folders.
TEST_HELPERS = ("platform/testing/",)
# And what the tests of one rule's folders may use besides: a feature model's
# tests run it with the extensions other models bring, an inspection
# component's tests build their parts with the preparation features, the
# knowledge-parameter services' tests read attributes the framework stores.
TEST_EXTRAS = {"features/": ("features/",), "inspection/": ("features/prepare/",),
               "features/BLXCkeParmAttributeServices/": ("features/support/",)}
# The engine's tests run each folder through the whole engine (sessions, the test database).
ENGINE_FOLDERS = ("core", "topology", "projection", "modify", "generation", "globalmodelling", "quicksurfacing")
TEST_EXTRAS.update({"engine/%s/" % folder: ("engine/",) for folder in ENGINE_FOLDERS})


# Header names the kernel may not include at all: the host's and the product's.
KERNEL = "platform/kernel/"
KERNEL_FOREIGN_NAME = re.compile(r"^(DRX|BLX)")


def tree_files(root):
    """Relative paths (with '/') of the sources and headers of the tree."""
    found = []
    for folder, dirs, files in os.walk(root):
        at_root = os.path.samefile(folder, root)
        dirs[:] = sorted(d for d in dirs if not (at_root and (d in SKIPPED_ROOT_DIRS or d.startswith("build-"))))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                found.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return found


def resolve(includer, name, by_name, files):
    """The tree files an include may name: the one beside the includer, else every file whose path ends with it."""
    beside = os.path.normpath(os.path.join(os.path.dirname(includer), name)).replace(os.sep, "/")
    if beside in files:
        return [beside]
    return sorted(c for c in by_name.get(os.path.basename(name), []) if c == name or c.endswith("/" + name))


def rule_for(path):
    for folder, allowed, reason in RULES:
        if path.startswith(folder):
            return folder, allowed, reason
    return None


def check(root):
    """The offences of the tree under root, as printable lines."""
    files = tree_files(root)
    file_set = set(files)
    by_name = {}
    for f in files:
        by_name.setdefault(os.path.basename(f), []).append(f)
    offences = []
    for path in files:
        rule = rule_for(path)
        in_kernel = path.startswith(KERNEL)
        if not rule and not in_kernel:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as stream:
            for number, line in enumerate(stream, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                name = match.group(2).strip()
                shown = "#include %s%s%s" % (match.group(1), name, ">" if match.group(1) == "<" else '"')
                targets = resolve(path, name, by_name, file_set)
                if in_kernel and KERNEL_FOREIGN_NAME.match(os.path.basename(name)):
                    where = targets[0] if targets else "outside the tree"
                    offences.append("%s:%d: %s -> %s: the kernel includes no DRX*/BLX* header" %
                                    (path, number, shown, where))
                    continue
                if not rule or not targets:
                    continue
                folder, allowed, reason = rule
                own = folder + path[len(folder):].split("/")[0] + "/"
                allowed = tuple(own if a == OWN else a for a in allowed)
                if "/tests/" in "/" + path:
                    allowed += TEST_HELPERS + TEST_EXTRAS.get(folder, ())
                # Of two headers of one name the build finds the one it may see.
                if not any(t.startswith(allowed) for t in targets):
                    offences.append("%s:%d: %s -> %s: %s (%s may include from %s only)" %
                                    (path, number, shown, targets[0], reason, folder, ", ".join(allowed)))
    return offences

# The CMake calls that declare a target of the folder, and the keywords after
# which the call names the targets it links.
DECLARING = ("blx_library", "blx_object_library", "blx_plugin", "blx_batch_module", "blx_test", "blx_benchmark", "blx_fuzz_target",
             "add_library", "add_executable")
LINK_KEYWORDS = ("PUBLIC", "PRIVATE", "INTERFACE", "LINK")
# Keywords that end a list of linked targets.
OTHER_KEYWORDS = ("SOURCES", "PART_OF", "SERVES", "ENTRIES", "MODULES", "ENVIRONMENT", "ISOLATED", "SHARDS", "STATIC", "SHARED",
                  "MODULE", "OBJECT", "CORPUS", "RUNS", "SECONDS", "FILE", "FILES", "SCRIPT")
CMAKE_CALL = re.compile(r"^\s*([A-Za-z_][A-Za-z_0-9]*)\s*\(", re.M)


def cmake_calls(text):
    """(command, line, words) of each call of a CMakeLists.txt; comments dropped, arguments split on blanks."""
    text = re.sub(r"#[^\n]*", "", text)
    calls = []
    for match in CMAKE_CALL.finditer(text):
        depth, at = 1, match.end()
        while at < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[at], 0)
            at += 1
        words = text[match.end():at - 1].split()
        calls.append((match.group(1).lower(), text.count("\n", 0, match.start(1)) + 1, words))
    return calls


def linked(words):
    """The targets named after a link keyword of a call's arguments."""
    found, taking = [], False
    for word in words:
        if word in LINK_KEYWORDS:
            taking = True
        elif word in OTHER_KEYWORDS:
            taking = False
        elif taking and not word.startswith(("$", "-")):
            found.append(word)
    return found


def link_graph(root):
    """Targets declared by the tree's CMakeLists.txt files as {name: folder/}, and links as (file, line, target, linked)."""
    folders, links = {}, []
    for folder, dirs, files in os.walk(root):
        at_root = os.path.samefile(folder, root)
        dirs[:] = sorted(d for d in dirs if not (at_root and (d in SKIPPED_ROOT_DIRS or d.startswith("build-"))))
        if "CMakeLists.txt" not in files or at_root:
            continue
        here = os.path.relpath(folder, root).replace(os.sep, "/") + "/"
        with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8", errors="replace") as stream:
            calls = cmake_calls(stream.read())
        for command, line, words in calls:
            if not words:
                continue
            if command in DECLARING:
                folders.setdefault(words[0], here)
                links += [(here + "CMakeLists.txt", line, words[0], t) for t in linked(words[1:])]
            elif command == "target_link_libraries":
                links += [(here + "CMakeLists.txt", line, words[0], t) for t in linked(words[1:])]
    return folders, links


def check_links(root):
    """The offending links of the tree's declared link graph, as printable lines."""
    folders, links = link_graph(root)
    offences = []
    for cmake_file, line, target, dependency in links:
        if target not in folders or dependency not in folders:
            continue
        folder = folders[target]
        rule = rule_for(folder)
        if not rule:
            continue
        ruled, allowed, reason = rule
        own = ruled + folder[len(ruled):].split("/")[0] + "/"
        allowed = tuple(own if a == OWN else a for a in allowed)
        if "/tests/" in "/" + folder:
            allowed += TEST_HELPERS + TEST_EXTRAS.get(ruled, ())
        if not folders[dependency].startswith(allowed):
            offences.append("%s:%d: %s -> %s (%s): %s (%s may link from %s only)" %
                            (cmake_file, line, target, dependency, folders[dependency], reason, ruled,
                             ", ".join(allowed)))
    return offences


def self_test():
    """Made-up trees: the allowed includes pass, each kind of offence is caught and named."""
    cases = [
        # ({path: text}, expected offences as "path:line")
        ({"platform/kernel/base/KorA.h": '#include "KorB.h"\n#include <vector>\n',
          "platform/kernel/base/KorB.h": "",
          "operators/support/BLXS.h": '#include "KorA.h"\n'}, []),
        ({"platform/kernel/base/KorA.h": '// banner\n#include "BLXS.h"\n',
          "operators/support/BLXS.h": ""}, ["platform/kernel/base/KorA.h:2"]),
        ({"platform/kernel/base/KorA.h": '#include "DRXString.h"\n',
          "platform/host/DRXString.h": ""}, ["platform/kernel/base/KorA.h:1"]),
        ({"platform/kernel/base/KorA.h": '#include <BLXNotInTree.h>\n'}, ["platform/kernel/base/KorA.h:1"]),
        ({"platform/host/DRXA.h": '#include "sub/Engine.h"\n',
          "engine/core/sub/Engine.h": ""}, ["platform/host/DRXA.h:1"]),
        ({"platform/modelling/KorM.h": '#include "KorK.h"\n#include "BLXOp.h"\n',
          "platform/kernel/KorK.h": "", "operators/plugin/BLXOp.h": ""}, ["platform/modelling/KorM.h:2"]),
        ({"engine/core/E.h": '#include "BLXFeature.h"\n', "features/support/BLXFeature.h": ""},
         ["engine/core/E.h:1"]),
        ({"kernelutil/operators/U.cpp": '#include "KorK.h"\n#include "DRXString.h"\n',
          "platform/kernel/KorK.h": "", "platform/host/DRXString.h": ""}, ["kernelutil/operators/U.cpp:2"]),
        ({"platform/testing/T.h": '#include "BLXOp.h"\n', "operators/support/BLXOp.h": ""},
         ["platform/testing/T.h:1"]),
        ({"operators/support/S.h": '#include "P.h"\n', "operators/plugin/P.h": ""}, ["operators/support/S.h:1"]),
        ({"operators/modification/A/A.cpp": '#include "B.h"\n', "operators/modification/B/B.h": ""},
         ["operators/modification/A/A.cpp:1"]),
        ({"operators/modification/A/A.cpp": '#include "Crowning.h"\n', "engine/session/Crowning.h": ""}, []),
        ({"platform/kernel/base/tests/t.cpp": '#include "KorAssertionRecorder.h"\n',
          "platform/testing/kernel/KorAssertionRecorder.h": ""}, []),
        ({"platform/kernel/base/KorA.cpp": '#include "KorAssertionRecorder.h"\n',
          "platform/testing/kernel/KorAssertionRecorder.h": ""}, ["platform/kernel/base/KorA.cpp:1"]),
        ({"platform/kernel/base/KorA.h": '#include "Same.h"\n',
          "platform/kernel/geometry/Same.h": "", "operators/support/Same.h": ""}, []),
        # Commands: none on another, each on the framework sub-commands.
        ({"commands/A/A.cpp": '#include "Sub.h"\n', "commands/B/sub/Sub.h": ""}, ["commands/A/A.cpp:1"]),
        ({"commands/A/A.cpp": '#include "Sub.h"\n', "commands/support/subcommands/Sub.h": ""}, []),
        ({"commands/support/subcommands/Sub.cpp": '#include "A.h"\n', "commands/A/A.h": ""},
         ["commands/support/subcommands/Sub.cpp:1"]),
        ({"commands/A/CMakeLists.txt": "# A\nblx_library(ALib\n  SOURCES A.cpp\n  PUBLIC BSub BLXUICommand)\n",
          "commands/B/CMakeLists.txt": "blx_library(BSub SOURCES s.cpp)\n",
          "commands/BLXUICommand/CMakeLists.txt": "blx_library(BLXUICommand SOURCES u.cpp)\n"},
         ["commands/A/CMakeLists.txt:2"]),
        ({"commands/A/CMakeLists.txt": "blx_plugin(A SERVES CLSID_A SOURCES a.cpp PRIVATE Sub GTest::gtest)\n",
          "commands/support/subcommands/CMakeLists.txt": "blx_library(Sub SOURCES s.cpp)\n"}, []),
        ({"commands/A/tests/CMakeLists.txt": "blx_test(A_tests SOURCES t.cpp LINK A)\n"
                                             "target_link_libraries(A_tests PRIVATE B)\n",
          "commands/A/CMakeLists.txt": "blx_library(A SOURCES a.cpp)\n",
          "commands/B/CMakeLists.txt": "blx_library(B SOURCES b.cpp)\n"}, ["commands/A/tests/CMakeLists.txt:2"]),
        # Features: the interfaces below the knowledge-parameter services, both below the framework.
        ({"features/BLXCkeParmAttributeServices/C.cpp": '#include "Itf.h"\n#include "Base.h"\n',
          "features/interfaces/Itf.h": "", "features/support/Base.h": ""},
         ["features/BLXCkeParmAttributeServices/C.cpp:2"]),
        ({"features/support/CMakeLists.txt": "blx_library(Support SOURCES s.cpp PUBLIC Itf Cke)\n",
          "features/interfaces/CMakeLists.txt": "blx_library(Itf SOURCES i.cpp PUBLIC Support)\n",
          "features/BLXCkeParmAttributeServices/CMakeLists.txt": "blx_library(Cke SOURCES c.cpp PUBLIC Itf)\n"},
         ["features/interfaces/CMakeLists.txt:1"]),
        # Features: the framework below the frame, the frame below preparation, diagnosis and models.
        ({"features/support/P.cpp": '#include "Frame.h"\n', "features/frame/Frame.h": ""},
         ["features/support/P.cpp:1"]),
        ({"features/support/CMakeLists.txt": "blx_library(Prep SOURCES p.cpp PRIVATE Frame)\n",
          "features/frame/CMakeLists.txt": "blx_library(Frame STATIC SOURCES f.cpp PUBLIC Support)\n"},
         ["features/support/CMakeLists.txt:1"]),
        ({"features/frame/F.cpp": '#include "Diag.h"\n', "features/diagnosis/Diag.h": ""},
         ["features/frame/F.cpp:1"]),
        ({"features/diagnosis/D.cpp": '#include "Frame.h"\n#include "Prep.h"\n#include "D.h"\n',
          "features/frame/Frame.h": "", "features/prepare/Prep.h": "", "features/diagnosis/D.h": ""},
         ["features/diagnosis/D.cpp:2"]),
        ({"features/prepare/tests/CMakeLists.txt": "blx_test(Prep_tests SOURCES t.cpp LINK Prep)\n",
          "features/prepare/CMakeLists.txt": "blx_library(Prep SOURCES p.cpp PRIVATE Frame)\n",
          "features/frame/CMakeLists.txt": "blx_library(Frame SOURCES f.cpp)\n",
          "inspection/A/tests/CMakeLists.txt": "blx_test(A_tests SOURCES t.cpp LINK Prep Frame)\n"},
         ["inspection/A/tests/CMakeLists.txt:1"]),
        ({"features/ModelA/CMakeLists.txt": "blx_library(ModelA SOURCES a.cpp PUBLIC ModelB Frame Prep Diag)\n",
          "features/ModelB/CMakeLists.txt": "blx_library(ModelB SOURCES b.cpp)\n",
          "features/frame/CMakeLists.txt": "blx_library(Frame SOURCES f.cpp)\n",
          "features/prepare/CMakeLists.txt": "blx_library(Prep SOURCES p.cpp)\n",
          "features/diagnosis/CMakeLists.txt": "blx_library(Diag SOURCES d.cpp)\n"},
         ["features/ModelA/CMakeLists.txt:1"]),
        ({"features/ModelA/tests/CMakeLists.txt": "blx_test(ModelA_tests SOURCES t.cpp LINK ModelA ModelB)\n",
          "features/ModelA/CMakeLists.txt": "blx_library(ModelA SOURCES a.cpp)\n",
          "features/ModelB/CMakeLists.txt": "blx_library(ModelB SOURCES b.cpp)\n"}, []),
        # The engine: core at the bottom, then topology, projection, modify, generation and the global
        # modeller on it, quick surfacing on modify, the session on top; the support libraries below all.
        ({"engine/core/src/O.cpp": '#include "KorDMTopo.h"\n#include "BLXmath.h"\n#include "KorK.h"\n',
          "engine/topology/KorDMTopo.h": "", "engine/support/BLXmath/BLXmath.h": "",
          "platform/kernel/KorK.h": ""}, ["engine/core/src/O.cpp:1"]),
        ({"engine/topology/KorDMTopo.h": '#include "KorDMObject.h"\n#include "kelcg_sort_t.h"\n',
          "engine/core/KorDMObject.h": "", "engine/generation/kelcg_sort_t.h": ""},
         ["engine/topology/KorDMTopo.h:2"]),
        ({"engine/projection/src/P.cpp": '#include "KorDMTopo.h"\n#include "KorDMKPMod.h"\n',
          "engine/topology/KorDMTopo.h": "", "engine/modify/KorDMKPMod.h": ""},
         ["engine/projection/src/P.cpp:2"]),
        ({"engine/modify/src/M.cpp": '#include "KorDMProj.h"\n#include "KorDMRef.h"\n#include "KorDMFuncGenerate.h"\n',
          "engine/projection/KorDMProj.h": "", "engine/globalmodelling/KorDMRef.h": "",
          "engine/generation/KorDMFuncGenerate.h": ""}, ["engine/modify/src/M.cpp:2", "engine/modify/src/M.cpp:3"]),
        ({"engine/generation/src/G.cpp": '#include "KorDMKPMod.h"\n#include "KorDMControl.h"\n',
          "engine/modify/KorDMKPMod.h": "", "engine/session/KorDMControl.h": ""},
         ["engine/generation/src/G.cpp:2"]),
        ({"engine/globalmodelling/src/R.cpp": '#include "KorDMFuncGenerate.h"\n#include "QS.h"\n',
          "engine/generation/KorDMFuncGenerate.h": "", "engine/quicksurfacing/QS.h": ""},
         ["engine/globalmodelling/src/R.cpp:2"]),
        ({"engine/quicksurfacing/src/Q.cpp": '#include "KorDMKPMod.h"\n#include "KorDMFuncGenerate.h"\n',
          "engine/modify/KorDMKPMod.h": "", "engine/generation/KorDMFuncGenerate.h": ""},
         ["engine/quicksurfacing/src/Q.cpp:2"]),
        ({"engine/support/BLXmath/M.cpp": '#include "KorDMObject.h"\n', "engine/core/KorDMObject.h": ""},
         ["engine/support/BLXmath/M.cpp:1"]),
        ({"engine/session/src/C.cpp": '#include "QS.h"\n#include "KorDMRef.h"\n',
          "engine/quicksurfacing/QS.h": "", "engine/globalmodelling/KorDMRef.h": "",
          "engine/core/tests/T.cpp": '#include "KorDMControl.h"\n#include "KorDMTestDatabase.h"\n',
          "engine/session/KorDMControl.h": "", "engine/testsupport/KorDMTestDatabase.h": ""}, []),
        ({"engine/core/CMakeLists.txt": "blx_object_library(Core PART_OF Lib SOURCES c.cpp PUBLIC Topo BLXmath)\n",
          "engine/topology/CMakeLists.txt": "blx_object_library(Topo PART_OF Lib SOURCES t.cpp PUBLIC Core)\n",
          "engine/support/BLXmath/CMakeLists.txt": "blx_library(BLXmath SOURCES m.cpp)\n",
          "engine/session/CMakeLists.txt": "blx_library(Lib PRIVATE Core Topo)\n"},
         ["engine/core/CMakeLists.txt:1"]),
        ({"engine/quicksurfacing/CMakeLists.txt": "blx_object_library(QS PART_OF Lib SOURCES q.cpp PUBLIC Gen)\n",
          "engine/generation/CMakeLists.txt": "blx_object_library(Gen PART_OF Lib SOURCES g.cpp)\n"},
         ["engine/quicksurfacing/CMakeLists.txt:1"]),
    ]
    failures = 0
    for index, (tree, expected) in enumerate(cases, 1):
        with tempfile.TemporaryDirectory() as root:
            for path, text in tree.items():
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as stream:
                    stream.write(text)
            found = sorted(":".join(o.split(":")[:2]) for o in check(root) + check_links(root))
            if found != sorted(expected):
                failures += 1
                print("self-test case %d: expected %s, found %s" % (index, expected, found))
    print("layering self-test: %d of %d cases failed" % (failures, len(cases)))
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description="Layering check of the tree's includes")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    offences = check(args.root)
    link_offences = check_links(args.root)
    for offence in offences + link_offences:
        print(offence)
    if offences or link_offences:
        print("layering check: %d offending include(s), %d offending link(s)" % (len(offences), len(link_offences)))
        return 1
    print("layering check: no offending include or link")
    return 0


if __name__ == "__main__":
    sys.exit(main())
