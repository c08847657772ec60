# Shared by the real-window tests, sourced after each has set program and
# title from its arguments:
#   source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"
# It stops the test unless there is a display, makes the work folder ($work,
# removed at exit, with the private settings folder $config in it) and keeps
# pid and window: the program started last and its main window.
# shellcheck shell=bash

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

# Every test here needs an X display with a window manager.
[[ -n "${DISPLAY:-}" ]] || fail "no DISPLAY; run through scripts/with-display.sh"

work="$(mktemp -d)"
config="$work/config"
pid=""
window=""
owner_pid=""

# Ends what a failed test leaves behind and removes the work folder. A script
# that starts more of its own defines cleanup_more, which runs first (before
# the program ends, so that its children can still be found).
cleanup()
{
    if declare -F cleanup_more > /dev/null; then
        cleanup_more
    fi
    [[ -n "$owner_pid" ]] && kill "$owner_pid" 2> /dev/null || true
    [[ -n "$pid" ]] && kill -9 "$pid" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Stops the test unless each named command is installed.
require_tools()
{
    local tool
    for tool in "$@"; do
        command -v "$tool" > /dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
    done
}

# Starts the program in the background with the settings folder $config and
# the English texts, and sets pid. The arguments before a "--" go to env in
# front of the program: more settings (NAME=value, SONDREL_TEST_LISTENER,
# another LC_ALL or XDG_CONFIG_HOME) and then a command to run it
# through (taskset -c 0); those after it are the program's own.
launch_program()
{
    local env_args=()
    while [[ $# -gt 0 && "$1" != -- ]]; do
        env_args+=("$1")
        shift
    done
    [[ $# -gt 0 ]] && shift
    # shellcheck disable=SC2154 # program is the script's
    env XDG_CONFIG_HOME="$config" LC_ALL=en_US.UTF-8 "${env_args[@]}" "$program" "$@" &
    pid=$!
}

# Prints the visible window of process $1 titled $title, if it has one.
find_window()
{
    # shellcheck disable=SC2154 # title is the script's
    xdotool search --all --onlyvisible --pid "$1" --name "^${title}\$" 2> /dev/null | head -n 1 || true
}

# Waits up to 10 s for process $1's window and sets window; $2 names the
# process in the failure (the program by default).
wait_for_window()
{
    local process="$1" who="${2:-the program}"
    window=""
    for _ in $(seq 100); do
        window=$(find_window "$process")
        [[ -n "$window" ]] && return 0
        kill -0 "$process" 2> /dev/null || fail "$who ended before showing a window"
        sleep 0.1
    done
    fail "$who showed no window titled '$title'"
}

# Raises window $1 and gives it the keyboard, then lets it settle for $2
# seconds (0.3 by default).
activate_window()
{
    xdotool windowactivate --sync "$1" 2> /dev/null || true
    sleep "${2:-0.3}"
}

# Clicks at a point of the main window's content and lets the click take
# effect for $click_settle seconds (a script may set it higher).
click_settle=0.2
click_at()
{
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep "$click_settle"
}

# From the input list, Tab on to Start and press it with Space. The input
# list, Add, Add a folder, Clear, the log, the output folder (Open output
# folder is off before a batch), three selectors, then Start.
start_from_keyboard()
{
    for _ in 1 2 3 4 5 6 7 8 9; do
        xdotool key Tab
        sleep 0.05
    done
    xdotool key space
}

# Waits up to $2 tenths of a second for the file $1 to exist.
wait_for_file()
{
    for _ in $(seq "$2"); do
        [[ -f "$1" ]] && return 0
        sleep 0.1
    done
    return 1
}

# Waits up to 30 s for the file $1 to hold what $2 holds.
wait_for_same()
{
    for _ in $(seq 300); do
        cmp -s "$1" "$2" 2> /dev/null && return 0
        sleep 0.1
    done
    return 1
}

# Writes 20,000 paths below the folder $2 (about 1 MB, with spaces and
# characters beyond ASCII), one a line, to the file $1.
write_large_list()
{
    local i
    for i in $(seq -w 1 20000); do
        printf '%s/Music/Artist %s/专辑/track %s.flac\n' "$2" "$i" "$i"
    done > "$1"
}

# Makes xclip the clipboard's owner with the contents of the file $1 (it
# stays in the background until another takes the clipboard), and waits
# until the clipboard gives them.
own_clipboard()
{
    local start
    start=$(head -c 20 "$1")
    xclip -quiet -selection clipboard -i "$1" > /dev/null 2>&1 &
    owner_pid=$!
    for _ in $(seq 50); do
        [[ "$(timeout 5 xclip -o -selection clipboard 2> /dev/null | head -c 20)" == "$start" ]] && break
        sleep 0.1
    done
}

# Waits up to $1 tenths of a second for process $2 (the program by default)
# to end.
wait_gone()
{
    local limit_tenths=$1 process="${2:-$pid}"
    for _ in $(seq "$limit_tenths"); do
        kill -0 "$process" 2> /dev/null || return 0
        sleep 0.1
    done
    return 1
}

# Asks the window manager to close window $1, as the title bar's button does.
close_window()
{
    wmctrl -i -c "$1"
}

# Closes the main window, expects the program to end within $1 tenths of a
# second with exit code 0, and forgets it.
close_and_wait()
{
    local limit_tenths="$1"
    close_window "$window"
    wait_gone "$limit_tenths" || fail "still running $((limit_tenths / 10)) s after the window was closed"
    wait "$pid" || fail "exit code $?"
    pid=""
}
