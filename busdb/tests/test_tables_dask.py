"""busdb.dask.read_logs on a cluster of two worker processes that the test starts and stops."""

import sys
from collections.abc import Iterator
from pathlib import Path
from typing import Any

import pytest

import busdb
import busdb.dask

from .log_files import needs_readers, random_frames, write_log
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


@needs_readers
def test_logs_into_one_dataframe_on_two_workers(tmp_path: Path, client: Any) -> None:
    db = vehicle()
    paths = [tmp_path / f"drive{index}.blf" for index in range(4)]
    # Built before any file exists: the columns and dtypes come from the database alone.
    frame = busdb.dask.read_logs(paths, db, MESSAGE, decode_choices=True)
    assert frame.npartitions == len(paths)
    assert list(frame.columns) == ["timestamp", "channel", "InfoPage", "Odometer", "TripDistance", "ServiceMode",
                                   "ServiceDaysLeft"]  # fmt: skip
    for index, path in enumerate(paths):
        ids = [0x100, 0x400] if index != 2 else [0x100]  # one file without the message
        write_log(path, random_frames(500, ids, seed=index, start=1.7e9 + 10 * index))
    got = frame.compute()
    expected = pd.concat(
        [busdb.tables.table_to_pandas(t[MESSAGE]) for p in paths if MESSAGE in (t := db.decode_log(p, decode_choices=True))]
    )
    # Each file's choice column has the categories it met; joined, they compare as their texts.
    plain = {"InfoPage": object}
    pd.testing.assert_frame_equal(got.reset_index(drop=True).astype(plain), expected.reset_index(drop=True).astype(plain))
    assert dict(got.dtypes) == dict(frame.dtypes) | {"InfoPage": got.dtypes["InfoPage"]}

    # Each file's choice column has as many categories as it met, so pandas gives its codes int8
    # in one file and int16 in another: Parquet needs the dictionary's type stated.
    pa = pytest.importorskip("pyarrow")
    frame.to_parquet(tmp_path / "dataset", schema={"InfoPage": pa.dictionary(pa.int32(), pa.string())})
    back = pd.read_parquet(tmp_path / "dataset", dtype_backend="numpy_nullable")
    assert back["Odometer"].reset_index(drop=True).equals(got["Odometer"].astype("Float64").reset_index(drop=True))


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
