#!/usr/bin/env bash
# Raises the kernel's link protections to a stock Debian 12's values (procps'
# 99-protect-links.conf), so tests run where users run. Never lowers one.
# They are machine-wide and stay set; only root with a writable /proc/sys can
# set them, elsewhere the tests that need them say which one is missing.
set -uo pipefail

declare -A wanted=([protected_regular]=2 [protected_fifos]=1 [protected_symlinks]=1 [protected_hardlinks]=1)
for name in protected_regular protected_fifos protected_symlinks protected_hardlinks; do
  file=/proc/sys/fs/$name
  now=$(cat "$file" 2>/dev/null || echo unreadable)
  want=${wanted[$name]}
  if [[ "$now" =~ ^[0-9]+$ ]] && ((now >= want)); then
    continue
  fi
  if echo "$want" > "$file" 2>/dev/null; then
    echo "link protections: fs.$name raised from $now to $want"
  else
    echo "link protections: cannot set fs.$name (now $now, Debian sets $want); several-user tests will say so"
  fi
done
