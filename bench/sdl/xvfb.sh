# Sourced by the window benchmarks: starts a private Xvfb of a phone's size (XVFB_SCREEN, by
# default 720x1280x24), points DISPLAY at it and stops it on exit.
fbdir=$(mktemp -d)
exec 3< <(Xvfb -displayfd 1 -screen 0 "${XVFB_SCREEN:-720x1280x24}" -nolisten tcp -fbdir "$fbdir" 2>/dev/null)
xvfb=$!
read -r display <&3
trap 'kill $xvfb 2>/dev/null; rm -rf "$fbdir"' EXIT
export DISPLAY=":$display" SDL_AUDIODRIVER=dummy
