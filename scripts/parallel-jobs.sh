#!/usr/bin/env bash
# Prints how many jobs of GIB_PER_JOB GiB each (default 2) fit this machine when SHARERS runs
# (default 1) go on at once: PER_CORE a core among them (default 1), and no more than the
# available memory holds; at least 1. A sanitized compile of the server's files takes about 1.5 GiB.
# Usage: scripts/parallel-jobs.sh [GIB_PER_JOB] [SHARERS] [PER_CORE]
set -euo pipefail
gib=${1:-2}
sharers=${2:-1}
per_core=${3:-1}
cores=$(nproc)
available_kib=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
awk -v cores="$cores" -v kib="$available_kib" -v gib="$gib" -v sharers="$sharers" -v per_core="$per_core" 'BEGIN {
  by_cores = int(cores * per_core / sharers)
  by_memory = int(kib / (gib * 1048576) / sharers)
  jobs = by_cores < by_memory ? by_cores : by_memory
  print jobs < 1 ? 1 : jobs
}'
