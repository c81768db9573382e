import os
import subprocess
import sys

import pytest

import tamsil

# One statement of each kind the records hold, parsed without a diagnostic.
SAMPLE = b"""VERSION "1.0"

NS_ :
BS_:

BU_: ECU1 ECU2

VAL_TABLE_ Gear 0 "P" 1 "R" ;

BO_ 100 Engine: 8 ECU1
 SG_ Speed : 0|16@1+ (0.01,0) [0|655.35] "km/h" ABS,ECU2
 SG_ Temp m1 : 16|8@1- (1,-40) [-40|215] "degC" ECU2

BO_TX_BU_ 100 : ECU1,ECU2;

CM_ SG_ 100 Speed "it's fast";

BA_DEF_ BO_ "Period" INT 0 65535;
BA_DEF_ SG_ "Kind" ENUM "A","B";
BA_DEF_DEF_ "Period" 100;
BA_ "Period" BO_ 100 50;

EV_ Var1: 0 [0|100] "km/h" 20 7 DUMMY_NODE_VECTOR0 ECU1, ECU2;

SIG_GROUP_ 100 Grp 1 : Speed Temp;
SIG_VALTYPE_ 100 Speed : 1;
"""


@pytest.fixture
def parse():
    """parse(content, filename="test.dbc") -> (DbcFile, list of Diagnostic)."""

    def run(content, filename="test.dbc"):
        parser = tamsil.DbcParser(filename, content)
        return parser.parse(), parser.get_diagnostics()

    return run


@pytest.fixture
def sample(parse):
    dbc, diagnostics = parse(SAMPLE, "sample.dbc")
    assert diagnostics == []
    return dbc


@pytest.fixture
def run_python():
    """Runs a script in a fresh interpreter and returns the finished process.

    PYTHONUNBUFFERED is dropped so that the C stdio stream of the child is
    block-buffered on the pipe, as it is for any program whose output is piped.
    """

    def run(script):
        env = {key: value for key, value in os.environ.items() if key != "PYTHONUNBUFFERED"}
        return subprocess.run(
            [sys.executable, "-c", script], capture_output=True, text=True, env=env, timeout=120, check=False
        )

    return run
