"""Vector ASC, the text log of CANoe and CANalyzer.

The header (`date` in the tools' English or German forms, with or without am/pm; `base hex|dec`;
`timestamps absolute|relative`; `internal events logged`; comments), trigger blocks, then CAN
lines (`<time> <channel> <id>[x] Rx|Tx d <dlc> <bytes>` or `r [<dlc>]`), CAN FD lines
(`<time> CANFD <channel> Rx|Tx <id>[x] [<name>] <brs> <esi> <dlc> <length> <bytes> ...`; the
message flags after the data tell a classic frame or a remote request), and error frames. Status,
statistic, event and transmit-request lines are skipped and counted. Timestamps are Unix time
when the header gives the date (read as UTC), else from the start; relative timestamps are
added up. `channel` is the file's (1-based).
"""

from ._format import LogFormat

FORMAT = LogFormat("asc", (".asc",), "Vector ASC")
