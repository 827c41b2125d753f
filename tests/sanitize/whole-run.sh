#!/usr/bin/env bash
# Plays the whole demo under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer inside the virtual desktop. It must end on its
# own with status 0, print what it always prints and say nothing else: any
# sanitizer report ends the run with a failure and lands on standard error.
# Usage: whole-run.sh ORVEL_BINARY KEEP_DRIVER_LOADED_LIBRARY
set -euo pipefail
demo=$1
keep=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The preload comes before the sanitizer runtime in the library list, which
# the runtime would refuse without verify_asan_link_order=0.
status=0
LD_PRELOAD=$keep \
ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:verify_asan_link_order=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$demo" >"$scratch/out" 2>"$scratch/err" || status=$?

expected_err="audio output closed: sound playing through it has stopped"
fail=0
[[ $status -eq 0 ]] || { echo "exit status $status"; fail=1; }
[[ "$(cat "$scratch/err")" == "$expected_err" ]] || { echo "standard error is not just the closing notice:"; fail=1; }
head -c 9 "$scratch/out" | grep -q '^GL Info: ' || { echo "standard output does not start with the GL info"; fail=1; }
grep -q 'Program: LinkedProgram' "$scratch/out" || { echo "no program block on standard output"; fail=1; }
if [[ $fail -ne 0 ]]; then
  echo "--- standard error"; cat "$scratch/err"
  exit 1
fi
echo "whole run under the sanitizers: status 0, no reports"
