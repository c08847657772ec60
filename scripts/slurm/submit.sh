#!/usr/bin/env bash
# Converts the files of a list on a Slurm cluster: splits the list into
# chunks, queues an array job of one task per chunk (convert-chunk.sh) and
# a final pass (final-pass.sh) that starts once every task has ended.
#
#   submit.sh [-n FILES] [-p TASKS] [-c CPUS] LIST STATE [sondrel-convert settings...]
#
# LIST holds the paths NUL-separated (find -print0), so any name a file can
# have fits, a line break included. STATE is a folder that every node sees
# at the same path, made if missing and used for one list only: the
# chunks, the settings, each chunk's journal, log and exit status. -n sets
# the files of a chunk (50), -p how many tasks run at once (as many as the
# cluster allows), -c the processors each task asks for (give -j as many).
# The settings (-o, --base, -r, -b, -c, -j) go to every run; sbatch's own
# are taken from its SBATCH_* variables.
set -euo pipefail

usage="usage: submit.sh [-n FILES] [-p TASKS] [-c CPUS] LIST STATE [sondrel-convert settings...]"
files=50
throttle=
cpus=1
while getopts n:p:c: option; do
    case $option in
        n) files=$OPTARG ;;
        p) throttle=%$OPTARG ;;
        c) cpus=$OPTARG ;;
        *) echo "$usage" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
if [[ $# -lt 2 || ! $files =~ ^[1-9][0-9]*$ || ! $throttle =~ ^(%[1-9][0-9]*)?$ || ! $cpus =~ ^[1-9][0-9]*$ ]]; then
    echo "$usage" >&2
    exit 2
fi
list=$1
state=$2
shift 2

here=${BASH_SOURCE[0]%/*}
[[ $here == "${BASH_SOURCE[0]}" ]] && here=.

mkdir -p -- "$state"
cd -- "$state"
state=$PWD
cd - > /dev/null

if [[ -e $state/chunks ]]; then
    echo "submit.sh: $state already holds a list's chunks: give another folder" >&2
    exit 2
fi
mkdir -- "$state/chunks"
split --separator='\0' --lines="$files" --numeric-suffixes --suffix-length=6 \
    --additional-suffix=.list -- "$list" "$state/chunks/"
chunks=("$state"/chunks/*.list)
if [[ ! -e ${chunks[0]} ]]; then
    rmdir -- "$state/chunks"
    echo "submit.sh: the list is empty" >&2
    exit 2
fi
mkdir -- "$state/journals" "$state/logs" "$state/status"

# The tasks run where sbatch was called, from the same scripts whatever
# happens to the repository meanwhile; sbatch runs a copy of its script
# from its own spool folder, which has no neighbours.
: > "$state/settings"
if (($# > 0)); then
    printf '%s\0' "$@" > "$state/settings" # (with none, printf would still write one)
fi
printf '%s\0' "$PWD" > "$state/folder"
cp -- "$here/convert-chunk.sh" "$here/final-pass.sh" "$state/"

array=$(sbatch --parsable --job-name=sondrel-convert --cpus-per-task="$cpus" --array="0-$((${#chunks[@]} - 1))$throttle" \
    --output=/dev/null -- "$state/convert-chunk.sh" "$state")
array=${array%%;*}
final=$(sbatch --parsable --job-name=sondrel-final --cpus-per-task="$cpus" --dependency="afterany:$array" \
    --output=/dev/null -- "$state/final-pass.sh" "$state")
final=${final%%;*}
echo "${#chunks[@]} chunks of up to $files files: array job $array, final pass $final"
