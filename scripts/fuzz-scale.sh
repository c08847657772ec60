#!/usr/bin/env bash
# Runs the fuzz targets (fuzz/) at scale, by hand (CI runs scripts/fuzz.sh's
# short fixed pass instead): every target of the given families on CORES
# cores at once, for a time or a number of executions, then prints the
# executions of each target and its findings, and their sums.
#   fuzz-scale.sh [-j CORES] [-t SECONDS] [-n EXECUTIONS] [-T SECONDS] [-s] [family...]
# CORES: the machine's cores unless given. -t: the wall time of the whole
# run (3600 unless -n is given); -n: the executions of all the convertToWav
# targets together, shared out evenly (with -t too, whichever comes first);
# -T: how long one input may take before it counts as a hang (10; a hang
# found again and again costs that much each time); -s: only the sums of
# the last run, again (for one cut short).
# Families as fuzz.sh takes them (default: all, "rules" included).
#
# Each target's share of the cores is run as slices of time (or of
# executions), at most CORES at once, each a libFuzzer fork-mode process
# with one worker that goes on after a crash, a timeout or running out of
# memory, so that one finding early on does not end a target's run. The
# executions counted are those the fork-mode parents took in from their
# workers (a worker still busy when its slice ends is not counted); the
# inputs converted are those that reached convertToWav, as the targets
# count them (not one too short for the targets' header, nor one whose path
# never got there; a worker that dies loses the last few it counted). The
# convertToWav targets share the cores evenly; the rules target, thousands
# of times faster, gets a single slice.
# Logs: build-fuzz/scale/logs/<family>-<slice>.log; findings:
# build-fuzz/scale/artifacts/<family>-{crash,timeout,oom,leak}-<sha1>, both
# emptied at the start. The corpus is fuzz.sh's (build-fuzz/corpus/<family>).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$(realpath -m "${SONDREL_FUZZ_DIR:-$here/build-fuzz}")"
max_len="${SONDREL_FUZZ_MAX_LEN:-400000}"
cores="$(nproc)"
seconds=""
executions=""
input_seconds=10
sums_only=0
while getopts "j:t:n:T:sh" option; do
    case $option in
        j) cores=$OPTARG ;;
        t) seconds=$OPTARG ;;
        n) executions=$OPTARG ;;
        T) input_seconds=$OPTARG ;;
        s) sums_only=1 ;;
        *)
            sed -n '2,13p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
            exit 2
            ;;
    esac
done
shift $((OPTIND - 1))
for number in "$cores" "${seconds:-1}" "${executions:-1}" "$input_seconds"; do
    [[ $number =~ ^[1-9][0-9]*$ ]] || { echo "fuzz-scale: not a positive number: $number" >&2; exit 2; }
