#!/usr/bin/env bash
# Runs a program under Wine with the heap validated at every allocation and
# free (WINEDEBUG=trace+heap): a write past a block's end, or a double
# free, ends the program with an assertion, and so fails its test. The
# trace lines themselves are dropped; Wine's errors and the program's own
# standard error pass.
set -o pipefail
WINEDEBUG=trace+heap wine "$@" 2> >(grep -v ':trace:heap:' >&2)
