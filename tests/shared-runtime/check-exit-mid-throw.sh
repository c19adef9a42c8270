#!/usr/bin/env bash
# Runs exit_mid_throw RUNS times for one DLL and fails unless every run ends
# with the program's exit code: a run that hangs at process exit is ended
# after HANG_SECONDS and counted as hung.
#   check-exit-mid-throw.sh EXE nuvoem|probe RUNS
set -uo pipefail
exe="$1"
mode="$2"
runs="$3"
readonly EXIT_MID_THROW_CODE=42
readonly HANG_SECONDS=60
clean=0
hung=0
other=0
for run in $(seq 1 "$runs"); do
    timeout "$HANG_SECONDS" wine "$exe" "$mode"
    status=$?
    if [ "$status" -eq "$EXIT_MID_THROW_CODE" ]; then
        clean=$((clean + 1))
    elif [ "$status" -eq 124 ]; then
        hung=$((hung + 1))
        echo "run $run: hung at process exit"
    else
        other=$((other + 1))
        echo "run $run: exit status $status"
    fi
done
echo "$mode: $clean of $runs runs exited with $EXIT_MID_THROW_CODE, $hung hung, $other other"
[ "$clean" -eq "$runs" ]
