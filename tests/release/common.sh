# What the release tests check of an unpacked tarball, wherever it runs:
# sourced by unpacked_test.sh (the build machine, its own copies of the
# libraries hidden) and userland_test.sh (minimal Debian systems). The caller
# sets `scratch` (a folder it removes) and `build` (the release build).

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The libraries that may come from the system; everything else the folder's
# programs and libraries need must be in the folder.
system_library='^(libc|libm|libdl|libpthread|librt)\.so\.[0-9]+$|^ld-linux-x86-64\.so\.2$|^libgcc_s\.so\.1$'
system_library+='|^libGL(X|dispatch)?\.so\.[0-9]+$|^libEGL\.so\.1$|^libOpenGL\.so\.0$|^libX11\.so\.6$|^libxcb\.so\.1$|^libXau\.so\.6$'
system_library+='|^libXdmcp\.so\.6$|^libwayland-(client|cursor)\.so\.0$|^libwayland-egl\.so\.1$|^libxkbcommon\.so\.0$'
system_library+='|^libasound\.so\.2$'

# The C library of Debian 11 and Ubuntu 20.04, the oldest every Linux desktop
# since 2020 has: the release must run there.
glibc_most=2.31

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

  local glibc
  glibc=$(newest_glibc "${elves[@]}")
  floor=$glibc
  [[ "$(printf '%s\n' "$glibc" "$glibc_most" | sort -V | tail -n 1)" == "$glibc_most" ]] ||
    fail "the binaries ask for glibc $glibc, newer than $glibc_most"
  grep -q "glibc $glibc or newer" "$folder/README.txt" && grep -q "yours): Debian 11, Ubuntu 20.04" "$folder/README.txt" ||
    fail "README.txt does not name glibc $glibc, the newest the binaries ask for, and the systems that have it"
  local loader
  loader=$(readelf -l "$folder/lib/orvel" | sed -n 's/.*Requesting program interpreter: \(.*\)\]$/\1/p')
  for file in orvel orvel-capture; do
    grep -qx "need=$glibc" "$folder/$file" || fail "the launcher $file does not check for glibc $glibc"
    grep -qx "loader=$loader" "$folder/$file" || fail "the launcher $file does not look for $loader, the programs' loader"
  done
}

