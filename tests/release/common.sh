# What the release tests check of an unpacked tarball, wherever it runs:
# sourced by unpacked_test.sh (the build machine, its own copies of the
# libraries hidden) and userland_test.sh (minimal Debian systems). The caller
# sets `scratch` (a folder it removes) and `build` (the release build).

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The libraries that may come from the system (packaging/policy.txt), as one
# pattern of whole names; everything else the folder's programs and libraries
# need must be in the folder. GLFW opens the `opened` ones where present.
policy_check="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/check-policy"
sonames_pattern() { "$policy_check" --list "$1" | sed 's/[.+]/\\&/g' | paste -sd '|' | sed 's/.*/^(&)$/'; }
system_library=$(sonames_pattern system)
opened_library=$(sonames_pattern opened)

# The C library of Debian 11 and Ubuntu 20.04, the oldest every Linux desktop
# since 2020 has: the release must run there, and says so.
glibc_most=$("$policy_check" --newest GLIBC)

# Unpacks TARBALL into $scratch/unpacked and sets `folder` to its one folder.
unpack_release() {
  mkdir "$scratch/unpacked"
  tar -xzf "$1" -C "$scratch/unpacked"
  local folders=("$scratch"/unpacked/*)
  [[ ${#folders[@]} -eq 1 && -d "${folders[0]}" ]] || { echo "FAIL: the tarball holds more than one folder"; exit 1; }
  folder=${folders[0]}
  [[ "$(basename "$folder").tar.gz" == "$(basename "$1")" ]] || fail "the folder is not named as the tarball"
}

# The newest glibc symbol version the given ELF files ask for.
newest_glibc() {
  local object
  for object in "$@"; do objdump -T "$object"; done |
    grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -n 1
}

# The folder's files, checksums, libraries, the glibc it needs and says it
# needs. Sets `elves` to its ELF files and `floor` to that glibc.
check_folder() {
  local file
  for file in orvel orvel-capture lib/orvel lib/orvel-capture README.txt LICENSE contact-sheet.png SHA256SUMS \
    THIRD-PARTY-LICENSES.txt; do
    [[ -f "$folder/$file" ]] || fail "$file is missing"
  done
  for file in orvel orvel-capture lib/orvel lib/orvel-capture; do
    [[ -x "$folder/$file" ]] || fail "$file is not executable"
  done
  if ! (cd "$folder" && sha256sum --quiet -c SHA256SUMS); then fail "SHA256SUMS does not match"; fi
  local listed present
  listed=$(awk '{ print $2 }' "$folder/SHA256SUMS" | sort)
  present=$(cd "$folder" && find . -type f ! -name SHA256SUMS -printf '%P\n' | sort)
  [[ "$listed" == "$present" ]] || fail "SHA256SUMS does not cover exactly the folder's files"

  elves=()
  while IFS= read -r -d '' file; do
    if [[ "$(head -c 4 "$file")" == $'\x7fELF' ]]; then elves+=("$file"); fi
  done < <(find "$folder" -type f -print0 | sort -z)
  [[ ${#elves[@]} -gt 0 ]] || fail "the folder holds no programs"
  local object soname
  for object in "${elves[@]}"; do
    [[ "$object" == "$folder"/lib/* ]] || fail "${object#"$folder"/} is a program outside lib/"
    for soname in $(readelf -d "$object" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
      [[ "$soname" =~ $system_library || -f "$folder/lib/$soname" ]] || fail "$(basename "$object") needs $soname from the system"
    done
  done

  # The floor stated is the one the release is tried on; the binaries may
  # ask for less.
  local glibc
  glibc=$(newest_glibc "${elves[@]}")
  floor=$glibc_most
  [[ "$(printf '%s\n' "$glibc" "$glibc_most" | sort -V | tail -n 1)" == "$glibc_most" ]] ||
    fail "the binaries ask for glibc $glibc, newer than $glibc_most"
  grep -q "glibc $floor or newer" "$folder/README.txt" && grep -q "yours): Debian 11, Ubuntu 20.04" "$folder/README.txt" ||
    fail "README.txt does not name glibc $floor, the oldest the release is tried on, and the systems that have it"
  for file in orvel orvel-capture; do
    grep -qx "need=$floor" "$folder/$file" || fail "the launcher $file does not check for glibc $floor"
  done
}

# The launchers on a C library older than the floor (check_folder), and at
# it: one line naming both versions and status 1, or the program itself.
# getconf and ldd are stood in for on PATH.
check_launchers() {
  local fake="$scratch/fake-libc"
  local below="${floor%%.*}.$((${floor#*.} - 1))"
  local cases=(
    # getconf's answer | ldd's first line | what the launcher does
    "glibc 2.28|ldd (Debian GLIBC 2.28-10) 2.28|refuses 2.28"
    "glibc $below|ldd (Ubuntu GLIBC $below-0ubuntu2) $below|refuses $below"
    "glibc 1.99|ldd (GNU libc) 1.99|refuses 1.99"
    "|ldd (GNU libc) 2.17|refuses 2.17"
    "glibc $floor|ldd (GNU libc) $floor|runs"
    "glibc 2.41|ldd (GNU libc) 2.41|runs"
    "glibc 3.0|ldd (GNU libc) 3.0|runs"
    "||runs"
  )
  local row conf ldd want program out status
  for row in "${cases[@]}"; do
    IFS='|' read -r conf ldd want <<<"$row"
    rm -rf "$fake"
    mkdir "$fake"
    if [[ -n "$conf" ]]; then
      printf '#!/bin/sh\necho "%s"\n' "$conf" >"$fake/getconf"
    else
      printf '#!/bin/sh\nexit 1\n' >"$fake/getconf"
    fi
    if [[ -n "$ldd" ]]; then
      printf '#!/bin/sh\necho "%s"\necho "Copyright"\n' "$ldd" >"$fake/ldd"
    else
      printf '#!/bin/sh\nexit 1\n' >"$fake/ldd"
    fi
    chmod +x "$fake/getconf" "$fake/ldd"
    if [[ "$want" == refuses* ]]; then
      for program in orvel orvel-capture; do
        status=0
        out=$(PATH="$fake:$PATH" "$folder/$program" --help 2>&1) || status=$?
        [[ $status -eq 1 && "$out" == "$program: needs glibc $floor or newer; this system has glibc ${want#refuses }" ]] ||
          fail "$program on '$conf' / '$ldd': status $status, said: $out"
      done
    else
      # orvel takes no options: it would play the whole demo.
      status=0
      out=$(PATH="$fake:$PATH" "$folder/orvel-capture" --help 2>&1) || status=$?
      [[ $status -eq 0 && "$out" == *"usage: orvel-capture"* ]] || fail "orvel-capture on '$conf' / '$ldd' did not run: $out"
    fi
  done
  # Arguments and status are the program's own, and the process is: the
  # program replaces the launcher, so signals reach it as before.
  status=0
  out=$("$folder/orvel-capture" --size 'a b' "$scratch/film.mp4" 2>&1) || status=$?
  [[ $status -eq 2 && "$out" == *"got a b"* ]] ||
    fail "orvel-capture through its launcher, a bad size: status $status, said: $out"
  if [[ -n "${DISPLAY:-}" ]]; then
    mkdir "$scratch/frames"
    "$folder/orvel-capture" --quiet --size 64x64 "$scratch/frames" 2>/dev/null &
    local pid=$! exe=""
    for _ in $(seq 600); do
      exe=$(readlink "/proc/$pid/exe" || true)
      [[ "$exe" == "$folder/lib/orvel-capture" ]] && break
      sleep 0.05
    done
    [[ "$exe" == "$folder/lib/orvel-capture" ]] || fail "the launcher's process did not become orvel-capture: $exe"
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    [[ $status -ne 0 ]] || fail "orvel-capture ended with status 0 on SIGTERM"
  fi
}

# The demo's end-to-end test (GL Info printed, the flamingos at about 5 s,
# the music at the sink, status 0 on a close request) on COMMAND, a program
# that starts the unpacked orvel. Runs inside the virtual desktop.
check_demo_runs() {
  if ! ORVEL_DEMO_BINARY="$1" "$build/tests/orvel_e2e_tests" \
    --gtest_filter=Demo.PrintsShowsPlaysAndClosesOnRequest --gtest_brief=1; then
    fail "$2: the unpacked orvel does not pass the demo's end-to-end test"
  fi
}
