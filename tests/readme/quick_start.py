#!/usr/bin/env python3
"""The read-me's quick start, run as a newcomer runs it, from a fresh clone.

Every shell block marked <!-- quick-start: run --> runs in order, in one
bash, in the top folder of a `git clone` of the source, with the built
commands put where the block marked <!-- quick-start: build --> builds
them (its `-B` folder) instead of building them again. What each block
prints, standard output and standard error together, must be the block
marked <!-- quick-start: prints --> that follows it, or nothing where none
follows.

    tests/readme/quick_start.py SOURCE_DIR COMMANDS_DIR
"""
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

COMMANDS = ("vantok", "vantok-list", "vantok-join")
BLOCK = re.compile(r"^<!-- quick-start: (build|run|prints) -->\n```[a-z]*\n(.*?)^```$", re.M | re.S)


def blocks(readme):
    """The marked blocks in order, each (kind, text)."""
    found = [(match.group(1), match.group(2)) for match in BLOCK.finditer(readme)]
    marks = len(re.findall(r"<!-- quick-start: ", readme))
    if len(found) != marks:
        sys.exit(f"{marks} quick-start marks, but {len(found)} of them stand right above a fenced block")
    return found


def main(source, commands):
    found = blocks((source / "README.md").read_text())
    builds = [text for kind, text in found if kind == "build"]
    if len(builds) != 1:
        sys.exit(f"the quick start has {len(builds)} build blocks, not one")
    folder = re.search(r"-B (\S+)", builds[0])
    if folder is None:
        sys.exit("the build block names no build folder (-B)")
    steps = []  # (script, expected output)
    for kind, text in found:
        if kind == "run":
            steps.append([text, ""])
        elif kind == "prints":
            if not steps or steps[-1][1]:
                sys.exit("a prints block without a run block right before it")
            steps[-1][1] = text
    if not steps:
        sys.exit("the quick start has no run block")

    with tempfile.TemporaryDirectory() as scratch:
        clone = pathlib.Path(scratch) / "vantok"
        subprocess.run(["git", "clone", "--quiet", str(source), str(clone)], check=True)
        built = clone / folder.group(1)
        built.mkdir(parents=True)
        for command in COMMANDS:
            shutil.copy2(commands / command, built / command)
        outputs = pathlib.Path(scratch) / "outputs"
        outputs.mkdir()
        # One shell for all the blocks, so that cd and export carry over, as
        # in a person's terminal; each block's output goes to a file of its own.
        script = "".join(f"{{\n{text}}} >'{outputs}/{k}' 2>&1 </dev/null\n" for k, (text, _) in enumerate(steps))
        env = {"PATH": "/usr/bin:/bin", "HOME": scratch, "LC_ALL": "C.UTF-8"}
        subprocess.run(["bash", "-c", script], cwd=clone, env=env, check=False)
        failed = False
        for k, (text, expected) in enumerate(steps):
            printed = (outputs / str(k)).read_text(errors="replace") if (outputs / str(k)).exists() else None
            if printed == expected:
                print(f"ok: block {k + 1} prints what the read-me shows")
            else:
                failed = True
                print(f"block {k + 1}:\n{text}printed:\n{printed}the read-me shows:\n{expected}", end="")
        return 1 if failed else 0


if __name__ == "__main__":
    source_dir = pathlib.Path(sys.argv[1])
    if not (source_dir / ".git").exists():
        print("not a git checkout: nothing to clone")
        sys.exit(77)
    sys.exit(main(source_dir, pathlib.Path(sys.argv[2])))
