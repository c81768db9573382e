"""candump (Linux can-utils): the log form `candump -l` writes and the console form it prints.

Log form: `(<seconds>) <interface> <id>#<data>` (3 hex digits: standard; 8: extended),
`<id>##<flags><data>` for CAN FD (flags: 1 bit rate switch, 2 error state indicator),
`<id>#R` or `<id>#R<length>` for a remote request, an id with CAN_ERR_FLAG (0x20000000) for an
error frame (`frame_id` keeps the error class), `_<dlc>` after 8 bytes, and an optional ` R` or
` T` for the direction. Console form: `<interface>  <id>   [<length>]  <bytes>` (two digits in
brackets: CAN FD; `remote request`), optionally after a time in parentheses (seconds, or a date
as `-t A` prints it, read as UTC) and with `-x`'s `RX`/`TX` and flags. `channel` numbers the
interfaces in the order they come, named by `Frames.channel_names`; a line without a time has
the timestamp NaN.
"""

from ._format import LogFormat

FORMAT = LogFormat("candump", (".log", ".candump"), "candump (can-utils)")
