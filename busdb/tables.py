"""Whole logs into tables: `decode_log` gives a `DecodedLog`, one pyarrow Table per message.

A log (a path the log readers read, a `Frames`, or an iterable of `Frames` chunks) is decoded
chunk by chunk: the codec's native grouping and column decoder (`codec.decode_frames`) finds
each message's frames and decodes their raw values, and each chunk becomes one record batch per
message. So a table's chunks are the log's chunks, a Parquet file's row groups gather a
message's chunks up to a bound, and `busdb convert` needs memory for a few chunks whatever the
size of the log.

Columns: `timestamp` (float64 seconds), `channel` (int32), then a column per signal in the
message's order. A signal of integers with integral scale and offset is int64 (uint64 when its
values can pass int64's range, for an unsigned 64-bit signal), any other float64; its value is
raw * scale + offset as cantools computes it. With `decode_choices` a signal with value names is
a dictionary-encoded string column, a value without a name given as its number in text. For an
integer signal of at most 256 raw values (8 bits or fewer: nearly every signal with names) the
dictionary is fixed by the database: the names, then the texts of the other values in raw order,
the same in every chunk and every log, so pandas gives each log and each Dask partition the same
categories. A wider signal's dictionary holds the names and the texts a chunk meets, and pandas
gets its column as text, since categories met differently would not agree. A value
is null (Arrow's validity, not NaN) where the frame does not carry it: a multiplexed signal its
switch does not select, or a signal that reaches beyond a frame shorter than its message
(cantools' `allow_truncated`). Remote and error frames carry no values and are not decoded.

pyarrow, and pandas for `to_pandas`, are imported at first use.
"""

from __future__ import annotations

import os
import tempfile
import weakref
from collections.abc import Collection, Generator, Iterable, Iterator, Mapping
from dataclasses import dataclass, replace
from pathlib import Path
from typing import TYPE_CHECKING, Any, Final, Literal, cast

from . import codec
from ._file_names import file_names
from ._optional import require
from .errors import DecodeError
from .logs import Frames

if TYPE_CHECKING:
    import numpy as np
    import numpy.typing as npt
    from matplotlib.axes import Axes
    from matplotlib.figure import Figure

    from . import _codec

    from .dbc import Database, Message, Signal
    from .diagnostics import Diagnostic

__all__ = ["DecodedLog", "LogSource", "decode_log", "empty_table", "schema"]

LogSource = str | bytes | os.PathLike[str] | os.PathLike[bytes] | Frames | Iterable[Frames]
"""What decode_log reads: a log file's path, a `Frames`, or `Frames` chunks in log order."""

FRAME_COLUMNS: Final = ("timestamp", "channel")
PARQUET_SUFFIX: Final = ".parquet"
# A lookup table turns the raw values of a choice signal into dictionary indices in one pass
# when they span at most this many values; wider spans are sorted instead.
_TABLE_SPAN: Final = 1 << 16
# Frames of a chunk of a log file, a table's chunk. Smaller chunks let
# reading and decoding overlap sooner; each chunk costs about 25 µs per message it has.
CHUNK_FRAMES: Final = 1 << 17
# A Parquet row group: a message's batches gathered until they have this many rows, or until
# the batches waiting for all messages hold PENDING_BYTES (which also bounds how many chunks'
# memory they keep).
ROW_GROUP_ROWS: Final = 1 << 20
PENDING_BYTES: Final = 1 << 27
# A choice signal of at most this many raw values has a fixed dictionary of all their texts.
# More would give every chunk, Parquet row group and pandas column a long list of texts that are
# mostly never met (256 is 8 bits, the width of nearly every signal with value names).
_FIXED_VALUES: Final = 256
# How a choice column's field tells its dictionary (its metadata key and values).
DICTIONARY_KEY: Final = b"busdb.dictionary"
FIXED: Final = b"fixed"
PER_CHUNK: Final = b"per-chunk"

Kind = Literal["int64", "uint64", "float64"]


