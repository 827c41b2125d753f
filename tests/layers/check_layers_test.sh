#!/usr/bin/env bash
# The layer check on copies of the tree, each with one include the table
# forbids, or a file it does not know: each must fail and name the place.
set -euo pipefail
source_dir=$1
checker="$source_dir/scripts/check-layers"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
# name | file to touch | line to append | text the report must hold
cases=(
  "geometry reaching up into the renderer|src/mesh/vertex.hpp|#include \"renderer/renderer.hpp\"|src/mesh/vertex.hpp:LINE: mesh may not use renderer (\"renderer/renderer.hpp\")"
  "the scene using the renderer above it|src/scene/node.hpp|#include \"renderer/draw_list.hpp\"|src/scene/node.hpp:LINE: scene may not use renderer (\"renderer/draw_list.hpp\")"
  "the live program's modules using the capture|src/main/demo.cpp|#include \"capture/options.hpp\"|src/main/demo.cpp:LINE: demo may not use capture (\"capture/options.hpp\")"
  "the ground using the GL layer|src/math/math.hpp|#include \"opengl/gl.hpp\"|src/math/math.hpp:LINE: math may not use opengl (\"opengl/gl.hpp\")"
  "an include that names nothing|src/core/fatal.hpp|#include \"core/missing.hpp\"|src/core/fatal.hpp:LINE: \"core/missing.hpp\" is neither beside the file nor under src/"
  "a module the table does not know|src/extra/thing.cpp|#include \"core/fatal.hpp\"|src/extra/thing.cpp:LINE: the file belongs to no unit of the layer table"
)

# The tree as it is passes.
mkdir -p "$scratch/clean"
cp -r "$source_dir/src" "$source_dir/tools" "$source_dir/docs" "$scratch/clean/"
if ! "$checker" "$scratch/clean" >/dev/null; then
  echo "FAIL: the unchanged tree breaks its own layer table"
  failures=$((failures + 1))
fi

for entry in "${cases[@]}"; do
  IFS='|' read -r name file line expected <<<"$entry"
  tree="$scratch/case"
  rm -rf "$tree"
  cp -r "$scratch/clean" "$tree"
  mkdir -p "$(dirname "$tree/$file")"
  echo "$line" >>"$tree/$file"
  expected=${expected/LINE/$(wc -l <"$tree/$file")}
  if output=$("$checker" "$tree" 2>&1); then
    echo "FAIL: $name: the check passed"
    failures=$((failures + 1))
  elif ! grep -qxF "$expected" <<<"$output"; then
    echo "FAIL: $name: expected the line"
    echo "  $expected"
    echo "got:"
    sed 's/^/  /' <<<"$output"
    failures=$((failures + 1))
  fi
done

[[ $failures -eq 0 ]] || exit 1
echo "the layer check refuses every forbidden include and names its place"
