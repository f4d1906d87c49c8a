#!/bin/sh
# with_xvfb.sh COMMAND...: runs COMMAND with DISPLAY naming a private Xvfb (320 x 200 x 24),
# which is stopped afterwards; the result is COMMAND's.
#
# Every wait ends on its event and has a limit, so a loaded machine only makes the run slower
# and a hang fails with a message naming the step:
# - the server's start: it writes its display number into a pipe (or ends, which closes the
#   pipe); at most XVFB_START_LIMIT seconds (60);
# - COMMAND: at most XVFB_COMMAND_LIMIT seconds (180), then SIGTERM, and SIGKILL 10 s later;
# - the server's end: SIGTERM, and SIGKILL 10 s later.
# Together they stay within the test's ctest timeout (tests/io/CMakeLists.txt). timeout runs
# with --foreground throughout, so every process stays in this script's process group and a
# signal to the whole run (an outer timeout, an interrupt) reaches them all; the signals a
# limit ends with go to the process it watches.
start_limit=${XVFB_START_LIMIT:-60}
command_limit=${XVFB_COMMAND_LIMIT:-180}

d=$(mktemp -d) || exit 1
pipe="$d/display"
if ! mkfifo "$pipe"; then
    rm -rf "$d"
    exit 1
fi
# timeout hands the SIGTERM below to the server and kills it if it has not ended 10 s later;
# its limit, past the longest the start and COMMAND can take, ends the server even when this
# script is killed alone.
server_limit=$((start_limit + command_limit + 30))
timeout --foreground -k 10 "$server_limit" \
    Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 320x200x24 3>"$pipe" 2>/dev/null &
pid=$!
stop_server() {
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    rm -rf "$d"
}
# A run stopped from outside stops the server and removes the pipe too.
trap 'stop_server; exit 129' HUP
trap 'stop_server; exit 130' INT
trap 'stop_server; exit 143' TERM

# The first line is the display number; end of file without one means the server ended.
display=$(timeout --foreground "$start_limit" head -n1 "$pipe")
started=$?
case "$display" in
'' | *[!0-9]*)
    if [ "$started" -eq 124 ]; then
        echo "with_xvfb.sh: Xvfb did not report a display within $start_limit s" >&2
    else
        echo "with_xvfb.sh: Xvfb ended without reporting a display" >&2
    fi
    stop_server
    exit 1
    ;;
esac

DISPLAY=":$display" timeout --foreground -k 10 "$command_limit" "$@"
rc=$?
if [ "$rc" -eq 124 ]; then
    echo "with_xvfb.sh: $1 did not finish within $command_limit s" >&2
    rc=1
elif [ "$rc" -eq 137 ]; then
    echo "with_xvfb.sh: $1 was killed (SIGKILL; the $command_limit s limit ends with one)" >&2
    rc=1
fi
stop_server
exit $rc
