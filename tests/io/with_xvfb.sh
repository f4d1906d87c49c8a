#!/bin/sh
# with_xvfb.sh COMMAND...: runs COMMAND with DISPLAY naming a private Xvfb (320 x 200 x 24),
# which is killed afterwards.
d=$(mktemp -d)
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 320x200x24 3>"$d/n" 2>/dev/null &
pid=$!
i=0
# A loaded machine (sanitizer builds, parallel tests) can take seconds to start the server.
while ! grep -q . "$d/n" 2>/dev/null && [ $i -lt 600 ]; do sleep 0.05; i=$((i + 1)); done
if ! grep -q . "$d/n" 2>/dev/null; then
    echo "with_xvfb.sh: Xvfb did not start within 30 s" >&2
    kill "$pid" 2>/dev/null
    rm -rf "$d"
    exit 1
fi
DISPLAY=":$(head -n1 "$d/n")" "$@"
rc=$?
kill "$pid"
wait "$pid" 2>/dev/null
rm -rf "$d"
exit $rc
