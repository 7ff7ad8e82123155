#!/usr/bin/env bash
# A job array on a cluster scheduler (Slurm's sbatch): task k of the array
# runs spectrum.tnd over the k-th wave file of IN (sorted by name) and
# writes OUT/NAME.txt. Submit from the repository's root (the scheduler runs
# a copy of this file, so the script is found from the submit folder), one
# task per file, at most 32 at a time; a task whose file fails ends with
# status 1 and names the file, and the other tasks go on:
#
#   n=$(ls IN/*.wav | wc -l)
#   sbatch --array=0-$((n - 1))%32 examples/batch/jobarray.sh IN OUT
#
#SBATCH --job-name=tondra-spectra
#SBATCH --cpus-per-task=1
#SBATCH --mem=512M
#SBATCH --time=00:05:00
set -euo pipefail
in=$1 out=$2
here=${SLURM_SUBMIT_DIR:-.}/examples/batch
mapfile -t waves < <(find "$in" -maxdepth 1 -name '*.wav' | sort)
wave=${waves[$SLURM_ARRAY_TASK_ID]}
mkdir -p "$out"
"${TONDRA_RUN:-tondra-run}" --import "x=$wave" --export "y=$out/$(basename "$wave" .wav).txt" \
  "$here/spectrum.tnd" > /dev/null || { echo "failed: $wave" >&2; exit 1; }
