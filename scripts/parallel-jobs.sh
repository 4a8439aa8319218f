#!/usr/bin/env bash
# Prints how many jobs one of SHARERS runs going on at once (default 1) may start: PER_CORE a
# core (default 1; the runs yield to one another for the cores), and all of them together no
# more than the available memory holds at GIB_PER_JOB GiB a job (default 2); at least 1. A
# sanitized compile of a server file takes about 1.5 GiB.
# Usage: scripts/parallel-jobs.sh [GIB_PER_JOB] [SHARERS] [PER_CORE]
set -euo pipefail
gib=${1:-2}
sharers=${2:-1}
per_core=${3:-1}
cores=$(nproc)
available_kib=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
awk -v cores="$cores" -v kib="$available_kib" -v gib="$gib" -v sharers="$sharers" -v per_core="$per_core" 'BEGIN {
  by_cores = int(cores * per_core)
  by_memory = int(kib / (gib * 1048576) / sharers)
  jobs = by_cores < by_memory ? by_cores : by_memory
  print jobs < 1 ? 1 : jobs
}'
