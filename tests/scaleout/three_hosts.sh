#!/usr/bin/env bash
# The README's GNU parallel line for several machines, run for real on three
# hosts: network namespaces of this machine, each with an sshd of its own on
# an address of its own and a host name of its own, all seeing one folder
# tree as a share would show it. In the first run one output folder cannot
# be made, and two hosts are lost while they convert a chunk: one killed,
# one cut off the network (its run let go on once the others are done);
# once the hosts are back and the folder can be made, the same line with
# --resume-failed runs the chunks that failed. Then every file of the
# archive must have come out once and whole, or have its reason in the
# journals.
# Needs root: skipped (77) without it, or without ip netns or sshd.
#   three_hosts.sh <sondrel-convert>
set -euo pipefail

skip()
{
    echo "SKIPPED: $*"
    exit 77
}
fail()
{
    echo "FAILED: $*" >&2
    exit 1
}

[[ $# -eq 1 ]] || {
    echo "usage: $0 <sondrel-convert>" >&2
    exit 2
}
program=$(realpath -- "$1")
[[ -x $program ]] || fail "no program at $1"

((EUID == 0)) || skip "needs root (network namespaces and sshd)"
if ! command -v ip > /dev/null || ! ip netns list > /dev/null 2>&1; then
    skip "no ip netns (iproute2)"
fi
sshd=$(command -v sshd || echo /usr/sbin/sshd)
[[ -x $sshd ]] || skip "no sshd: install openssh-server (CI does)"
for tool in ssh ssh-keygen parallel unshare sox lame jq; do
    command -v "$tool" > /dev/null || skip "no $tool: ./scripts/setup.sh installs it"
done

# Everything this run makes is named with the prefix and its pid, so that
# what a killed run left (its pid gone) is found and removed at the next
# start.
prefix=sondrel-hosts-
temp_root=${TMPDIR:-/tmp}

# Kills every process in a namespace (the sshd and what its sessions run).
kill_namespace()
{
    local pid
    for pid in $(ip netns pids "$1" 2> /dev/null); do
        kill -KILL "$pid" 2> /dev/null || true
    done
}

# Removes host N of the run with pid P: its link (both ends), its processes
# (waited for, they hold the namespace), its namespace.
remove_host()
{
    local ns=$prefix$1-$2 tries
    ip link delete "sh$1-$2" 2> /dev/null || true
    kill_namespace "$ns"
    for ((tries = 0; tries < 50; ++tries)); do
        [[ -n $(ip netns pids "$ns" 2> /dev/null) ]] || break
        sleep 0.1
    done
    ip netns delete "$ns" 2> /dev/null || true
}

remove_stale()
{
    local name rest pid folder
    while read -r name rest; do
        [[ $name =~ ^${prefix}([0-9]+)-([0-9]+)$ ]] || continue
        pid=${BASH_REMATCH[1]}
        [[ $pid != "$$" && ! -d /proc/$pid ]] || continue
        echo "removing $name, left by an earlier run"
        remove_host "$pid" "${BASH_REMATCH[2]}"
    done < <(ip netns list)

    for folder in "$temp_root/$prefix"*; do
        [[ -d $folder && ${folder#"$temp_root/$prefix"} =~ ^([0-9]+)\. ]] || continue
        pid=${BASH_REMATCH[1]}
        [[ $pid != "$$" && ! -d /proc/$pid ]] || continue
        echo "removing $folder, left by an earlier run"
        rm -rf -- "$folder"
    done
}

namespaces=()
parallel_pid=
work=

teardown()
{
    set +e
    if [[ -n $parallel_pid ]]; then
        kill -KILL -- "-$parallel_pid" 2> /dev/null
        wait "$parallel_pid" 2> /dev/null
    fi
    local i
    for ((i = 1; i <= ${#namespaces[@]}; ++i)); do
        remove_host $$ "$i"
    done
    [[ -z $work ]] || rm -rf -- "$work"
}
trap teardown EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

remove_stale

work=$(mktemp -d "$temp_root/$prefix$$.XXXXXX")
share=$work/share
archive=$share/archive
out=$share/wav
mkdir -p "$work/ssh" "$work/home" "$archive"

# --- Three hosts ------------------------------------------------------------

# A /24 of 10.x that no address or route of this machine touches (the
# default route aside); each host gets a /30 of it, this machine's end .1.
net=
for ((try = 0; try < 200; ++try)); do
    candidate=10.$((200 + ($$ + try) % 50)).$((($$ / 50 + try * 7) % 256))
    covering=$(ip -4 route show table all match "$candidate.0/24" | grep -v '^default\|^unreachable default' || true)
    inside=$(ip -4 route show table all root "$candidate.0/24")
    addresses=$(ip -4 -o addr show | grep -F " inet $candidate." || true)
    if [[ -z $covering && -z $inside && -z $addresses ]]; then
        net=$candidate
        break
    fi
done
[[ -n $net ]] || fail "found no unused 10.x.y.0/24 on this machine"

ssh-keygen -q -t ed25519 -N '' -C three-hosts -f "$work/ssh/client_key"
cp "$work/ssh/client_key.pub" "$work/ssh/authorized_keys"
: > "$work/ssh/known_hosts"

cat > "$work/ssh/sshd_config" << EOF
AuthorizedKeysFile $work/ssh/authorized_keys
AuthenticationMethods publickey
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
PermitRootLogin prohibit-password
StrictModes no
PrintMotd no
PrintLastLog no
X11Forwarding no
AllowTcpForwarding no
AllowAgentForwarding no
PermitUserEnvironment no
LogLevel INFO
EOF

cat > "$work/ssh/config" << EOF
Host host1 host2 host3
    User root
    IdentityFile $work/ssh/client_key
    IdentitiesOnly yes
    IdentityAgent none
    UserKnownHostsFile $work/ssh/known_hosts
    GlobalKnownHostsFile /dev/null
    StrictHostKeyChecking yes
    BatchMode yes
    ConnectTimeout 5
    ControlMaster no
    ControlPath none
    LogLevel ERROR
EOF

# Starts host N's sshd in its namespace, in a UTS namespace of its own named
# hostN (so that each host's journal is its own) and with a /run of its own
# for sshd's privilege separation folder.
start_sshd()
{
    local i=$1
    # shellcheck disable=SC2016 # expanded by the host's shell, from its arguments
    ip netns exec "${namespaces[i - 1]}" unshare --uts -- bash -c '
        hostname "$1" && mount -t tmpfs -o size=64k,mode=755 sshd-run /run && mkdir -m 755 /run/sshd &&
            exec "$2" -D -e -f "$3" -h "$4" -o "PidFile=$5" -o "ListenAddress=$6"' \
        host "host$i" "$sshd" "$work/ssh/sshd_config" "$work/ssh/host${i}_key" "$work/ssh/sshd$i.pid" "$net.$((4 * i - 2)):22" \
        >> "$work/sshd$i.log" 2>&1 < /dev/null &
    disown
    local tries
    for ((tries = 0; tries < 100; ++tries)); do
        ssh -F "$work/ssh/config" "host$i" true 2> /dev/null && return 0
        sleep 0.1
    done
    fail "host$i's sshd does not answer: $(cat "$work/sshd$i.log")"
}

for i in 1 2 3; do
    ns=$prefix$$-$i
    ip netns add "$ns" 2> /dev/null || skip "cannot make network namespaces here"
    namespaces+=("$ns")
    link=sh$$-$i
    ip link add "$link" type veth peer name eth0 netns "$ns"
    ip addr add "$net.$((4 * i - 3))/30" dev "$link"
    ip link set "$link" up
    ip -n "$ns" link set lo up
    ip -n "$ns" addr add "$net.$((4 * i - 2))/30" dev eth0
    ip -n "$ns" link set eth0 up

    ssh-keygen -q -t ed25519 -N '' -C "host$i" -f "$work/ssh/host${i}_key"
    echo "host$i $(cut -d ' ' -f 1,2 "$work/ssh/host${i}_key.pub")" >> "$work/ssh/known_hosts"
    printf 'Host host%s\n    HostName %s\n    HostKeyAlias host%s\n' "$i" "$net.$((4 * i - 2))" "$i" >> "$work/ssh/config"
    start_sshd "$i"
done

# --- The archive ------------------------------------------------------------

tones=$work/tones
mkdir "$tones"
sox -n -r 44100 -b 16 -c 2 "$tones/a.flac" synth 0.5 sine 440
sox -n -r 48000 -b 24 -c 2 "$tones/b.wav" synth 0.5 sine 523
sox -n -r 22050 -b 16 -c 1 "$tones/c.aiff" synth 0.5 sine 659
sox -n -r 44100 -c 2 "$tones/d.ogg" synth 0.5 sine 784
sox -n -r 44100 -b 16 -c 2 "$tones/e.wav" synth 0.5 sine 880
lame --quiet "$tones/e.wav" "$tones/e.mp3"
# Already in the target form of the default settings (44100 Hz, 16 bits,
# mono): copied.
sox -n -r 44100 -b 16 -c 1 "$tones/ready.wav" synth 0.5 sine 330
# Damaged: cut short, noise, cut inside the sound data, empty.
head -c "$(($(stat -c %s "$tones/a.flac") / 2))" "$tones/a.flac" > "$tones/cut.flac"
head -c 3000 /dev/urandom > "$tones/noise.mp3"
head -c 1000 "$tones/b.wav" > "$tones/cut.wav"
: > "$tones/empty.ogg"

good=()
ready=()
damaged=()
add()
{
    local tone=$1 target=$2
    mkdir -p "${target%/*}"
    cp "$tones/$tone" "$target"
    case $tone in
        ready.wav) ready+=("$target") ;;
        cut.* | noise.* | empty.*) damaged+=("$target") ;;
        *) good+=("$target") ;;
    esac
}

# Every album has tracks of the same names as every other; some albums
# have two discs, some damaged files.
blocked_album="$archive/Artist 2/Album 3"
for artist in 1 2 3 4 5 6; do
    for album in 1 2 3 4 5; do
        folder="$archive/Artist $artist/Album $album"
        discs=("$folder")
        ((album % 2)) || discs=("$folder/CD1" "$folder/CD2")
        for disc in "${discs[@]}"; do
            add a.flac "$disc/01 Intro.flac"
            add b.wav "$disc/02 Song.wav"
            add c.aiff "$disc/03 Song (live).aiff"
            add d.ogg "$disc/04 Interlude.ogg"
            add e.mp3 "$disc/05 Finale.mp3"
            add ready.wav "$disc/06 Ready.wav"
            add e.wav "$disc/07 Bonus.wav"
        done
        if (((artist + album) % 3 == 0)); then
            add cut.flac "$folder/08 Cut.flac"
            add noise.mp3 "$folder/09 Noise.mp3"
            add cut.wav "$folder/10 Cut.wav"
            add empty.ogg "$folder/11 Empty.ogg"
        fi
    done
done
# Names that a shell would take apart, and one that is not UTF-8.
add a.flac "$archive/Artist 7/Live at 'Joe's' \$HOME & co/01 \"Intro\"; ls.flac"
add e.mp3 "$archive/Artist 7/Live at 'Joe's' \$HOME & co/02 a"$'\n'"line.mp3"
add d.ogg "$archive/Artist 7/Bj"$'\xf6'"rk/Caf"$'\xe9'" *.ogg"
add ready.wav "$archive/Artist 7/Bj"$'\xf6'"rk/-n ready.wav"

find "$archive" -type f -print0 | sort -z > "$share/list"
files=$((${#good[@]} + ${#ready[@]} + ${#damaged[@]}))
[[ $(tr -cd '\0' < "$share/list" | wc -c) -eq $files ]] || fail "the list does not hold the archive's $files files"

# The output folder of one album cannot be made: a file has its name.
mkdir -p "$out/Artist 2"
: > "$out/Artist 2/Album 3"

# --- The recipe -------------------------------------------------------------

# The README's line, with the three hosts, ssh with this run's own
# configuration and keep-alives quicker than the README's (a host cut off is
# noticed in 6 s, not 60), the program by its path, and the archive's folders
# kept under the output folder; two files at once (the README's 8 would take
# 24 cores of this one machine).
at_once=2
line="${program@Q} -j $at_once --journal ${share@Q}/journal-\$(hostname).jsonl --base ${archive@Q} -o ${out@Q} -- {}; e=\$?; [ \$e = 1 ] || exit \$e"
recipe=(-0 -a list -n 50 -j1 --sshlogin "host1,host2,host3" --retries 3 --joblog jobs.log
    --ssh "ssh -F ${work@Q}/ssh/config -o ServerAliveInterval=2 -o ServerAliveCountMax=3")

# Starts parallel in the share, in a process group of its own (so that the
# teardown ends it and its ssh clients whatever happens); its messages go
# to run N's file.
start_parallel()
{
    local run=$1
    shift
    (cd "$share" && HOME=$work/home exec setsid parallel "$@" "$line") \
        > "$work/run$run.messages" 2>&1 < /dev/null &
    parallel_pid=$!
}

# Whether a child runs (not ended, nor ended and not yet waited for).
running()
{
    local state
    read -r _ _ state _ < "/proc/$1/stat" 2> /dev/null && [[ $state != Z ]]
}

now_ms()
{
    echo $(($(date +%s%N) / 1000000))
}

seconds_since()
{
    local ms=$(($(now_ms) - $1))
    printf '%d.%03d' $((ms / 1000)) $((ms % 1000))
}

wait_parallel()
{
    local status=0
    wait "$parallel_pid" || status=$?
    parallel_pid=
    return "$status"
}

lines_of()
{
    if [[ -f $1 ]]; then wc -l < "$1"; else echo 0; fi
}

# Two hosts are lost once a chunk's run there has finished a file or more:
# stopped first, so that it cannot end in between, the chunk is lost half
# done. host2 is killed (every process in its namespace); host3 is cut off
# the network (its link down), its run left stopped until the others have
# done its chunk again, then let go on: the late run of a host thought lost
# must find its files there and replace none.
killed=2
cut=3
declare -A lines_at_start=()
caught=
# Stops the run of a chunk on host N that has finished a file: caught is its
# pid.
catch_mid_chunk()
{
    local h=$1 journal=$share/journal-host$1.jsonl pid
    for pid in $(ip netns pids "${namespaces[h - 1]}"); do
        [[ $(readlink "/proc/$pid/exe" 2> /dev/null) == "$program" ]] || continue
        [[ -n ${lines_at_start[$pid]:-} ]] || lines_at_start[$pid]=$(lines_of "$journal")
        kill -STOP "$pid" 2> /dev/null || continue
        if (($(lines_of "$journal") > lines_at_start[$pid])); then
            caught=$pid
            return 0
        fi
        kill -CONT "$pid"
    done
    return 1
}

killed_pid=
cut_pid=
started=$(now_ms)
start_parallel 1 "${recipe[@]}"
while [[ -z $killed_pid || -z $cut_pid ]]; do
    if [[ -z $killed_pid ]] && catch_mid_chunk "$killed"; then
        killed_pid=$caught
        killed_files=$(($(lines_of "$share/journal-host$killed.jsonl") - lines_at_start[$killed_pid]))
        kill_namespace "${namespaces[killed - 1]}"
    fi
    if [[ -z $cut_pid ]] && catch_mid_chunk "$cut"; then
        cut_pid=$caught
        cut_files=$(($(lines_of "$share/journal-host$cut.jsonl") - lines_at_start[$cut_pid]))
        ip link set "sh$$-$cut" down
    fi
    running "$parallel_pid" || fail "host$killed and host$cut did not both finish a file of a chunk while parallel ran: $(cat "$work/run1.messages")"
    sleep 0.02
done
run1_status=0
wait_parallel || run1_status=$?
run1_seconds=$(seconds_since "$started")

# The cut-off host's run goes on to its end, its journal on the share.
cut_lines_before=$(lines_of "$share/journal-host$cut.jsonl")
kill -CONT "$cut_pid"
for ((tries = 0; tries < 300; ++tries)); do
    [[ -d /proc/$cut_pid ]] || break
    sleep 0.1
done
[[ ! -d /proc/$cut_pid ]] || fail "host$cut's run did not end once let go on"
tail -n +"$((cut_lines_before + 1))" "$share/journal-host$cut.jsonl" > "$work/late.jsonl"

cp "$share/jobs.log" "$work/jobs1.log"
cat "$share"/journal-*.jsonl > "$work/journal1.jsonl"
for h in 1 2 3; do
    cat "$share/journal-host$h.jsonl" > "$work/journal1.host$h" 2> /dev/null || : > "$work/journal1.host$h"
    grep -c 'Accepted publickey' "$work/sshd$h.log" > "$work/sessions1.host$h" || true
done

# Mended: the hosts are back, the folder can be made.
kill_namespace "${namespaces[cut - 1]}"
ip link set "sh$$-$cut" up
start_sshd "$killed"
start_sshd "$cut"
rm -- "$out/Artist 2/Album 3"

started=$(now_ms)
start_parallel 2 "${recipe[@]}" --resume-failed
run2_status=0
wait_parallel || run2_status=$?
run2_seconds=$(seconds_since "$started")

# --- Checks -----------------------------------------------------------------

problems=0
problem()
{
    echo "PROBLEM: $*" >&2
    problems=$((problems + 1))
}

# The chunks (the joblog's sequence numbers) that hold the blocked album.
declare -A blocked_chunks=() chunk_of=()
index=0
while IFS= read -r -d '' entry; do
    chunk_of[$entry]=$((index / 50 + 1))
    [[ $entry != "$blocked_album/"* ]] || blocked_chunks[$((index / 50 + 1))]=1
    index=$((index + 1))
done < "$share/list"
chunks=$(((files + 49) / 50))

# joblog lines (after the header) as "seq host exit".
job_lines()
{
    awk -F '\t' 'NR > 1 { print $1, $2, $7 }' "$1"
}
job_lines "$work/jobs1.log" > "$work/jobs1.lines"
job_lines "$share/jobs.log" | tail -n +"$(($(wc -l < "$work/jobs1.lines") + 1))" > "$work/jobs2.lines"

# Run 1 failed the blocked chunks (their last try with 3, or 255 where it
# went to a lost host) and no other, but for one whose every try went to a
# lost host (255); parallel's status is the number of jobs that failed.
failed1=$(awk '{ last[$1] = $3 } END { for (s in last) if (last[s] != 0) print s }' "$work/jobs1.lines" | sort -n | tr '\n' ' ')
declare -A failed_chunks=()
for seq in $failed1; do
    failed_chunks[$seq]=1
done
for seq in "${!blocked_chunks[@]}"; do
    [[ -n ${failed_chunks[$seq]:-} ]] || problem "run 1 did not fail chunk $seq, which holds the album that could not be written"
done
for seq in "${!failed_chunks[@]}"; do
    last=$(awk -v s="$seq" '$1 == s { e = $3 } END { print e }' "$work/jobs1.lines")
    [[ $last == 255 || ($last == 3 && -n ${blocked_chunks[$seq]:-}) ]] || problem "run 1 failed chunk $seq with $last"
done
[[ $run1_status -eq ${#failed_chunks[@]} ]] || problem "run 1's status is $run1_status, not ${#failed_chunks[@]} (its failed jobs)"
seen1=$(awk '{ print $1 }' "$work/jobs1.lines" | sort -un | wc -l)
[[ $seen1 -eq $chunks ]] || problem "run 1 ran $seen1 of the $chunks chunks"

# The chunks lost with their hosts were done by another: what each lost
# host had written came back as existing there.
for h in "$killed" "$cut"; do
    jq -r 'select(.outcome == "written" or .outcome == "copied") | .input' "$work/journal1.host$h" | sort > "$work/lost.written"
    for other in 1 2 3; do
        ((other == h)) || jq -r 'select(.outcome == "exists") | .input' "$work/journal1.host$other"
    done | sort > "$work/others.exist"
    [[ -n $(comm -12 "$work/lost.written" "$work/others.exist") ]] || problem "no file that host$h wrote came back as existing on another host"
done

# The late run of the cut-off host found what the others had done since as
# existing, and replaced nothing (each output is written once, checked
# below); what it wrote, no try had done (all of a chunk's tries can go to
# lost hosts). It failed only what fails anywhere.
late_outcomes=$(jq -r .outcome "$work/late.jsonl" | sort -u | tr '\n' ' ')
[[ $late_outcomes =~ ^(copied )?(exists )?(not-converted )?(written )?$ ]] || problem "host$cut's late run reported: $late_outcomes"
declare -A is_damaged=()
for input in "${damaged[@]}"; do
    is_damaged[$input]=1
done
while IFS= read -r input; do
    [[ $input == "$blocked_album/"* || -n ${is_damaged[$input]:-} ]] || problem "host$cut's late run did not convert $input"
done < <(jq -r 'select(.outcome == "not-converted") | .input' "$work/late.jsonl")

# --retries 3 is three tries in all, each on a host where the chunk had not
# failed: each file of the blocked album was tried on no host twice (a try
# that went to a lost host never reached it), and on one at least where its
# chunk's last try reached a host (3).
for input in "${good[@]}" "${ready[@]}"; do
    [[ $input == "$blocked_album/"* ]] || continue
    tried=$(for h in 1 2 3; do jq -s --arg i "$input" 'map(select(.input == $i)) | length' "$work/journal1.host$h"; done | tr '\n' ' ')
    last=$(awk -v s="${chunk_of[$input]}" '$1 == s { e = $3 } END { print e }' "$work/jobs1.lines")
    [[ $tried =~ ^[01]\ [01]\ [01]\ $ && ($last != 3 || $tried == *1*) ]] || problem "$(printf %q "$input") was tried on the hosts thus (run 1, host 1 2 3): $tried"
done

# Run 2: the failed chunks again, nothing else, all done.
[[ $run2_status -eq 0 ]] || problem "run 2's status is $run2_status: $(cat "$work/run2.messages")"
rerun=$(awk '{ print $1 }' "$work/jobs2.lines" | sort -un | tr '\n' ' ')
[[ $rerun == "$failed1" ]] || problem "run 2 ran the chunks '$rerun', not '$failed1'"
awk '$3 != 0 { bad = 1 } END { exit bad }' "$work/jobs2.lines" || problem "a chunk of run 2 failed"

# Each input's outcomes over all the tries of both runs, from every host's
# journal; the journal holds a path that is not UTF-8 as its bytes in hex.
cat "$share"/journal-*.jsonl > "$work/journal.jsonl"
jq -r '[(.input_bytes // (.input | @base64)), .outcome] | @tsv' "$work/journal.jsonl" > "$work/outcomes"
key_of()
{
    if printf '%s' "$1" | iconv -f UTF-8 -t UTF-8 > /dev/null 2>&1; then
        printf '%s' "$1" | base64 -w 0
    else
        printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n'
    fi
}
outcomes_of()
{
    awk -F '\t' -v k="$(key_of "$1")" '$1 == k { print $2 }' "$work/outcomes" | sort | tr '\n' ' '
}
output_of()
{
    local relative=${1#"$archive/"}
    printf '%s' "$out/${relative%.*}_44100_16_1.wav"
}

# Every good input: written once (other tries found it there), one whole
# output at its own folder, at the settings. A file that the killed host
# wrote just before it was killed, and had no time to journal, has only
# "exists" lines: at most as many as it converted at once.
unjournalled=()
for input in "${good[@]}"; do
    outcomes=$(outcomes_of "$input")
    if [[ $outcomes =~ ^(exists )+$ ]]; then
        unjournalled+=("$input")
    elif ! [[ $outcomes =~ ^(exists )*written\ (exists )*$ || ($input == "$blocked_album/"* && $outcomes =~ ^(exists )*(not-converted )+written\ $) ]]; then
        problem "$(printf %q "$input"): outcomes '$outcomes'"
    fi
    output=$(output_of "$input")
    facts=$(sox --i -- "$output" 2>&1) || {
        problem "$(printf %q "$output"): unreadable: $facts"
        continue
    }
    if ! { grep -q '^Channels *: 1$' <<< "$facts" && grep -q '^Sample Rate *: 44100$' <<< "$facts" &&
        grep -q '^Precision *: 16-bit$' <<< "$facts" && grep -q '= 22050 samples' <<< "$facts"; }; then
        problem "$(printf %q "$output"): $facts"
    fi
done

# Inputs in the target form: copied once, byte for byte.
for input in "${ready[@]}"; do
    outcomes=$(outcomes_of "$input")
    if [[ $outcomes =~ ^(exists )+$ ]]; then
        unjournalled+=("$input")
    elif ! [[ $outcomes =~ ^copied\ (exists )*$ || ($input == "$blocked_album/"* && $outcomes =~ ^copied\ (not-converted )+$) ]]; then
        problem "$(printf %q "$input"): outcomes '$outcomes'"
    fi
    cmp -s -- "$input" "$(output_of "$input")" || problem "$(printf %q "$input"): not copied as it is"
done

# Damaged inputs: not converted on every try, with a reason, no output; the
# README's jq line lists them, and nothing else.
for input in "${damaged[@]}"; do
    outcomes=$(outcomes_of "$input")
    [[ $outcomes =~ ^(not-converted )+$ ]] || problem "$(printf %q "$input"): outcomes '$outcomes'"
    [[ ! -e $(output_of "$input") ]] || problem "$(printf %q "$input"): has an output"
done
jq -rs 'group_by(.input)[] | select(all(.outcome == "not-converted" or .outcome == "stopped" or .outcome == "not-started")) | .[-1] | .input + "    " + .reason' "$share"/journal-*.jsonl > "$work/not-converted"
awk -F '    ' '{ print $1 }' "$work/not-converted" | sort > "$work/not-converted.inputs"
printf '%s\n' "${damaged[@]}" | sort > "$work/damaged.inputs"
cmp -s "$work/not-converted.inputs" "$work/damaged.inputs" || problem "the README's jq line lists: $(cat "$work/not-converted")"
awk -F '    ' '$2 !~ /^not converted: ./ { bad = 1 } END { exit bad }' "$work/not-converted" || problem "a reason is missing: $(cat "$work/not-converted")"

((${#unjournalled[@]} <= at_once)) || problem "outputs of no journal line: $(printf '%q ' "${unjournalled[@]}")"

# No two inputs were taken for one output, and the output tree holds the
# outputs and nothing else (no temporary or hidden file of a killed run).
! grep -q 'same output name' "$work/journal.jsonl" || problem "a clash was reported: $(grep 'same output name' "$work/journal.jsonl")"
for input in "${good[@]}" "${ready[@]}"; do
    output_of "$input"
    printf '\0'
done | sort -z > "$work/outputs.expected"
find "$out" ! -type d -print0 | sort -z > "$work/outputs.found"
cmp -s "$work/outputs.expected" "$work/outputs.found" ||
    problem "the output tree holds other files than the outputs: $(comm -z -13 "$work/outputs.expected" "$work/outputs.found" | tr '\0' '\n')"

# Run 2 converted the files of the failed chunks only.
lines1=$(wc -l < "$work/journal1.jsonl")
lines2=$(($(wc -l < "$work/journal.jsonl") - lines1))
expected_lines2=0
for seq in "${!failed_chunks[@]}"; do
    expected_lines2=$((expected_lines2 + (seq < chunks ? 50 : files - 50 * (chunks - 1))))
done
[[ $lines2 -eq $expected_lines2 ]] || problem "run 2 reported $lines2 files, not the $expected_lines2 of its chunks"

# --- Figures ----------------------------------------------------------------

# Chunks by the host of their last try (what jobs.log keeps), and ssh
# sessions (tries) per host, less the one that checked each start of sshd.
chunks_per_host()
{
    local h counts=()
    for h in 1 2 3; do
        counts+=("host$h $(awk -v h="host$h" '$2 == h { n++ } END { print n + 0 }' "$1")")
    done
    local IFS=,
    echo "${counts[*]}"
}
tries_per_host()
{
    local run=$1 h n counts=()
    for h in 1 2 3; do
        n=$(cat "$work/sessions1.host$h")
        if ((run == 1)); then
            n=$((n - 1))
        else
            n=$(($(grep -c 'Accepted publickey' "$work/sshd$h.log") - n - (h == killed || h == cut)))
        fi
        counts+=("host$h $n")
    done
    local IFS=,
    echo "${counts[*]}"
}
echo "files: $files (${#good[@]} to convert, ${#ready[@]} in the target form, ${#damaged[@]} damaged), $chunks chunks of 50"
echo "run 1: ${run1_seconds}s, status $run1_status, chunks done per host: $(chunks_per_host "$work/jobs1.lines"), tries per host: $(tries_per_host 1); failed chunks: $failed1"
echo "lost: host$killed killed mid-chunk ($killed_files files of its run seen done); host$cut cut off mid-chunk ($cut_files seen done), its run, let go on after the others, reported $(lines_of "$work/late.jsonl") more files ($late_outcomes)"
echo "run 2 (--resume-failed): ${run2_seconds}s, status $run2_status, chunks done per host: $(chunks_per_host "$work/jobs2.lines"), tries per host: $(tries_per_host 2); files reported: $lines2"
echo "journal lines: $(wc -l < "$work/journal.jsonl") ($(for h in 1 2 3; do printf 'host%s %s ' "$h" "$(lines_of "$share/journal-host$h.jsonl")"; done)); outputs of no journal line (written as host$killed was killed): ${#unjournalled[@]}"

((problems == 0)) || fail "$problems problems; run 1 said: $(tail -n 20 "$work/run1.messages")"
echo "OK"
