"""The benchmarks' view of a process's memory, from Linux's /proc/self/status."""

from __future__ import annotations


def status_kib(field: str) -> int | None:
    """A KiB field of /proc/self/status (VmRSS, VmHWM), or None where there is none."""
    try:
        with open("/proc/self/status") as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None
