#!/bin/sh
# Starts the installed game from its own folder, where its pictures and web helper lie
# and where it looks for its score files first.
here=$(dirname "$(readlink -f "$0")")
exec "$here/../lib/vorlane2/vorlane2" "$@"
