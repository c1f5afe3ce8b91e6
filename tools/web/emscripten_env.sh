# What Debian's Emscripten (3.1.6) needs around it, for the browser build's
# scripts (sourced): its JavaScript tools find their node modules only on
# Debian's module path, and configure scripts that run a test program under
# node need node's own fetch switched off.
export NODE_PATH=/usr/share/nodejs
export NODE_OPTIONS=--no-experimental-fetch
