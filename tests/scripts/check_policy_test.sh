#!/usr/bin/env bash
# scripts/check-policy on shared libraries built here with gcc, each linked
# against stand-ins of system libraries whose symbol versions a version
# script sets: it accepts what the policy allows and refuses everything else,
# naming the file and the symbol.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Stand-ins, linked against but never put in a folder: soname | version
# script, its symbols each a function.
stand_ins=(
  "libz.so.1|ZLIB_1.2.0 { global: inflate_old; }; ZLIB_1.2.9 { global: inflate_ok; }; ZLIB_1.2.13 { global: inflate_new; };"
  "libgcc_s.so.1|GCC_3.0 { global: unwind_old; }; GCC_7.0.0 { global: unwind_new; };"
  "libstdc++.so.6|GLIBCXX_3.4.30 { global: cxx_new; }; CXXABI_1.3.13 { global: cxa_new; };"
  "libdl.so.2|GLIBC_2.2.5 { global: dl_old; }; GLIBC_PRIVATE { global: dl_private; };"
  "libasound.so.2|ALSA_0.9 { global: pcm_old; }; ALSA_0.9.0rc4 { global: pcm_rc; }; ALSA_1.2.10 { global: pcm_new; };"
  "libpng16.so.16|PNG16_0 { global: png_any; };"
  "libXi.so.6|"
)
mkdir "$work/system"
for entry in "${stand_ins[@]}"; do
  IFS='|' read -r soname script <<<"$entry"
  symbols=$(grep -o 'global: [a-z_]*' <<<"$script" | cut -d' ' -f2 || true)
  for symbol in $symbols xi_any; do echo "void $symbol(void) {}"; done >"$work/$soname.c"
  link=(-shared -fPIC -Wl,-soname,"$soname" -o "$work/system/$soname" "$work/$soname.c")
  if [[ -n "$script" ]]; then
    echo "$script" >"$work/$soname.map"
    link+=(-Wl,--version-script,"$work/$soname.map")
  fi
  gcc "${link[@]}"
done
# A library of the folder with versions of its own, and one that defines
# the C++ runtime's.
own_library() { # name script symbols... : into $work/own/name
  local name=$1 script=$2
  shift 2
  mkdir -p "$work/own"
  printf 'void %s(void) {}\n' "$@" >"$work/own/$name.c"
  echo "$script" >"$work/own/$name.map"
  gcc -shared -fPIC -Wl,-soname,"$name" -Wl,--version-script,"$work/own/$name.map" -o "$work/own/$name" "$work/own/$name.c"
}
own_library libown.so.1 "OWN_1.0 { global: own_old; }; OWN_9.0 { global: own_new; };" own_old own_new
own_library libstdc++.so.6 "GLIBCXX_3.4.30 { global: cxx_new; };" cxx_new

# name | functions called | libraries linked | beside lib/libuser.so | at lib/sub/ | what the check says
# ("accepts", or the one line of its refusal)
cases=(
  "what the system may give, at versions it has|memcpy inflate_old inflate_ok unwind_old dl_old pcm_old pcm_rc|libz.so.1 libgcc_s.so.1 libdl.so.2 libasound.so.2|||accepts"
  "a library of the folder asked for its own versions|own_new|libown.so.1|libown.so.1||accepts"
  "zlib newer than Debian 11's|inflate_ok inflate_new|libz.so.1|||lib/libuser.so asks libz.so.1 for inflate_new@ZLIB_1.2.13, newer than ZLIB_1.2.9"
  "libgcc_s newer than Debian 11's|unwind_new|libgcc_s.so.1|||lib/libuser.so asks libgcc_s.so.1 for unwind_new@GCC_7.0.0, newer than GCC_4.2.0"
  "the C library newer than 2.31|pthread_create|||\
|lib/libuser.so asks libc.so.6 for pthread_create@GLIBC_2.34, newer than GLIBC_2.31"
  "ALSA newer than the policy's|pcm_new|libasound.so.2|||lib/libuser.so asks libasound.so.2 for pcm_new@ALSA_1.2.10, newer than ALSA_1.1.6"
  "a version name the policy has no newest of|dl_private|libdl.so.2|||\
lib/libuser.so asks libdl.so.2 for dl_private@GLIBC_PRIVATE: the policy names no newest GLIBC_PRIVATE version"
  "the system's C++ runtime|cxx_new|libstdc++.so.6|||lib/libuser.so asks libstdc++.so.6 for cxx_new@GLIBCXX_3.4.30: no GLIBCXX version may appear"
  "the system's C++ ABI|cxa_new|libstdc++.so.6|||lib/libuser.so asks libstdc++.so.6 for cxa_new@CXXABI_1.3.13: no CXXABI version may appear"
  "a C++ runtime in the folder|cxx_new|libstdc++.so.6|libstdc++.so.6||\
lib/libstdc++.so.6 defines version GLIBCXX_3.4.30: no GLIBCXX version may appear"
  "a library the system may not supply|png_any|libpng16.so.16|||\
lib/libuser.so needs libpng16.so.16, which the policy does not let come from the system and which is not beside it"
  "a library GLFW opens only where present|xi_any|libXi.so.6|||\
lib/libuser.so needs libXi.so.6 at load, which the policy lets be opened only where present"
  "a library of the folder, but not beside the file|own_old|libown.so.1||libown.so.1|\
lib/libuser.so needs libown.so.1, which the policy does not let come from the system and which is not beside it"
)

failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name calls libraries beside elsewhere expected <<<"$entry"
  folder="$work/folder"
  rm -rf "$folder"
  mkdir -p "$folder/lib/sub"
  {
    for function in $calls; do echo "extern void $function(void);"; done
    echo "void use(void) {"
    for function in $calls; do echo "  $function();"; done
    echo "}"
  } >"$work/user.c"
  link=()
  for library in $libraries; do
    if [[ -n "$beside$elsewhere" && -f "$work/own/$library" ]]; then link+=("$work/own/$library"); else link+=("$work/system/$library"); fi
  done
  gcc -shared -fPIC -w -fno-builtin -Wl,--no-as-needed -o "$folder/lib/libuser.so" "$work/user.c" "${link[@]}"
  [[ -z "$beside" ]] || cp "$work/own/$beside" "$folder/lib/"
  [[ -z "$elsewhere" ]] || cp "$work/own/$elsewhere" "$folder/lib/sub/"

  status=0
  said=$("$source_dir/scripts/check-policy" "$folder" 2>&1) || status=$?
  if [[ "$expected" == accepts ]]; then
    [[ $status -eq 0 && -z "$said" ]] || { echo "FAIL: $name: status $status, it said: $said"; failures=$((failures + 1)); }
  elif [[ $status -ne 1 ]] || ! grep -qxF "check-policy: $expected" <<<"$said"; then
    echo "FAIL: $name: status $status, not 1 with \"check-policy: $expected\"; it said:"
    echo "$said"
    failures=$((failures + 1))
  fi
done

# The policy as other scripts read it.
floor=$("$source_dir/scripts/check-policy" --newest GLIBC)
[[ "$floor" == 2.31 ]] || { echo "FAIL: --newest GLIBC said $floor"; failures=$((failures + 1)); }
system=$("$source_dir/scripts/check-policy" --list system)
for soname in libc.so.6 libz.so.1 libasound.so.2 libgcc_s.so.1; do
  grep -qxF "$soname" <<<"$system" || { echo "FAIL: --list system lacks $soname"; failures=$((failures + 1)); }
done

if [[ $failures -ne 0 ]]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "check-policy accepts and refuses as its policy says (${#cases[@]} cases)"
