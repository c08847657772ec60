# Sourced by memory-hostile.sh: the window's clipboard rows, a paste of a
# 512 MiB clipboard served by another process (ClipboardMemoryBench, which
# prints its own peaks against the text's size: the target there is a peak
# near the paste's own size, not 64 MB). A clipboard that drips is ended by
# the reader's overall time limit, which tests/desktop checks.
desktop_rows() {
    local bench="$build/bench/ClipboardMemoryBench"
    if [ ! -x "$bench" ]; then
        echo "clipboard rows: $bench not built, not measured"
        return
    fi
    for line in 64 1024; do
        echo "512 MiB clipboard, lines of $line bytes:"
        "$here/../scripts/with-display.sh" "$bench" 512 "$line" | sed 's/^/    /'
    done
}
