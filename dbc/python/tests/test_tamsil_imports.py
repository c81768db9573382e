"""tamsil and ferrow both bind Diagnostic; each keeps its own class, so they import side by side."""

import pytest

SCRIPT = """
import {first}, {second}
import ferrow, tamsil
assert tamsil.Diagnostic is not ferrow.Diagnostic
assert tamsil.Diagnostic.Severity is not ferrow.Diagnostic.Severity
parser = tamsil.DbcParser("t.dbc", '"x')
parser.parse()
diagnostic = parser.get_diagnostics()[-1]
assert type(diagnostic) is tamsil.Diagnostic
assert diagnostic.severity == tamsil.Diagnostic.Error
assert diagnostic.severity != ferrow.Diagnostic.Error
print(diagnostic)
"""


@pytest.mark.parametrize("first, second", [("tamsil", "ferrow"), ("ferrow", "tamsil")])
def test_import_order(run_python, first, second):
    result = run_python(SCRIPT.format(first=first, second=second))
    assert result.returncode == 0, result.stderr
    assert result.stdout == (
        "Diagnostic(severity=<Severity.Error: 0>, file='t.dbc', line=1, column=1, "
        "message='Unterminated string literal')\n"
    )
