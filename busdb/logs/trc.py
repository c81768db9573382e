"""PEAK TRC, as PCAN-View and PEAK's converter write it: versions 1.0, 1.1, 1.2, 1.3, 2.0 and 2.1.

Comment lines start with `;`; `$FILEVERSION` names the version (without it, 1.0, or 1.1 where the
events have a type column), `$STARTTIME` the start of measurement in days since 1899-12-30 (read
as UTC), `$COLUMNS` the columns of a 2.x file. Events: data frames (Rx/Tx in 1.x; DT, FD, FB,
FE, BI in 2.x), remote requests (RTR, RR) and error frames (Error, ER); status, error-counter,
warning and event lines are skipped and counted. Times are milliseconds from the start; a 2.1
length is the DLC. `channel` is the bus number (1 where the version has no bus column).
"""

from ._format import LogFormat

FORMAT = LogFormat("trc", (".trc",), "PEAK TRC")
