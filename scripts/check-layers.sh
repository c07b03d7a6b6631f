#!/usr/bin/env bash
# Fails when a layer includes a header of a layer above it or beside it, so the order
# core <- documents/devices <- services <- ui <- app (and inside ui: widgets <- previews <- pages <- shell)
# holds even where the build's include folders cannot see it: a relative path, or a page
# reaching into the window, which lives in the same library.
# Usage: check-layers.sh [source root]
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

# folder|the folders its quoted includes may name
rules='
core|core
documents|core documents
devices|core devices
services|core documents devices services
ui/widgets|core documents devices services ui/widgets
ui/previews|core documents devices services ui/widgets ui/previews
ui/pages|core documents devices services ui/widgets ui/previews ui/pages
ui/shell|core documents devices services ui/widgets ui/previews ui/pages ui/shell
app|core documents devices services ui app
'

status=0
while IFS='|' read -r folder allowed; do
    [ -n "$folder" ] && [ -d "$folder" ] || continue
    while IFS= read -r hit; do
        file=${hit%%:*}
        rest=${hit#*:}
        line=${rest%%:*}
        [[ $rest =~ include[[:space:]]*\"([^\"]*)\" ]] || continue
        target=${BASH_REMATCH[1]}
        ok=0
        if [[ $target != */* ]]; then
            ok=1 # a header beside the file
        elif [[ $target != *..* ]]; then
            for a in $allowed; do
                if [[ $target == "$a"/* ]]; then
                    ok=1
                    break
                fi
            done
        fi
        if [ $ok -eq 0 ]; then
            echo "$file:$line: $folder may not include \"$target\" (only: $allowed)"
            status=1
        fi
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$folder" \
        --include='*.h' --include='*.hpp' --include='*.cpp')
done <<<"$rules"
exit $status
