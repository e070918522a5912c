#!/bin/sh
# Installs the anchor's BLAS: OpenBLAS built with pthreads, beside Debian's
# reference BLAS. The benchmark loads it only into the anchor's process
# (LD_LIBRARY_PATH to its own folder). Installing it would make it the
# system's libblas.so.3/liblapack.so.3 (it has the higher priority), which
# changes every numpy program on the machine, tests included; the reference
# libraries are set back as the system's choice.
set -e
arch=/usr/lib/x86_64-linux-gnu
if ! dpkg -s libopenblas0-pthread >/dev/null 2>&1; then
  apt-get update
  apt-get install -y --no-install-recommends libopenblas0-pthread
  update-alternatives --set libblas.so.3-x86_64-linux-gnu $arch/blas/libblas.so.3
  update-alternatives --set liblapack.so.3-x86_64-linux-gnu $arch/lapack/liblapack.so.3
fi
ls $arch/openblas-pthread/libblas.so.3 $arch/openblas-pthread/liblapack.so.3