done
[[ -z $seconds && -z $executions ]] && seconds=3600
families=("$@")
((${#families[@]})) || families=(riff flac ogg mpeg mp4 asf matroska lossless rules)

containers=()
has_rules=0
for family in "${families[@]}"; do
    if [[ $family == rules ]]; then
        has_rules=1
    else
        containers+=("$family")
    fi
done

scale="$build_dir/scale"
started=$SECONDS
if ((! sums_only)); then
    SONDREL_FUZZ_PREPARE_ONLY=1 SONDREL_FUZZ_DIR="$build_dir" "$here/scripts/fuzz.sh" "${families[@]}"

    # Slices per convertToWav target: the fewest that keep nine tenths of the
    # cores busy once laid out in waves of CORES (each slice starts by running
    # its target's whole corpus once), else the count that keeps most busy.
    slices=1
    if ((${#containers[@]})); then
        best=0
        for ((count = cores; count >= 1; count--)); do
            total=$((${#containers[@]} * count + has_rules))
            waves=$(((total + cores - 1) / cores))
            use=$((total * 1000 / (waves * cores)))
            if ((use >= 900)); then
                best=1000
                slices=$count
            elif ((use > best)); then
                best=$use
                slices=$count
            fi
        done
    fi
    job_families=()
    ((has_rules)) && job_families+=(rules)
    for ((slice = 0; slice < slices; slice++)); do
        job_families+=("${containers[@]}")
    done
    waves=$(((${#job_families[@]} + cores - 1) / cores))

    limits=()
    if [[ -n $seconds ]]; then
        slice_seconds=$((seconds / waves))
        ((slice_seconds > 0)) || slice_seconds=1
        limits+=(-max_total_time="$slice_seconds")
    fi
    if [[ -n $executions ]]; then
        shares=$((${#containers[@]} * slices))
        ((shares > 0)) || shares=1
        limits+=(-runs=$(((executions + shares - 1) / shares)))
    fi

    rm -rf "$scale/logs" "$scale/artifacts" "$scale/counts"
    mkdir -p "$scale/logs" "$scale/artifacts" "$scale/counts"
    for family in "${families[@]}"; do
        mkdir -p "$build_dir/corpus/$family"
    done

    # Stacks unsymbolised: a finding found a thousand times would cost a
    # second of symbolising each; replaying the artifact gives its stack.
    export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0:symbolize=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

    run_slice() # slice number, family
    {
        local options=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1
            -rss_limit_mb=2048 -timeout="$input_seconds" -max_len="$max_len" -dict="$here/fuzz/formats.dict"
            -artifact_prefix="$scale/artifacts/$2-" "${limits[@]}")
        # Fork mode keeps its workers' files in the working folder's temporary one.
        mkdir -p "$scale/counts/$2-$1"
        (cd "$scale" && export SONDREL_FUZZ_COUNTS="$scale/counts/$2-$1" && nice -n 19 "$build_dir/fuzz/fuzz_convert_$2" "${options[@]}" \
            "$build_dir/corpus/$2" "$build_dir/seeds/$2") > "$scale/logs/$2-$1.log" 2>&1 || true
    }

    echo "fuzz-scale: ${#job_families[@]} slices on $cores cores (${limits[*]} each), $slices per convertToWav target"
    started=$SECONDS
    running=0
    for index in "${!job_families[@]}"; do
        if ((running >= cores)); then
            wait -n || true
            running=$((running - 1))
        fi
        run_slice "$index" "${job_families[$index]}" &
        running=$((running + 1))
    done
    wait

fi

# A fork-mode parent's last "#N: cov: ..." line counts every execution its
# worker reported.
executions_of() # log
{
    grep -aoE '^#[0-9]+: cov:' "$1" | tail -n 1 | tr -dc '0-9' || true
}
printf '\n%-10s %14s %14s %7s %8s %5s %5s\n' target executions converted crash timeout oom leak
total=0
total_convert=0
total_converted=0
declare -A kind_totals=()
for family in "${families[@]}"; do
    sum=0
    for log in "$scale/logs/$family"-*.log; do
        [[ -f $log ]] || continue
        count="$(executions_of "$log")"
        sum=$((sum + ${count:-0}))
    done
    converted=0
    for count in "$scale/counts/$family"-*/*; do
        [[ -f $count ]] && converted=$((converted + $(tr -dc '0-9' < "$count")))
    done
    columns=("$converted")
    for kind in crash timeout oom leak; do
        found=$(find "$scale/artifacts" -name "$family-$kind-*" | wc -l)
        kind_totals[$kind]=$((${kind_totals[$kind]:-0} + found))
        columns+=("$found")
    done
    printf '%-10s %14d %14d %7d %8d %5d %5d\n' "$family" "$sum" "${columns[@]}"
    total=$((total + sum))
    total_converted=$((total_converted + converted))
    [[ $family == rules ]] || total_convert=$((total_convert + sum))
done
printf '%-10s %14d %14d %7d %8d %5d %5d\n' all "$total" "$total_converted" "${kind_totals[crash]}" "${kind_totals[timeout]}" "${kind_totals[oom]}" "${kind_totals[leak]}"
spent=""
((sums_only)) || spent=", $(((SECONDS - started) / 60)) min on $cores cores"
echo "fuzz-scale: $total_convert executions of the convertToWav targets, $total_converted inputs through convertToWav$spent"

# What the findings were, as the workers reported them, most frequent first.
if grep -aqhE '==ERROR:|^SUMMARY:|broke its promise' "$scale"/logs/*.log 2> /dev/null; then
    echo "fuzz-scale: reports (count, first line):"
    grep -ahE '==ERROR:|broke its promise' "$scale"/logs/*.log | sed -E 's/^==[0-9]+==//; s/ on address 0x[0-9a-f]+.*//' \
        | sort | uniq -c | sort -rn | head -n 30
fi
echo "fuzz-scale: findings in $scale/artifacts"