def _pyarrow() -> Any:
    return require("pyarrow", "tables")


@dataclass(frozen=True)
class _Choices:
    """A signal's value names; for a signal of few raw values also its fixed dictionary."""

    names: dict[int, str]
    low: int  # the smallest raw value: codes[raw - low] is the raw value's place in the dictionary
    codes: npt.NDArray[np.int32] | None
    dictionary: Any  # a pyarrow string array of every value's text, or None


@dataclass(frozen=True)
class _Column:
    """How one signal's raw column becomes its table column."""

    name: str  # the column's name: the signal's, unless a frame column has it
    signal: str
    kind: Kind
    scale: int | float
    offset: int | float
    choices: _Choices | None  # with decode_choices only
    engine_signal: int | None  # its signal in the codec's layout; None for one it never selects


def _integral(x: float) -> bool:
    return float(x).is_integer() and abs(x) < 9.0e18


def _raw_range(signal: Signal) -> tuple[int, int]:
    """The smallest and largest raw value of an integer signal."""
    if signal.is_signed:
        return -(1 << (signal.length - 1)), (1 << (signal.length - 1)) - 1
    return 0, (1 << signal.length) - 1


def _kind(signal: Signal, scale: int | float, offset: int | float) -> Kind:
    """int64 where every value fits it, uint64 where every value is a 64-bit unsigned number."""
    if signal.is_float or not (_integral(scale) and _integral(offset)):
        return "float64"
    low, high = _raw_range(signal)
    ends = (low * int(scale) + int(offset), high * int(scale) + int(offset))
    if -(1 << 63) <= min(ends) and max(ends) < 1 << 63:
        return "int64"
    if min(ends) >= 0 and max(ends) < 1 << 64:
        return "uint64"
    return "float64"


