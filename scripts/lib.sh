# Shared helpers of the project scripts; sourced, never run.
#
# The modules target CPython 3.14. When the machine has a python3.14 with
# everything the build needs, it is used as it is ("host" mode). Otherwise the
# toolchain lives in a Debian sid root kept outside the work tree, and every
# command runs there through chroot in a private mount namespace. The root
# brings its own system folders (/bin, /boot, /etc, /lib*, /sbin, /usr, /var,
# with /dev and /proc of the host); every other top-level folder of the
# host (/root, /home, /tmp, /work, /mnt, /srv, /opt, ...) is bound at the same
# path, so a path the user passes, and the working directory, mean the same
# inside as outside. Only files under the system folders are the root's own.

TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SHARED=$(dirname "$TOP")/shared
SID_ROOT=${TF_SID_ROOT:-/opt/tamsil-ferrow/sid}
BUILD_DIR=${TF_BUILD_DIR:-$TOP/build}
TMP_DIR=${TMPDIR:-/tmp}
# Parallel build and test jobs: the machine's core count unless TF_JOBS says otherwise.
JOBS=${TF_JOBS:-$(nproc 2>/dev/null || echo 2)}

# Packages the sid root needs. debootstrap makes the root with the first set:
# what the build and the tests need, then what serves fuzzing, leak checks,
# stub checks and the peer benchmarks. apt adds the second, whose
# dependencies need its resolver: the other platforms' builds (Windows through
# mingw-w64 and wine, clang with libc++), a locale with a decimal comma, and what
# the log readers and busdb's optional extras need (zlib and libdeflate, python-can
# as a test oracle, Arrow, pandas, Dask, matplotlib).
SID_BOOTSTRAP_PACKAGES="python3 python3-dev python3-venv python3-pip pybind11-dev python3-pybind11 \
python3-pytest python3-hypothesis python3-scikit-build-core g++ cmake ninja-build googletest libgtest-dev \
clang libclang-rt-dev valgrind python3-mypy python3-cantools python3-canmatrix python3-numpy"
SID_PACKAGES="$SID_BOOTSTRAP_PACKAGES g++-mingw-w64-x86-64-posix wine64 libc++-dev libc++abi-dev locales \
zlib1g-dev libdeflate-dev libz-mingw-w64-dev python3-can python3-pyarrow python3-pandas python3-dask \
python3-distributed python3-matplotlib python3-tqdm"
# The locale of the test of number conversions under a decimal comma.
COMMA_LOCALE=de_DE.UTF-8

# Where the built modules and the busdb package are found: the build folder
# first (tamsil, ferrow, and busdb's native parts), then the work tree (busdb).
python_path() { printf '%s:%s' "$BUILD_DIR/python" "$TOP"; }

say() { printf '%s\n' "$*"; }
die() { printf 'error: %s\n' "$*" >&2; exit 1; }

host_has_toolchain() {
    command -v python3.14 >/dev/null 2>&1 || return 1
    command -v cmake >/dev/null 2>&1 && command -v ninja >/dev/null 2>&1 && command -v g++ >/dev/null 2>&1 || return 1
    python3.14 - <<'EOF' >/dev/null 2>&1 || return 1
import sys, sysconfig, os, pybind11, pytest, hypothesis
assert int(pybind11.__version__.split(".")[0]) >= 3
assert os.path.exists(os.path.join(sysconfig.get_paths()["include"], "Python.h"))
EOF
    [ -e /usr/include/gtest/gtest.h ] || [ -e /usr/local/include/gtest/gtest.h ]
}

if host_has_toolchain; then
    MODE=host
    PYTHON=python3.14
else
    MODE=sid
    PYTHON=python3
fi

# Runs a command with the toolchain, in the caller's working directory.
in_env() {
    if [ "$MODE" = host ]; then
        "$@"
        return
    fi
    [ -x "$SID_ROOT/usr/bin/python3" ] || die "the CPython 3.14 root is missing; run scripts/setup"
    unshare -m -- /bin/bash -c '
        set -e
        root=$1 top=$2 shared=$3 tmp=$4 cwd=$5
        shift 5
        # Top-level folders first: the binds below land inside the root only.
        for d in /*; do
            [ -d "$d" ] && [ ! -L "$d" ] || continue
            case $d in
            /bin | /boot | /dev | /etc | /lib | /lib32 | /lib64 | /libx32 | /proc | /run | /sbin | /sys | /usr | /var) continue ;;
            esac
            mkdir -p "$root$d"
            mount --rbind "$d" "$root$d"
        done
        mount --rbind /proc "$root/proc"
        mount --rbind /dev "$root/dev"
        # The work tree, ../shared and the temporary folder also when they sit
        # under a system folder.
        for d in "$top" "$shared" "$tmp"; do
            [ -d "$d" ] || continue
            case $d in
            /bin/* | /boot/* | /etc/* | /lib*/* | /run/* | /sbin/* | /usr/* | /var/*) ;;
            *) continue ;;
            esac
            mkdir -p "$root$d"
            mount --bind "$d" "$root$d"
        done
        exec chroot "$root" /usr/bin/env -u PYTHONHOME -u PYENV_VERSION -u PYENV_ROOT \
            PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
            /bin/bash -c "cd \"\$0\" 2>/dev/null || cd /; exec \"\$@\"" "$cwd" "$@"
    ' in_env "$SID_ROOT" "$TOP" "$SHARED" "$TMP_DIR" "$PWD" "$@"
}

# cmake --build of the build folder DIR with these further arguments, holding
# the folder's lock: two builds of one folder at once (two scripts/python, a
# test and a benchmark) would write the same files, so the second waits.
locked_build() {
    local dir=$1
    shift
    in_env flock "$dir/.build.lock" cmake --build "$dir" -j "$JOBS" "$@"
}

# Configures and builds a variant of the project in DIR with these CMake
# arguments, warnings as errors; on failure shows the log's tail and returns 1.
build_variant() {
    local dir=$1
    shift
    mkdir -p "$dir"
    if in_env cmake -S "$TOP" -B "$dir" -G Ninja -DTF_WERROR=ON "$@" >"$dir/configure.log" 2>&1 &&
        locked_build "$dir" >"$dir/build.log" 2>&1; then
        return 0
    fi
    tail -n 60 "$dir/build.log" 2>/dev/null || tail -n 60 "$dir/configure.log"
    return 1
}

# ctest in the build folder DIR, with these VAR=VALUE settings, its output in
# LOG: ctest's summary line on success; on failure the log's tail (the
# failures' own output) and status 1.
run_ctest() {
    local dir=$1 log=$2
    shift 2
    if in_env env "$@" ctest --test-dir "$dir" --output-on-failure -j "$JOBS" >"$log" 2>&1; then
        grep -E "tests passed" "$log"
    else
        tail -n 80 "$log"
        return 1
    fi
}
