# The peer the batch benchmarks set us against: one sox per clip, in a loop
# or two at a time (xargs -P2), to 44.1 kHz/16/mono; and the timing they
# share. Sourced by compare-batch.sh and compare-console.sh.
#   run_sox_loop CLIPS OUT, run_sox_pair CLIPS OUT
#   seconds_of COMMAND...   the wall time of one run, out folder emptied first by the caller
#   best_of N OUT COMMAND...   the best of N runs, OUT emptied before each
#   summarise NAME VALUES...   "NAME: median M (lowest L, highest H)"

run_sox_loop() {
    local clips=$1 out=$2 f
    for f in "$clips"/clip*.flac "$clips"/clip*.wav; do
        sox "$f" -b 16 "$out/$(basename "${f%.*}").wav" rate 44100 channels 1
    done
}

run_sox_pair() {
    local clips=$1 out=$2
    ls "$clips"/clip*.flac "$clips"/clip*.wav \
        | xargs -P2 -I{} sh -c 'f="$1"; b=$(basename "${f%.*}"); sox "$f" -b 16 "$2/$b.wav" rate 44100 channels 1' _ {} "$out"
}

seconds_of() {
    local start end
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

best_of() {
    local runs=$1 out=$2 best= t
    shift 2
    for _ in $(seq "$runs"); do
        rm -rf "$out"
        mkdir -p "$out"
        t=$(seconds_of "$@")
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
    done
    rm -rf "$out"
    echo "$best"
}

summarise() {
    local name=$1
    shift
    printf '%s\n' "$@" | sort -n | awk -v n="$name" '{ r[NR] = $1 } END { printf "%s: median %.3f (lowest %.3f, highest %.3f)\n", n, r[int((NR + 1) / 2)], r[1], r[NR] }'
}