# The launchers on a C library older than the floor (check_folder), at it,
# and on a system without glibc's loader: one line and status 1, or the
# program itself. getconf and ldd are stood in for on PATH; a system without
# the loader, by a copy of the launcher that looks for one that is not there.
# Each is started three ways: from the unpacked folder, from a copy in a
# folder whose name has spaces, and through a symbolic link to that copy
# from another folder, as a link in ~/bin would be.
check_launchers() {
  local fake="$scratch/fake-libc"
  local spaced
  spaced="$scratch/a folder with spaces/$(basename "$folder")"
  local linked="$scratch/linked"
  mkdir -p "${spaced%/*}" "$linked"
  cp -a "$folder" "$spaced"
  ln -s "$spaced/orvel" "$spaced/orvel-capture" "$linked/"
  local ways=("$folder" "$spaced" "$linked")
  local below="${floor%%.*}.$((${floor#*.} - 1))"
  local no_glibc="Orvel needs a glibc system: this one has no $scratch/no such loader, the GNU C library's loader"
  local cases=(
    # getconf's answer | ldd's first line | loader | what the launcher does
    "glibc 2.28|ldd (Debian GLIBC 2.28-10) 2.28|present|refuses glibc 2.28"
    "glibc $below|ldd (Ubuntu GLIBC $below-0ubuntu2) $below|present|refuses glibc $below"
    "glibc 1.99|ldd (GNU libc) 1.99|present|refuses glibc 1.99"
    "|ldd (GNU libc) 2.17|present|refuses glibc 2.17"
    "glibc $floor|ldd (GNU libc) $floor|present|runs"
    "glibc 2.41|ldd (GNU libc) 2.41|present|runs"
    "glibc 3.0|ldd (GNU libc) 3.0|present|runs"
    "||present|runs"
    # musl: its getconf knows no GNU_LIBC_VERSION, its ldd names itself.
    "|musl libc (x86_64)|missing|refuses no glibc"
    # musl with a glibc loader added (a compatibility layer): left to it.
    "|musl libc (x86_64)|present|runs"
    # glibc where the loader is not at its usual path.
    "glibc 2.41|ldd (GNU libc) 2.41|missing|refuses no glibc"
  )
  local row conf ldd loader want way program launcher out status said
  for row in "${cases[@]}"; do
    IFS='|' read -r conf ldd loader want <<<"$row"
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
    for way in "${ways[@]}"; do
      for program in orvel orvel-capture; do
        launcher="$way/$program"
        if [[ "$loader" == missing ]]; then
          launcher="$way/.$program-without-loader"
          sed "s|^loader=.*|loader='$scratch/no such loader'|" "$way/$program" >"$launcher"
          chmod +x "$launcher"
        fi
        case "$want" in
          "refuses no glibc") said="$program: $no_glibc" ;;
          refuses*) said="$program: needs glibc $floor or newer; this system has ${want#refuses }" ;;
          *) said="" ;;
        esac
        status=0
        if [[ -n "$said" ]]; then
          out=$(PATH="$fake:$PATH" "$launcher" --help 2>&1) || status=$?
          [[ $status -eq 1 && "$out" == "$said" ]] ||
            fail "$program from $way on '$conf' / '$ldd', loader $loader: status $status, said: $out"
        elif [[ "$program" == orvel-capture ]]; then
          # orvel takes no options: it would play the whole demo.
          out=$(PATH="$fake:$PATH" "$launcher" --help 2>&1) || status=$?
          [[ $status -eq 0 && "$out" == *"usage: orvel-capture"* ]] ||
            fail "orvel-capture from $way on '$conf' / '$ldd', loader $loader, did not run: $out"
        fi
        [[ "$loader" != missing ]] || rm "$launcher"
      done
    done
  done
  # Arguments and status are the program's own, and the process is: the
  # program replaces the launcher, so signals reach it as before.
  for way in "${ways[@]}"; do
    status=0
    out=$("$way/orvel-capture" --size 'a b' "$scratch/film.mp4" 2>&1) || status=$?
    [[ $status -eq 2 && "$out" == *"got a b"* ]] ||
      fail "orvel-capture through its launcher from $way, a bad size: status $status, said: $out"
  done
  if [[ -n "${DISPLAY:-}" ]]; then
    mkdir "$scratch/frames"
    # Through the link: the process must become the program in the folder
    # the link leads to.
    "$linked/orvel-capture" --quiet --size 64x64 "$scratch/frames" 2>/dev/null &
    local pid=$! exe=""
    for _ in $(seq 600); do
      exe=$(readlink "/proc/$pid/exe" || true)
      [[ "$exe" == "$spaced/lib/orvel-capture" ]] && break
      sleep 0.05
    done
    [[ "$exe" == "$spaced/lib/orvel-capture" ]] || fail "the launcher's process did not become orvel-capture: $exe"
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    [[ $status -ne 0 ]] || fail "orvel-capture ended with status 0 on SIGTERM"
  fi
  rm -rf "${spaced%/*}" "$linked"

  # A system with no C library at all: busybox's static shell and tools, and
  # the folder. There the program itself is "not found"; its launcher says
  # why, in one line.
  local bare="$scratch/bare" tool
  mkdir -p "$bare/bin"
  cp /bin/busybox "$bare/bin/"
  for tool in sh readlink sed getconf ldd; do ln -s busybox "$bare/bin/$tool"; done
  cp -a "$folder" "$bare/orvel"
  local enter=(chroot "$bare")
  [[ $(id -u) -eq 0 ]] || enter=(unshare --map-root-user chroot "$bare")
  status=0
  out=$("${enter[@]}" /bin/sh -c 'PATH=/bin /orvel/lib/orvel-capture --help' 2>&1) || status=$?
  [[ $status -eq 127 ]] || fail "without a C library, the program itself ended with status $status (not 'not found'): $out"
  for program in orvel orvel-capture; do
    status=0
    out=$("${enter[@]}" /bin/sh -c "PATH=/bin /orvel/$program --help" 2>&1) || status=$?
    [[ $status -eq 1 && "$out" == "$program: Orvel needs a glibc system: this one has no "*", the GNU C library's loader" ]] ||
      fail "$program without a C library: status $status, said: $out"
  done
  rm -rf "$bare"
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
