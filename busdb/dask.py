"""Logs past one machine: `read_logs` gives one message's frames of many logs as a Dask DataFrame.

Each log file is one partition, decoded on a worker chunk by chunk (the worker holds one chunk of
frames and the message's decoded rows of its file). The columns and their dtypes come from the
database alone, so building the DataFrame reads no file. The Database reaches the workers by
pickle (as its text, read again there). dask (with its DataFrame part) and pandas are imported
at first use; `distributed` serves to run the graph on a cluster.
"""

from __future__ import annotations

import os
import warnings
from collections.abc import Iterable
from typing import TYPE_CHECKING, Any

from ._optional import require
from .tables import decode_log, empty_table, table_to_pandas

if TYPE_CHECKING:
    from .dbc import Database, Message

__all__ = ["read_logs"]

LogPath = str | bytes | os.PathLike[str] | os.PathLike[bytes]


def read_logs(
    paths: Iterable[LogPath],
    db: Database,
    message: str | int | Message,
    *,
    decode_choices: bool = False,
    scaling: bool = True,
) -> Any:
    """The message's frames of every log, in the order of `paths`, as a dask.dataframe.DataFrame
    with a partition per file and the columns and dtypes of `DecodedLog.to_pandas()`.

    `message` is a name, a frame id or a Message of `db`. Nothing is read until the DataFrame is
    computed; a file without frames of the message gives an empty partition."""
    dataframe = _dask_dataframe()
    files = [os.fsdecode(path) for path in paths]
    if not files:
        raise ValueError("read_logs needs at least one log")
    name = message.name if not isinstance(message, (str, int)) else db.message(message).name
    # Choice columns' categories (or their text, for wide signals) come from the database too, so
    # every partition has the same and Parquet gets one type for them.
    meta = table_to_pandas(empty_table(db.message(name), decode_choices=decode_choices, scaling=scaling))
    return dataframe.from_map(
        _partition,
        files,
        db=db,
        message=name,
        decode_choices=decode_choices,
        scaling=scaling,
        meta=meta,
        label="busdb-read-logs",
        enforce_metadata=False,
    )


def _dask_dataframe() -> Any:
    require("dask", "dask")
    require("pandas", "dask")
    with warnings.catch_warnings():
        # Without dask-expr, dask.dataframe warns about its query planner at import; the legacy
        # DataFrame it then gives serves read_logs as well.
        warnings.simplefilter("ignore", FutureWarning)
        return require("dask.dataframe", "dask")


def _partition(path: str, *, db: Database, message: str, decode_choices: bool, scaling: bool) -> Any:
    """One file's frames of the message, as a pandas DataFrame (runs on a worker)."""
    # A thread reading ahead would take a core Dask counts as free for another partition.
    decoded = decode_log(
        db, path, decode_choices=decode_choices, scaling=scaling, messages=(message,), read_ahead=False
    )
    if message in decoded:
        return table_to_pandas(decoded[message])
    return table_to_pandas(empty_table(db.message(message), decode_choices=decode_choices, scaling=scaling))
