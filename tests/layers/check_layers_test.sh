#!/usr/bin/env bash
# The layer check on copies of the tree, each with one include the table
# forbids (one of ours from the wrong unit, a library's header in a unit the
# table does not give it to, in a module, a benchmark, a tool or a test), or a
# file it does not know: each must fail and name the place.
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
  "an include that names nothing|src/core/fatal.hpp|#include \"core/missing.hpp\"|src/core/fatal.hpp:LINE: \"core/missing.hpp\" is neither beside the file nor under src/, tests/ or tests/alloc/"
  "GLFW outside the window|src/capture/capture.cpp|#include <GLFW/glfw3.h>|src/capture/capture.cpp:LINE: capture may not include GLFW (<GLFW/glfw3.h>)"
  "GL's header in the demo|src/main/frame_loop.cpp|#include <GL/glcorearb.h>|src/main/frame_loop.cpp:LINE: demo may not include GL (<GL/glcorearb.h>)"
  "ALSA outside the audio module|src/core/trace.cpp|#  include <alsa/asoundlib.h>|src/core/trace.cpp:LINE: core may not include ALSA (<alsa/asoundlib.h>)"
  "Vorbis in the texture module|src/texture/image_decoder.cpp|#include <vorbis/vorbisfile.h>|src/texture/image_decoder.cpp:LINE: texture may not include Vorbis (<vorbis/vorbisfile.h>)"
  "spng in the renderer|src/renderer/renderer.cpp|#include <spng.h>|src/renderer/renderer.cpp:LINE: renderer may not include spng (<spng.h>)"
  "a benchmark making its own context|bench/render_gl_fps.cpp|#include <GLFW/glfw3.h>|bench/render_gl_fps.cpp:LINE: benchmarks may not include GLFW (<GLFW/glfw3.h>)"
  "a benchmark decoding with a library the row does not name|bench/scene_bench.cpp|#include <vorbis/vorbisfile.h>|bench/scene_bench.cpp:LINE: benchmarks may not include Vorbis (<vorbis/vorbisfile.h>)"
  "a tool using the library of another|tools/musicgen/main.cpp|#include <spng.h>|tools/musicgen/main.cpp:LINE: music generator may not include spng (<spng.h>)"
  "an asset generator using our code|tools/flamingo/main.cpp|#include \"core/fatal.hpp\"|tools/flamingo/main.cpp:LINE: flamingo generator may not use core (\"core/fatal.hpp\")"
  "the capture tool reaching past the capture|tools/capture/main.cpp|#include \"renderer/renderer.hpp\"|tools/capture/main.cpp:LINE: capture tool may not use renderer (\"renderer/renderer.hpp\")"
  "a tool the table does not know|tools/extra/probe.c|#include <GL/glcorearb.h>|tools/extra/probe.c:LINE: the file belongs to no unit of the layer table"
  "a module the table does not know|src/extra/thing.cpp|#include \"core/fatal.hpp\"|src/extra/thing.cpp:LINE: the file belongs to no unit of the layer table"
  "a desktop test making its own context|tests/desktop/renderer_gl_test.cpp|#include <GLFW/glfw3.h>|tests/desktop/renderer_gl_test.cpp:LINE: desktop tests may not include GLFW (<GLFW/glfw3.h>)"
  "the test support making its own context|tests/support/gl_context.cpp|#include <GLFW/glfw3.h>|tests/support/gl_context.cpp:LINE: test support may not include GLFW (<GLFW/glfw3.h>)"
  "the shared test code using the capture|tests/support/demo_driver.hpp|#include \"capture/session.hpp\"|tests/support/demo_driver.hpp:LINE: test support may not use capture (\"capture/session.hpp\")"
  "an end-to-end test reaching into the capture|tests/e2e/capture_test.cpp|#include \"capture/options.hpp\"|tests/e2e/capture_test.cpp:LINE: end-to-end tests may not use capture (\"capture/options.hpp\")"
  "a unit test including a header nobody has|tests/unit/core/text_form_test.cpp|#include \"core/missing.hpp\"|tests/unit/core/text_form_test.cpp:LINE: \"core/missing.hpp\" is neither beside the file nor under src/, tests/ or tests/alloc/"
  "a test folder the table does not know|tests/extra/thing_test.cpp|#include \"core/fatal.hpp\"|tests/extra/thing_test.cpp:LINE: the file belongs to no unit of the layer table"
)

# The tree as it is passes.
mkdir -p "$scratch/clean"
cp -r "$source_dir/src" "$source_dir/bench" "$source_dir/tools" "$source_dir/tests" "$source_dir/docs" "$scratch/clean/"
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
echo "the layer check refuses every forbidden include, ours or a library's, and names its place"
