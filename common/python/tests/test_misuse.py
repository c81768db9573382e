"""No call that a Python program can make crashes the process.

Every attribute read, method and text form of every class of both modules,
called unbound with None or with an object of another class as self, or on an
object that __new__ made without __init__, raises TypeError. Each case runs in
a forked child, so that a crash fails its case instead of ending the run. The
children are forked by a process of their own, started fresh: by the time these
tests run, other test modules' imports (Arrow's thread pools) have made the test
process multi-threaded, and a fork of it could deadlock.
"""

import json
import os
import signal
import subprocess
import sys

import pytest

import ferrow
import tamsil

PARSERS = {tamsil: tamsil.DbcParser, ferrow: ferrow.NcfParser}
OTHER_MODULE = {tamsil: ferrow, ferrow: tamsil}


def bound_classes(module):
    """The module's classes, without the enumerations (they have no records)."""
    return [value for value in vars(module).values() if isinstance(value, type) and not hasattr(value, "__members__")]


def members(cls):
    """(name, function, arguments after self) for what cls defines itself."""
    found = []
    for name, value in vars(cls).items():
        if isinstance(value, property):
            found.append((name, value.fget, ()))
        elif isinstance(value, type) or not callable(value):
            continue  # nested enumerations, exported enumeration values
        elif name in ("__init__", "__repr__", "__str__") or not name.startswith("_"):
            found.append((name, value, (True,) if name == "set_trace" else ()))
    return found


def a_diagnostic(module):
    parser = PARSERS[module](content="?")
    parser.parse()
    return parser.get_diagnostics()[0]


def other_object(module, cls):
    """An object of another class: the other module's Diagnostic (the two
    modules bind the same C++ type) for Diagnostic, this module's for the rest."""
    if cls.__name__ == "Diagnostic":
        return a_diagnostic(OTHER_MODULE[module])
    return a_diagnostic(module)


SELVES = {
    "None": lambda module, cls: None,
    "other class": other_object,
    "made by __new__": lambda module, cls: cls.__new__(cls),
}

CASES = [
    pytest.param((module.__name__, cls.__name__, name, self_kind), id=f"{cls.__module__}.{cls.__name__}.{name}-{self_kind}")
    for module in PARSERS
    for cls in bound_classes(module)
    for name, _, _ in members(cls)
    for self_kind in SELVES
    if not (name == "__init__" and self_kind == "made by __new__")  # __init__ is how such an object is mended
]


def outcome_in_child(module_name, class_name, member_name, self_kind):
    """What a case does in a forked child: the name of the exception it
    raises, "no exception", or the signal that ended the child."""
    module = {m.__name__: m for m in PARSERS}[module_name]
    cls = getattr(module, class_name)
    function, arguments = next((f, a) for name, f, a in members(cls) if name == member_name)
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(read_end)
        try:
            function(SELVES[self_kind](module, cls), *arguments)
            result = "no exception"
        except BaseException as error:
            result = type(error).__name__
        os.write(write_end, result.encode())
        os._exit(0)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as pipe:
        result = pipe.read().decode()
    _, status = os.waitpid(pid, 0)
    if os.WIFSIGNALED(status):
        return f"killed by {signal.Signals(os.WTERMSIG(status)).name}"
    return result


def serve_cases():
    """The fork server: a case per line on standard input (JSON), its outcome per line out."""
    for line in sys.stdin:
        print(outcome_in_child(*json.loads(line)), flush=True)


@pytest.fixture(scope="module")
def fork_server():
    server = subprocess.Popen(
        [sys.executable, "-c", f"import sys; sys.path.insert(0, {os.path.dirname(__file__)!r}); "
         "import test_misuse; test_misuse.serve_cases()"],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
    )
    yield server
    server.stdin.close()
    server.wait()


def test_the_table_reaches_parsers_records_and_diagnostics():
    names = {param.id.split("-")[0] for param in CASES}
    for expected in ("tamsil.DbcParser.parse", "tamsil.DbcParser.set_trace", "ferrow.NcfParser.get_diagnostics",
                     "tamsil.Signal.name", "tamsil.DbcFile.__str__", "ferrow.NcfFile.__repr__",
                     "ferrow.Diagnostic.file", "ferrow.NcfNodeDef.general"):
        assert expected in names


@pytest.mark.parametrize("case", CASES)
def test_a_call_on_a_wrong_self_raises_type_error(fork_server, case):
    fork_server.stdin.write(json.dumps(case) + "\n")
    fork_server.stdin.flush()
    assert fork_server.stdout.readline().strip() == "TypeError"


def test_init_still_completes_an_object_made_by_new():
    parser = tamsil.DbcParser.__new__(tamsil.DbcParser)
    parser.__init__("a.dbc", "VERSION \"1\"")
    assert parser.parse().version == "1"