def first_bit(signal: Signal) -> int:
    """The signal's first bit in the frame's order (bytes in turn, each from its bit 7), as
    cantools counts it to sort signals (and the codec to cut those of a truncated frame)."""
    if signal.byte_order == "little_endian":
        return signal.start
    # The start is the most significant bit; count on in the frame's bit order.
    return 8 * (signal.start // 8) + 7 - signal.start % 8


def _columns(message: Message, decode_choices: bool, scaling: bool) -> list[_Column]:
    # Where two signals share a name, the codec (like cantools) gives the last one's values, at
    # the place of the first.
    signals = {signal.name: signal for signal in message.signals}
    laid_out = [s for s in message.signals if s.multiplexer_ids is None or s.multiplexer_signal is not None]
    engine_signals = {signal.name: index for index, signal in enumerate(laid_out)}
    taken = set(FRAME_COLUMNS)
    columns = []
    for name, signal in signals.items():
        column = name
        while column in taken:  # a signal named like a frame column
            column += "_"
        taken.add(column)
        scale, offset = (signal.scale, signal.offset) if scaling else (1, 0)
        kind = _kind(signal, scale, offset)
        if kind != "float64":
            scale, offset = int(scale), int(offset)
        made = _Column(
            name=column,
            signal=name,
            kind=kind,
            scale=scale,
            offset=offset,
            choices=None,
            engine_signal=engine_signals.get(name),
        )
        if decode_choices and signal.choices:
            made = replace(made, choices=_choices(made, signal))
        columns.append(made)
    return columns


def _choices(column: _Column, signal: Signal) -> _Choices:
    """The signal's names, and its fixed dictionary where it has at most _FIXED_VALUES values:
    each text once, the names first (in the file's order), then the other values' in raw order."""
    import numpy as np

    names = dict(signal.choices or {})
    if signal.is_float or signal.length <= 0 or 1 << signal.length > _FIXED_VALUES:
        return _Choices(names, 0, None, None)
    low, high = _raw_range(signal)
    raws = np.arange(low, high + 1, dtype=np.int64)
    index: dict[str, int] = {}
    for name in names.values():
        index.setdefault(name, len(index))
    codes = np.empty(len(raws), np.int32)
    for i, (raw, value) in enumerate(zip(raws.tolist(), _values(column, raws).tolist())):
        codes[i] = index.setdefault(names.get(raw, str(value)), len(index))
    return _Choices(names, low, codes, _strings(list(index)))


def _arrow_type(column: _Column) -> Any:
    pa = _pyarrow()
    if column.choices is not None:
        return pa.dictionary(pa.int32(), pa.string())
    return {"int64": pa.int64(), "uint64": pa.uint64(), "float64": pa.float64()}[column.kind]


def _field_metadata(column: _Column, unit: str) -> dict[bytes, bytes] | None:
    metadata = {b"unit": unit.encode()} if unit else {}
    if column.choices is not None:
        metadata[DICTIONARY_KEY] = PER_CHUNK if column.choices.dictionary is None else FIXED
    return metadata or None


def _schema(message: Message, columns: list[_Column]) -> Any:
    pa = _pyarrow()
    units = {signal.name: signal.unit for signal in message.signals}
    fields = [pa.field("timestamp", pa.float64(), nullable=False), pa.field("channel", pa.int32(), nullable=False)]
    for column in columns:
        metadata = _field_metadata(column, units[column.signal])
        fields.append(pa.field(column.name, _arrow_type(column), metadata=metadata))
    return pa.schema(fields, metadata={"busdb.message": message.name})


def schema(message: Message, *, decode_choices: bool = False, scaling: bool = True) -> Any:
    """The pyarrow schema of the message's table in a DecodedLog, known without any log.
    Raises DecodeError for a message the codec cannot decode."""
    return _plan(message, decode_choices, scaling).schema


def empty_table(message: Message, *, decode_choices: bool = False, scaling: bool = True) -> Any:
    """The message's table without rows: its schema, and fixed dictionaries (so pandas gets the
    categories a log's table would have)."""
    return _plan(message, decode_choices, scaling).empty_table()


# ---------------------------------------------------------------------------
# Raw columns to table columns


def _values(column: _Column, raw: npt.NDArray[Any]) -> npt.NDArray[Any]:
    """raw * scale + offset in the column's type, as the codec computes a table's columns (here
    for the texts of values without a name)."""
    import numpy as np

    if column.kind == "float64":
        with np.errstate(invalid="ignore"):  # a float32 signalling NaN becomes a quiet one
            values: npt.NDArray[Any] = raw.astype(np.float64)
        if column.scale == 1 and column.offset == 0:
            return values
        # cantools' raw * scale + offset: a product, then a sum, both rounded.
        return values * float(column.scale) + float(column.offset)
    dtype = np.dtype(column.kind)
    # Raw integers are uint64 or int64 of the same bits; the values fit the column's type, so its
    # wrapping arithmetic gives them exactly, whatever the intermediate product.
    values = raw.view(dtype)
    if column.scale == 1 and column.offset == 0:
        return values
    modulus = 1 << 64
    scale = dtype.type(int(column.scale) % modulus if dtype == np.uint64 else int(column.scale))
    offset = dtype.type(int(column.offset) % modulus if dtype == np.uint64 else int(column.offset))
    scaled: npt.NDArray[Any] = values * scale + offset
    return scaled


def _arrow(kind: Any, values: npt.NDArray[Any], validity: npt.NDArray[np.uint8] | None = None) -> Any:
    """An Arrow array of the numpy column's memory and validity bitmap (no copies)."""
    pa = _pyarrow()
    buffers = [None if validity is None else pa.py_buffer(validity), pa.py_buffer(values)]
    return pa.Array.from_buffers(kind, len(values), buffers)


def _strings(texts: list[str]) -> Any:
    """An Arrow string array of the texts, made from its buffers: `pa.array` would import pandas
    (a third of a second) to ask whether the texts are a pandas object."""
    import numpy as np

    pa = _pyarrow()
    encoded = [text.encode() for text in texts]
    offsets = np.zeros(len(encoded) + 1, np.int32)
    np.cumsum([len(b) for b in encoded], out=offsets[1:])
    return pa.Array.from_buffers(pa.string(), len(encoded), [None, pa.py_buffer(offsets), pa.py_buffer(b"".join(encoded))])


def _choice_array(column: _Column, values: npt.NDArray[Any], validity: npt.NDArray[np.uint8] | None) -> Any:
    """A dictionary array of raw values: the choice's name, or the value as text where the raw
    value has none. The dictionary starts with the signal's names, so chunks mostly share it (a
    column of a fixed dictionary has its codes from the codec)."""
    import numpy as np

    pa = _pyarrow()
    choices = column.choices
    assert choices is not None
    index: dict[str, int] = {}
    for name in choices.names.values():
        index.setdefault(name, len(index))
    texts = list(index)
    uniques, positions = _distinct(values)
    scaled = _values(column, uniques).tolist()
    codes = np.empty(len(uniques), np.int32)
    for i, (key, value) in enumerate(zip(uniques.tolist(), scaled)):
        named = choices.names.get(key)
        text = named if named is not None else str(value)
        code = index.get(text)
        if code is None:
            code = index[text] = len(texts)
            texts.append(text)
        codes[i] = code
    indices = _arrow(pa.int32(), codes[positions], validity)
    return pa.DictionaryArray.from_arrays(indices, _strings(texts))


def _distinct(raw: npt.NDArray[Any]) -> tuple[npt.NDArray[Any], npt.NDArray[np.intp]]:
    """The distinct raw values (sorted) and each row's position among them."""
    import numpy as np

    if raw.dtype.kind in "iu" and len(raw):
        low, high = raw.min(), raw.max()
        span = int(high) - int(low) + 1
        if span <= _TABLE_SPAN:
            shifted = (raw - low).astype(np.intp)
            seen = np.zeros(span, np.bool_)
            seen[shifted] = True
            present = np.flatnonzero(seen)
            table = np.zeros(span, np.intp)
            table[present] = np.arange(len(present))
            return present.astype(raw.dtype) + low, table[shifted]
    uniques, positions = np.unique(raw, return_inverse=True)
    return uniques, positions.reshape(-1)


# ---------------------------------------------------------------------------
# Decoding, chunk by chunk


def _nulls(column: _Column, count: int) -> Any:
    """A column of nulls (with the fixed dictionary where the column has one)."""
    pa = _pyarrow()
    if column.choices is not None and column.choices.dictionary is not None:
        return pa.DictionaryArray.from_arrays(pa.nulls(count, pa.int32()), column.choices.dictionary)
    return pa.nulls(count, _arrow_type(column))


@dataclass
class _Plan:
    """One message: its table's schema and how each signal's column is made."""

    message: Message
    columns: list[_Column]
    schema: Any
    native: list[_codec.TableColumn]  # of the columns whose signal the codec decodes, in order

    def empty_table(self) -> Any:
        pa = _pyarrow()
        arrays = [pa.nulls(0, pa.float64()), pa.nulls(0, pa.int32())] + [_nulls(c, 0) for c in self.columns]
        return pa.Table.from_batches([pa.RecordBatch.from_arrays(arrays, schema=self.schema)])


@dataclass(frozen=True)
class _Plans:
    """The plans of a database's messages, and the messages the codec cannot decode."""

    plans: dict[str, _Plan]  # by name, in the database's order
    undecodable: dict[str, str]  # name -> why


# A database is read-only, so its plans serve every log it decodes (making them costs about as
# much as decoding 100,000 frames).
_PLANS: weakref.WeakKeyDictionary[Database, dict[tuple[bool, bool], _Plans]] = weakref.WeakKeyDictionary()


def _database_plans(db: Database, decode_choices: bool, scaling: bool) -> _Plans:
    by_options = _PLANS.setdefault(db, {})
    found = by_options.get((decode_choices, scaling))
    if found is None:
        plans: dict[str, _Plan] = {}
        undecodable: dict[str, str] = {}
        for message in db.messages:
            if message.name in plans or message.name in undecodable:
                continue  # `check()` reports the duplicate name; the first message keeps it
            try:
                plans[message.name] = _plan(message, decode_choices, scaling)
            except DecodeError as error:
                undecodable[message.name] = str(error)
        found = by_options[(decode_choices, scaling)] = _Plans(plans, undecodable)
    return found


def _plan(message: Message, decode_choices: bool, scaling: bool) -> _Plan:
    """Raises DecodeError for a message the codec cannot lay out (its signals' widths are then
    not known to fit a column)."""
    codec.engine(message)
    columns = _columns(message, decode_choices, scaling)
    native = [_native(column) for column in columns if column.engine_signal is not None]
    return _Plan(message, columns, _schema(message, columns), native)


def _native(column: _Column) -> _codec.TableColumn:
    """How the codec makes the column: codes of a fixed dictionary, raw values for one that
    grows, else the value in the column's type."""
    from . import _codec

    assert column.engine_signal is not None
    signal = column.engine_signal
    if column.choices is not None and column.choices.codes is not None:
        return _codec.TableColumn(signal=signal, kind="code", codes=column.choices.codes, low=column.choices.low)
    if column.choices is not None:
        return _codec.TableColumn(signal=signal, kind="raw")
    if column.kind == "float64":
        return _codec.TableColumn(signal=signal, kind="real", scale=float(column.scale), offset=float(column.offset))
    # Integers wrap at 64 bits: the column's values fit its type, so they come out exact.
    word = 1 << 64
    return _codec.TableColumn(
        signal=signal, kind="integer", integer_scale=int(column.scale) % word, integer_offset=int(column.offset) % word
    )


class LogDecoder:
    """Decodes chunks of frames into record batches, one per message that has frames, and keeps
    what the whole log says (unknown frames, diagnostics, channel names)."""

    def __init__(
        self, db: Database, decode_choices: bool, scaling: bool, wanted: Collection[str] | None = None
    ) -> None:
        self.db = db
        self._wanted = wanted
        self.unknown_frames = 0
        self.frames = 0
        self.decoded = 0  # frames decoded into a message's table
        self.diagnostics: list[Diagnostic] = []
        self.channel_names: tuple[str, ...] = ()
        planned = _database_plans(db, decode_choices, scaling)
        self.undecodable = dict(planned.undecodable)
        self._plans = planned.plans
        self._messages = [plan.message for plan in self._plans.values()]

    def names(self) -> list[str]:
        """The names of the messages it decodes, in the database's order."""
        return list(self._plans)

    def schema(self, name: str) -> Any:
        return self._plans[name].schema

    def decode(self, frames: Frames) -> dict[str, tuple[npt.NDArray[np.int64], Any]]:
        """Message name -> (the chunk's rows of its frames, their record batch)."""
        self.frames += len(frames)
        self.diagnostics += frames.diagnostics
        if len(frames.channel_names) > len(self.channel_names):
            self.channel_names = frames.channel_names
        carrying = ~(frames.is_remote_frame | frames.is_error_frame)
        if not carrying.all():
            kept = carrying.nonzero()[0]
            found = self._decode_rows(cast(Frames, frames[kept]))  # numpy arrays look like an index to mypy
            return {name: (kept[rows], batch) for name, (rows, batch) in found.items()}
        return self._decode_rows(frames)

    def _decode_rows(self, frames: Frames) -> dict[str, tuple[npt.NDArray[np.int64], Any]]:
        import numpy as np

        # Every message takes its own frames; only the wanted ones are decoded.
        unknown, groups = codec.group_frames(self._messages, frames.frame_id, is_extended_frame=frames.is_extended_frame)
        self.unknown_frames += unknown
        wanted = [group for group in groups if self._wanted is None or group.message.name in self._wanted]
        gather: list[npt.NDArray[Any]] = [frames.timestamp, frames.channel]
        sizes = [codec.engine(m).table_bytes(len(rows), self._plans[m.name].native, gather) for m, rows in wanted]
        # All columns of the chunk in one block: a large allocation is backed by huge pages, so
        # writing fresh columns costs few page faults. A chunk's tables keep it alive together.
        block = np.empty(sum(sizes), np.uint8)
        payloads = codec.payload_rows(frames.data)
        # Only a message longer than the chunk's shortest frame can have frames that cut it short.
        shortest = int(frames.length.min()) if len(frames) else 0
        found = {}
        start = 0
        for (message, rows), size in zip(wanted, sizes):
            plan = self._plans[message.name]
            lengths = frames.length if message.length > shortest else None
            part = block[start : start + size]
            start += size
            native = codec.engine(message).decode_table(payloads, rows, lengths, plan.native, gather, part)
            found[message.name] = (rows, _batch(plan, len(rows), native))
            self.decoded += len(rows)
        return found


def _batch(plan: _Plan, count: int, native: _codec.TableColumns) -> Any:
    """The record batch of the message's rows over the codec's memory (timestamp and channel
    gathered by it). A chunk has a batch of every message: this is a loop of a few calls per
    column, with the types taken from the schema."""
    pa = _pyarrow()
    buffer, from_buffers = pa.py_buffer, pa.Array.from_buffers
    types = plan.schema.types
    timestamps, channels = native.gathered
    arrays = [from_buffers(types[0], count, [None, buffer(timestamps)]), from_buffers(types[1], count, [None, buffer(channels)])]
    decoded = zip(native.values, native.validity)
    for column, kind in zip(plan.columns, types[2:]):
        if column.engine_signal is None:
            arrays.append(_nulls(column, count))
            continue
        values, validity = next(decoded)
        buffers = [None if validity is None else buffer(validity), buffer(values)]
        if column.choices is None:
            arrays.append(from_buffers(kind, count, buffers))
        elif column.choices.dictionary is not None:
            arrays.append(pa.DictionaryArray.from_buffers(kind, count, buffers, column.choices.dictionary))
        else:
            arrays.append(_choice_array(column, values, validity))
    return pa.RecordBatch.from_arrays(arrays, schema=plan.schema)


def log_chunks(source: LogSource, *, read_ahead: bool = True) -> Generator[Frames]:
    """The source's chunks of frames: a log file's in chunks of CHUNK_FRAMES, each next one
    read by a thread of its own while the caller works on the current one (the readers let
    other threads run while they parse), unless `read_ahead` is False."""
    if isinstance(source, Frames):
        yield source
    elif isinstance(source, (str, bytes, os.PathLike)):
        from .logs import iter_log

        with iter_log(source, chunk_frames=CHUNK_FRAMES) as chunks:
            yield from _read_ahead(chunks) if read_ahead else chunks
    else:
        for chunk in source:
            if not isinstance(chunk, Frames):
                raise TypeError(f"a log is a path, a Frames or Frames chunks, not chunks of {type(chunk).__name__}")
            yield chunk


def _read_ahead(chunks: Iterator[Frames]) -> Iterator[Frames]:
    """The chunks, the next one read while the caller has the current one. Leaving early waits
    for the read under way; a reader's exception comes out where its chunk would have."""
    from concurrent.futures import ThreadPoolExecutor

    with ThreadPoolExecutor(1, thread_name_prefix="busdb-read-ahead") as reader:
        pending = reader.submit(next, chunks, None)
        while (chunk := pending.result()) is not None:
            pending = reader.submit(next, chunks, None)
            yield chunk


def decode_log(
    db: Database,
    source: LogSource,
    *,
    decode_choices: bool = False,
    scaling: bool = True,
    messages: Collection[str] | None = None,
    read_ahead: bool = True,
) -> DecodedLog:
    """The log's frames of each message as a pyarrow Table (see the module's notes); only
    those of the named `messages` when given (every message still takes its own frames). A log
    file's next chunk is read while the current one is decoded, unless `read_ahead` is False
    (as in busdb.dask, whose workers run a partition per thread they were given)."""
    decoder = LogDecoder(db, decode_choices, scaling, messages)
    batches: dict[str, list[Any]] = {}
    for chunk in log_chunks(source, read_ahead=read_ahead):
        for name, (_, batch) in decoder.decode(chunk).items():
            batches.setdefault(name, []).append(batch)
    pa = _pyarrow()
    tables = {
        name: pa.Table.from_batches(batches[name], schema=decoder.schema(name))
        for name in decoder.names()
        if name in batches
    }
    return DecodedLog(tables, decoder)


# ---------------------------------------------------------------------------
# Results


class DecodedLog(Mapping[str, Any]):
    """A decoded log: message name -> `pyarrow.Table` of its frames in log order, for every
    message that has frames in the log (in the database's order).

    `unknown_frames` counts the frames whose id no message has (and those of messages that
    cannot be decoded, named with the reason in `undecodable`); `frames` counts all frames read;
    `diagnostics` are the log reader's reports; `channel_names` names the `channel` numbers where
    the log names its channels (candump's interfaces). `to_pandas()` gives DataFrames,
    `write_parquet(directory)` a Parquet file per message.
    """

    def __init__(self, tables: dict[str, Any], decoder: LogDecoder) -> None:
        self._tables = tables
        self.database = decoder.db
        self.unknown_frames = decoder.unknown_frames
        self.frames = decoder.frames
        self.diagnostics = decoder.diagnostics
        self.channel_names = decoder.channel_names
        self.undecodable = decoder.undecodable

    def __getitem__(self, name: str) -> Any:
        return self._tables[name]

    def __iter__(self) -> Iterator[str]:
        return iter(self._tables)

    def __len__(self) -> int:
        return len(self._tables)

    def __repr__(self) -> str:
        rows = sum(table.num_rows for table in self._tables.values())
        return f"<DecodedLog: {len(self)} messages, {rows} decoded frames, {self.unknown_frames} unknown>"

    def to_pandas(self) -> dict[str, Any]:
        """Message name -> pandas DataFrame: int64 columns as pandas' nullable Int64 (UInt64),
        float64 as float64 with NaN for null, choice columns as categoricals whose categories
        are all the signal's texts (the same for every log), or as text (pandas' string dtype)
        for a signal of more than 256 values."""
        return {name: table_to_pandas(table) for name, table in self._tables.items()}

    def plot(
        self,
        patterns: str | Iterable[str],
        *,
        ax: Axes | None = None,
        start: float | None = None,
        stop: float | None = None,
        subplots: bool = False,
    ) -> Figure:
        """A matplotlib Figure of the signals the patterns match (`Signal` or `Message.Signal`,
        with shell wildcards) over time; see `busdb.plot`."""
        from .plot import plot_log

        return plot_log(self, patterns, ax=ax, start=start, stop=stop, subplots=subplots)

    def write_parquet(self, directory: str | os.PathLike[str]) -> dict[str, Path]:
        """Writes `<directory>/<message name>.parquet` for each message (row groups of up to
        ROW_GROUP_ROWS rows) and returns message name -> file. Names that are not plain file names are
        escaped (see `busdb._file_names`); the directory is made if missing."""
        with ParquetFiles(directory, message_file_names(self.database)) as files:
            for name, table in self._tables.items():
                for batch in table.to_batches():
                    files.write(name, batch)
                files.finish(name)
        return files.written


def table_to_pandas(table: Any) -> Any:
    """A decoded table as a pandas DataFrame, with the dtypes `DecodedLog.to_pandas` documents."""
    pd = require("pandas", "tables")
    pa = _pyarrow()
    for position, field in enumerate(table.schema):
        if (field.metadata or {}).get(DICTIONARY_KEY) == PER_CHUNK:
            # Categories met differently by each log would not agree: text does.
            table = table.set_column(position, field.with_type(pa.string()), table.column(position).cast(pa.string()))
    mapping = {pa.int64(): pd.Int64Dtype(), pa.uint64(): pd.UInt64Dtype(), pa.string(): pd.StringDtype("pyarrow")}
    return table.to_pandas(types_mapper=mapping.get)


def message_file_names(db: Database) -> dict[str, str]:
    """Message name -> its Parquet file's name, chosen over all messages of the database, so a
    message's file is named the same whichever log it comes from."""
    return file_names((message.name for message in db.messages), PARQUET_SUFFIX)


class ParquetFiles:
    """Parquet files in a directory, one per message, written batch by batch.

    A message's batches are gathered into one row group until they reach ROW_GROUP_ROWS rows, or
    until the batches waiting for all messages hold PENDING_BYTES: a row group per chunk would
    make rare messages' files thousands of tiny row groups, slow to read, and a writer keeps the
    description of every row group in memory until the file is closed.

    A file is written under a temporary name of its own and takes its name when finished, so a
    file of that name is a whole one and nothing that stood at the name is followed. Leaving the
    `with` block by an exception removes the unfinished files.
    """

    def __init__(self, directory: str | os.PathLike[str], names: Mapping[str, str]) -> None:
        self.directory = Path(directory)
        self.directory.mkdir(parents=True, exist_ok=True)
        self.written: dict[str, Path] = {}
        self._names = names
        self._open: dict[str, tuple[Any, Path]] = {}
        self._pending: dict[str, list[Any]] = {}
        self._pending_size: dict[str, tuple[int, int]] = {}  # rows, bytes
        self._pending_bytes = 0

    def __enter__(self) -> ParquetFiles:
        return self

    def __exit__(self, kind: object, error: object, traceback: object) -> None:
        if error is None:
            for name in list(self._open) + list(self._pending):
                self.finish(name)
        else:
            self.discard()

    def write(self, name: str, batch: Any) -> None:
        self._pending.setdefault(name, []).append(batch)
        size = batch.nbytes
        rows, held = self._pending_size.get(name, (0, 0))
        rows += batch.num_rows
        self._pending_size[name] = rows, held + size
        self._pending_bytes += size
        if rows >= ROW_GROUP_ROWS:
            self._write_pending(name)
        elif self._pending_bytes >= PENDING_BYTES:
            for waiting in list(self._pending):
                self._write_pending(waiting)

    def _write_pending(self, name: str) -> None:
        batches = self._pending.pop(name, None)
        if not batches:
            return
        rows, held = self._pending_size.pop(name)
        self._pending_bytes -= held
        if name not in self._open:
            self._open[name] = self._start(batches[0].schema)
        table = _pyarrow().Table.from_batches(batches)
        self._open[name][0].write_table(table, row_group_size=max(rows, 1))

    def _start(self, schema: Any) -> tuple[Any, Path]:
        parquet = require("pyarrow.parquet", "tables")
        handle, temporary = tempfile.mkstemp(prefix=".busdb-", suffix=".part", dir=self.directory)
        os.close(handle)
        # Timestamps hardly repeat: a dictionary would be tried on each row group and dropped.
        dictionary = [name for name in schema.names if name != "timestamp"]
        return parquet.ParquetWriter(temporary, schema, use_dictionary=dictionary), Path(temporary)

    def finish(self, name: str) -> None:
        self._write_pending(name)
        if name not in self._open:
            return
        writer, temporary = self._open.pop(name)
        writer.close()
        final = self.directory / self._names[name]
        os.replace(temporary, final)
        self.written[name] = final

    def discard(self) -> None:
        self._pending.clear()
        self._pending_size.clear()
        self._pending_bytes = 0
        for writer, temporary in self._open.values():
            writer.close()
            temporary.unlink(missing_ok=True)
        self._open.clear()
