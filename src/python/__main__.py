"""python -m vantok, and the script vantok-python: the jobs of the commands
vantok, vantok-list and vantok-join, on the process's standard streams,
with their lines and exit statuses.

    python -m vantok cut FILE...
    python -m vantok list [--json] FILE...
    python -m vantok list [--json] --files0-from=F
    python -m vantok join [--force] BASE OUTPUT

A usage error exits with status 2, as the commands' do; Ctrl-C stops a
cut after the file it is cutting, with status 130."""

from __future__ import annotations

import argparse
import os
import sys

from vantok import _vantok  # type: ignore[attr-defined]  # the stub types the package alone


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="python -m vantok", description="Cut container files into their 24 pieces, list"
        " what a cut would do, or join pieces back, as vantok, vantok-list and vantok-join do.")
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")
    cut = commands.add_parser("cut", help="cut each container FILE into its 24 piece files")
    cut.add_argument("files", nargs="*", metavar="FILE")
    listing = commands.add_parser("list", help="what vantok would do with each FILE")
    listing.add_argument("--json", action="store_true", help="one JSON object per FILE")
    listing.add_argument("--files0-from", metavar="F", help="list the files named in F, each name"
                         " ended by a NUL byte, as one run; F - is standard input")
    listing.add_argument("files", nargs="*", metavar="FILE")
    # The operands are checked once parsed, and refused with list's usage.
    listing.set_defaults(usage_error=listing.error)
    join = commands.add_parser("join", help="rebuild a container from BASE.000 to BASE.017")
    join.add_argument("--force", action="store_true", help="replace OUTPUT if it exists")
    join.add_argument("base", metavar="BASE")
    join.add_argument("output", metavar="OUTPUT")
    return parser


def main(argv: list[str] | None = None) -> int:
    """Runs the command that argv (sys.argv[1:] when None) names; returns
    its exit status."""
    args = _parser().parse_args(argv)
    list_file = None
    if args.command == "join":
        operands, option = [args.base, args.output], args.force
    else:
        operands, option = args.files, getattr(args, "json", False)
    operands = [os.fsencode(name) for name in operands]
    if args.command == "list":
        list_file = None if args.files0_from is None else os.fsencode(args.files0_from)
        problem = _vantok.list_operands_problem(operands, list_file is not None)
        if problem:
            args.usage_error(problem)
    # Lines the program printed itself go out before the command's.
    sys.stdout.flush()
    try:
        return _vantok.run_command(args.command, operands, option, list_file)
    except KeyboardInterrupt:
        return 130


if __name__ == "__main__":
    sys.exit(main())
