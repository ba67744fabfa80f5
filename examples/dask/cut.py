#!/usr/bin/python3
"""The Dask recipe as a command and a module: the package's vantok.dask,
which python3 -m vantok.dask also runs.

    find incoming -name '*.bin' -print0 | cut.py --scheduler tcp://node1:8786
    find incoming -name '*.bin' -print0 | cut.py --workers 4   # a LocalCluster here
"""

import sys

from vantok.dask import by_folder, cut_chunk, cut_on, main, pack_groups, summary

__all__ = ["by_folder", "cut_chunk", "cut_on", "main", "pack_groups", "summary"]

if __name__ == "__main__":
    sys.exit(main())
