#!/usr/bin/env bash
# The final pass, once every task of the array has ended: runs again, here,
# each chunk whose run did not end with 0 (all done) or 1 (some files not
# converted, for reasons another run would meet again): a 3 (an output
# could not be written), a task killed or never started. An output already
# there comes back as existing, so a chunk run again redoes only what it
# lacks. A chunk is tried up to SONDREL_TRIES times (3), SONDREL_PAUSE
# seconds apart (60). Exit status: 3 if a chunk is still not done (run the
# pass again once the cause is mended), else 1 if some file was not
# converted, else 0. Its lines also go to STATE/final-pass.log.
#
#   final-pass.sh STATE
set -uo pipefail

state=${1:?usage: final-pass.sh STATE}
[[ $state == /* ]] || state=$PWD/$state
tries=${SONDREL_TRIES:-3}
pause=${SONDREL_PAUSE:-60}
if [[ ! -d $state/chunks ]]; then
    echo "final-pass.sh: $state holds no chunks" >&2
    exit 2
fi
if [[ ! $tries =~ ^[1-9][0-9]*$ || ! $pause =~ ^[0-9]+$ ]]; then
    echo "final-pass.sh: SONDREL_TRIES must be a count and SONDREL_PAUSE seconds" >&2
    exit 2
fi

say()
{
    printf '%s\n' "$1"
    printf '%s\n' "$1" >> "$state/final-pass.log"
}

# The status a chunk's last run kept, or nothing.
statusOf()
{
    status=
    [[ -f $state/status/$1 ]] && IFS= read -r status < "$state/status/$1"
}

# The lines of an outcome in a journal from a byte on: the outcome words
# are fixed and a quote inside a name is escaped, so a name never matches.
count()
{
    tail -c +"$(($2 + 1))" -- "$1" 2> /dev/null | grep -c "\"outcome\":\"$3\"" || true
}

chunks=0
pending=()
for list in "$state"/chunks/*.list; do
    [[ -e $list ]] || continue
    name=${list##*/}
    name=${name%.list}
    chunks=$((chunks + 1))
    statusOf "$name"
    [[ $status == 0 || $status == 1 ]] || pending+=("$name")
done
say "chunks: $chunks; to run again: ${#pending[@]}${pending[*]:+ (${pending[*]})}"

for ((try = 1; try <= tries && ${#pending[@]} > 0; ++try)); do
    ((try == 1)) || sleep "$pause"
    left=()
    for name in "${pending[@]}"; do
        journal=$state/journals/$name.jsonl
        before=0
        [[ -f $journal ]] && before=$(stat -c %s -- "$journal")
        "$state/convert-chunk.sh" "$state" "$name"
        status=$?
        say "chunk $name, try $try: exit $status; $(count "$journal" "$before" written) written, $(count "$journal" "$before" exists) already there"
        [[ $status == 0 || $status == 1 ]] || left+=("$name")
    done
    pending=("${left[@]}")
done

if ((${#pending[@]} > 0)); then
    say "not done: ${pending[*]} (see $state/logs; run the final pass again once mended)"
    exit 3
fi

some=0
for list in "$state"/chunks/*.list; do
    name=${list##*/}
    statusOf "${name%.list}"
    [[ $status == 1 ]] && some=1
done
if ((some)); then
    say "every chunk done; some files not converted, for reasons another run would meet again (see the journals)"
    exit 1
fi
say "every chunk done"
