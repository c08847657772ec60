#!/usr/bin/env bash
# One chunk of the list through sondrel-convert: each file's JSON line is
# appended to the chunk's journal, the program's lines to the chunk's log,
# and its exit status is kept for the final pass (none is kept if the task
# is killed). Run by sbatch as an array task (the chunk is the task's
# number) or by the final pass (the chunk given after STATE).
#
#   convert-chunk.sh STATE [CHUNK]
set -uo pipefail

state=${1:?usage: convert-chunk.sh STATE [CHUNK]}
[[ $state == /* ]] || state=$PWD/$state
chunk=${2:-${SLURM_ARRAY_TASK_ID:-}}
if [[ ! $chunk =~ ^[0-9]{1,6}$ ]]; then
    echo "convert-chunk.sh: no chunk number (give one after STATE or set SLURM_ARRAY_TASK_ID)" >&2
    exit 2
fi
name=$(printf '%06d' "$((10#$chunk))")
list=$state/chunks/$name.list
if [[ ! -f $list ]]; then
    echo "convert-chunk.sh: no chunk $name in $state" >&2
    exit 2
fi

mapfile -d '' -t settings < "$state/settings"
IFS= read -r -d '' folder < "$state/folder"
# Relative names in the list and the settings are the submitter's.
cd -- "$folder" || exit 2

# A status left by an earlier try would pass for this one's if it is killed.
rm -f -- "$state/status/$name"

"${SONDREL_CONVERT:-sondrel-convert}" "${settings[@]}" -0 --journal "$state/journals/$name.jsonl" - \
    < "$list" >> "$state/logs/$name.log" 2>&1
status=$?

# Whole or not at all: the final pass may read it from another node.
partial=$state/status/.$name.$HOSTNAME.$$
printf '%s\n' "$status" > "$partial" && mv -f -- "$partial" "$state/status/$name"
exit "$status"
