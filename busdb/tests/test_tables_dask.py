"""busdb.dask.read_logs on a cluster of two worker processes that the test starts and stops."""

import sys
from collections.abc import Iterator
from pathlib import Path
from typing import Any

import pytest

import busdb
import busdb.dask

from .log_files import random_frames, write_log
from .samples import VEHICLE_DBC

pd = pytest.importorskip("pandas")
distributed = pytest.importorskip("distributed")
pytest.importorskip("dask.dataframe")

MESSAGE = "DashboardInfo"


@pytest.fixture(scope="module")
def client() -> Iterator[Any]:
    with (
        distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster,
        distributed.Client(cluster) as client,
    ):
        yield client


def vehicle() -> busdb.Database:
    db = busdb.load_file(VEHICLE_DBC)
    assert isinstance(db, busdb.Database)
    return db


STATUS_DBC = """VERSION ""
BU_: E
BO_ 1 Status: 8 E
 SG_ Mode : 0|8@1+ (1,0) [0|0] "" E
 SG_ Code : 8|16@1+ (1,0) [0|0] "km" E
 SG_ Level : 24|8@1+ (0.5,0) [0|0] "" E
VAL_ 1 Mode 0 "Off" 1 "On" 2 "On";
VAL_ 1 Code 65535 "Invalid";
"""


def status() -> busdb.Database:
    db = busdb.load_string(STATUS_DBC, format="dbc")
    assert isinstance(db, busdb.Database)
    return db


@pytest.mark.parametrize(
    ("database", "message", "other_id", "columns"),
    [
        (vehicle, MESSAGE, 0x100, ["InfoPage", "Odometer", "TripDistance", "ServiceMode", "ServiceDaysLeft"]),
        (status, "Status", 2, ["Mode", "Code", "Level"]),  # a choice signal of 16 bits: text
    ],
)
def test_logs_into_one_dataframe_and_a_parquet_dataset_on_two_workers(
    tmp_path: Path, client: Any, database: Any, message: str, other_id: int, columns: list[str]
) -> None:
    db = database()
    frame_id = db.message(message).frame_id
    paths = [tmp_path / f"drive{index}.blf" for index in range(4)]
    # Built before any file exists: the columns and dtypes come from the database alone.
    frame = busdb.dask.read_logs(paths, db, message, decode_choices=True)
    assert frame.npartitions == len(paths)
    assert list(frame.columns) == ["timestamp", "channel", *columns]
    # Files of a few frames and of many (so they meet different numbers of values), and one
    # without the message.
    for index, (path, count) in enumerate(zip(paths, [20, 2000, 300, 700])):
        ids = [frame_id, other_id] if index != 2 else [other_id]
        write_log(path, random_frames(count, ids, seed=index, start=1.7e9 + 10 * index))
    got = frame.compute()
    expected = pd.concat(
        [busdb.tables.table_to_pandas(t[message]) for p in paths if message in (t := db.decode_log(p, decode_choices=True))]
    )
    pd.testing.assert_frame_equal(got.reset_index(drop=True), expected.reset_index(drop=True))
    assert dict(got.dtypes) == dict(frame.dtypes)

    # Every partition's choice columns have the same type, so a plain to_parquet writes them.
    frame.to_parquet(tmp_path / "dataset")
    back = pd.read_parquet(tmp_path / "dataset", dtype_backend="numpy_nullable")
    pd.testing.assert_frame_equal(plain(back[columns]), plain(got[columns]))


def plain(frame: Any) -> Any:
    """Values as Python objects, None for any kind of null."""
    values = frame.astype(object)
    return values.where(frame.notna(), None).reset_index(drop=True)


def test_the_dataframe_is_built_without_reading(tmp_path: Path) -> None:
    db = vehicle()
    frame = busdb.dask.read_logs([tmp_path / "absent.blf"], db, 0x400)
    assert str(frame.dtypes["ServiceMode"]) == "Int64" and str(frame.dtypes["Odometer"]) == "float64"
    with pytest.raises(ValueError, match="at least one log"):
        busdb.dask.read_logs([], db, MESSAGE)


def test_a_missing_dask_is_named(monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.setitem(sys.modules, "dask", None)
    with pytest.raises(ImportError, match=r"tamsil-ferrow\[dask\]"):
        busdb.dask.read_logs(["x.blf"], vehicle(), MESSAGE)
