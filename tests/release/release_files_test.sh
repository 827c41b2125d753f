#!/usr/bin/env bash
# What scripts/release writes beside the program: the tarball named by the
# project's version, its checksum file, the manifest inside, and the debug
# archive, from which gdb reads the stripped programs' function names.
#
#   release_files_test.sh TARBALL
set -euo pipefail
tarball=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# shellcheck source=tests/release/common.sh
source "$here/common.sh"

version=$(sed -n 's/^project(orvel VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
out=$(dirname "$tarball")
base=$(basename "$tarball" .tar.gz)
[[ "$base" =~ ^orvel-$version(-dirty)?-linux-x86_64$ ]] || fail "the tarball $base is not named by the version $version"

# The checksum file: sha256sum's own format, naming the tarball beside it.
if [[ ! -f "$tarball.sha256" ]]; then
  fail "no $base.tar.gz.sha256 beside the tarball"
else
  [[ "$(cut -d' ' -f3- "$tarball.sha256")" == "$base.tar.gz" ]] || fail "the .sha256 file names another file"
  (cd "$out" && sha256sum --quiet -c "$tarball.sha256") || fail "sha256sum -c does not accept $base.tar.gz.sha256"
fi

unpack_release "$tarball"
grep -qx "Version $version\(-dirty\)\?\." "$folder/README.txt" || fail "README.txt does not carry version $version"
said=$("$folder/orvel-capture" --version) || fail "orvel-capture --version ended with status $?"
[[ "$said" == "orvel-capture $version" ]] || fail "orvel-capture --version said: $said"
[[ -z "$(find "$folder" -name 'libz.so*')" ]] || fail "the folder carries a zlib: $(find "$folder" -name 'libz.so*')"
"$policy_check" "$folder" || fail "the shipped folder breaks the policy"

# The manifest: each component with a version that starts with a digit and
# a licence; zlib, from the system, with the newest version it is asked for.
manifest="$folder/MANIFEST.txt"
if [[ ! -f "$manifest" ]]; then
  fail "no MANIFEST.txt"
else
  for component in GLFW libspng fmt GLM libvorbis libogg "libstdc++ (GCC)" "glibc's error texts"; do
    grep -qE "^$(sed 's/[()+]/\\&/g' <<<"$component") +[0-9][^ ]* +[^ ]+ .*[A-Za-z]" "$manifest" ||
      fail "MANIFEST.txt names no version and licence of $component"
  done
  grep -qE "^zlib +1\.[0-9.]+ +[^ ]+ +system, ZLIB_$("$policy_check" --newest ZLIB) at most +Zlib$" "$manifest" ||
    fail "MANIFEST.txt does not name zlib as the system's"
  grep -q "^Orvel $version" "$manifest" || fail "MANIFEST.txt does not name Orvel's version"
fi

# The debug archive: a file for each of the programs under its build-id,
# and the programs in the folder without symbols.
debug_tarball="$out/$base-debug.tar.gz"
if [[ ! -f "$debug_tarball" ]]; then
  fail "no debug archive $base-debug.tar.gz"
else
  mkdir "$scratch/debug"
  tar -xzf "$debug_tarball" -C "$scratch/debug"
  debug_dir="$scratch/debug/$base-debug"
  for program in orvel orvel-capture; do
    object="$folder/lib/$program"
    ! readelf -S -W "$object" | grep -E ' \.(symtab|debug_info) ' >/dev/null || fail "lib/$program is not stripped"
    build_id=$(readelf -n "$object" | sed -n 's/^ *Build ID: \([0-9a-f]*\)$/\1/p')
    [[ -f "$debug_dir/.build-id/${build_id:0:2}/${build_id:2}.debug" ]] ||
      fail "the debug archive has no file for lib/$program (build-id $build_id)"
  done

  # gdb stops the stripped orvel-capture in a function it can name only from
  # the debug archive, and names the calls that led there; without the
  # archive it finds no such function.
  # -iex: before gdb reads the program. gdb's own status says nothing here.
  backtrace() {
    gdb -nx -batch -iex "set debug-file-directory $1" \
      -ex 'break orvel::capture::usage' -ex run -ex bt --args "$folder/lib/orvel-capture" --help 2>&1 || true
  }
  with=$(backtrace "$debug_dir")
  echo "gdb, the stripped lib/orvel-capture --help with the debug archive:"
  grep '^#' <<<"$with" || true
  for frame in '^#0 .*orvel::capture::usage' '^#1 .*orvel::capture::run_command' '^#[0-9]+ .* main \(.* at (\./|\.\./\.\./)?tools/capture/main\.cpp:[0-9]+'; do
    grep -qE "$frame" <<<"$with" || fail "gdb with the debug archive shows no frame like /$frame/:"$'\n'"$with"
  done
  mkdir "$scratch/no-debug"
  without=$(backtrace "$scratch/no-debug")
  ! grep -q 'orvel::capture::run_command' <<<"$without" ||
    fail "gdb names orvel-capture's functions without the debug archive: the binary is not stripped"
fi

if [[ $failures -ne 0 ]]; then
  echo "$failures failure(s) in the release's files"
  exit 1
fi
echo "the release's files: $base.tar.gz, its .sha256, MANIFEST.txt, and the debug archive gdb reads"
