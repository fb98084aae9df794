#!/usr/bin/env bash
# Fails when a logic folder includes what its layer must not: the engine no Qt at all, the other logic folders no
# Qt Widgets and no Qt Gui (the visualisers draw images, so vis/ may use Qt Gui). Windows live in the ui/ folders.
# Fails too when a folder includes one above it (audio/engine < services < library < audio < vis < station < app),
# naming the file, the line and the include.
set -euo pipefail
cd "$(dirname "$0")/.."

qt_headers=/usr/include/x86_64-linux-gnu/qt6
command -v qmake6 >/dev/null && qt_headers=$(qmake6 -query QT_INSTALL_HEADERS)
widgets=$(ls "$qt_headers/QtWidgets" | grep -E '^Q[A-Za-z]+$')
gui=$(ls "$qt_headers/QtGui" | grep -E '^Q[A-Za-z]+$')

failed=0
report() {
  echo "layer check: $1 includes <$2>, which its layer must not" >&2
  failed=1
}
# check FILE MODULES...: no header of the named Qt modules, by class name or by module path.
check() {
  local file=$1
  shift
  while read -r header; do
    for module in "$@"; do
      local names=$widgets
      [[ $module == QtGui ]] && names=$gui
      if [[ $header == "$module"/* ]] || grep -qxF "$header" <<<"$names"; then
        report "$file" "$header"
      fi
    done
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]+)>.*/\1/p' "$file")
}

while read -r file; do
  if grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file"; then
    report "$file" "$(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<(Q[^>]*)>.*/\1/p' "$file" | head -1)"
  fi
done < <(find audio/engine -name '*.h' -o -name '*.cpp')

while read -r file; do
  check "$file" QtWidgets QtGui
done < <(find audio library station services -path '*/ui' -prune -o -path audio/engine -prune -o \( -name '*.h' -o -name '*.cpp' \) -print)

while read -r file; do
  check "$file" QtWidgets
done < <(find vis -path '*/ui' -prune -o \( -name '*.h' -o -name '*.cpp' \) -print)

# The folders from low to high; a file may include its own folder and those below it, never one above.
layers=(audio/engine services library audio vis station app)
layer_of() {
  local i
  [[ $1 == audio/engine/* ]] && { echo 0; return; }
  for i in "${!layers[@]}"; do
    [[ $1 == "${layers[$i]}"/* ]] && { echo "$i"; return; }
  done
  echo -1
}
while read -r file; do
  own=$(layer_of "$file")
  while IFS=: read -r line header; do
    theirs=$(layer_of "$header")
    if ((theirs > own)); then
      echo "layer check: $file:$line includes \"$header\", which is above ${layers[$own]}/" >&2
      failed=1
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" | sed -E 's/^([0-9]+):[^"]*"([^"]+)".*/\1:\2/')
done < <(find audio services library vis station app \( -name '*.h' -o -name '*.cpp' \) -print)

exit $failed
