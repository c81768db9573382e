"""The trace goes to the process's native standard output, not to sys.stdout.

The native stream is not flushed per line, so with a piped standard output the
lines come out when the process exits: after anything Python flushed itself.
Each case therefore runs in a fresh interpreter and its whole output is compared.
"""

import pytest

CONTENT = 'VERSION "1"\nBO_ 100 M: 8 ECU1\n SG_ S : 0|8@1+ (1,0) [0|255] "" ECU2\n;\n'

SCRIPT = """
import io, sys, tamsil
parser = tamsil.DbcParser("", {content!r})
{switches}
captured = io.StringIO()
sys.stdout = captured
parser.parse()
sys.stdout = sys.__stdout__
print("parsed", flush=True)
sys.stderr.write(repr(captured.getvalue()))
"""

TRACE = """\
[TRACE] Top-level: VERSION at 1:1 ('VERSION')
[TRACE] ENTER parseVersion at 1:1 ('VERSION')
[TRACE] EXIT at 2:1 ('BO_')
[TRACE] Top-level: BO_ at 2:1 ('BO_')
[TRACE] ENTER parseMessage at 2:1 ('BO_')
  [TRACE] ENTER parseSignal at 3:2 ('SG_')
  [TRACE] EXIT at 4:1 (';')
[TRACE] EXIT at 4:1 (';')
[TRACE] Top-level: ; at 4:1 (';')
"""


@pytest.mark.parametrize(
    "switches, trace",
    [
        ("", ""),
        ("parser.set_trace(True)", TRACE),
        ("parser.set_trace(True); parser.set_trace(False)", ""),
    ],
    ids=["off", "on", "switched-off-again"],
)
def test_trace_output(run_python, switches, trace):
    result = run_python(SCRIPT.format(content=CONTENT, switches=switches))
    assert result.returncode == 0, result.stderr
    assert result.stderr == "''"
    assert result.stdout == "parsed\n" + trace


def test_trace_of_a_recovery_and_of_a_second_parse(run_python):
    script = """
import tamsil
parser = tamsil.DbcParser("", "CAT_ 1 BU_ A\\n")
parser.parse()
parser.set_trace(True)
parser.parse()
parser = tamsil.DbcParser("", "CAT_ 1 BU_ A\\n")
parser.set_trace(True)
parser.parse()
"""
    result = run_python(script)
    assert result.returncode == 0, result.stderr
    # The second parse of the first parser starts at the end of input and
    # writes nothing; the skip itself writes no line.
    assert result.stdout == (
        "[TRACE] Top-level: CAT_ at 1:1 ('CAT_')\n"
        "[TRACE] Top-level: BU_ at 1:8 ('BU_')\n"
        "[TRACE] ENTER parseNodes at 1:8 ('BU_')\n"
        "[TRACE] EXIT at 2:1 ('<EOF>')\n"
    )
