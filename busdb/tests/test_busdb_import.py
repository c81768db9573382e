import subprocess
import sys


def test_import_needs_no_numpy() -> None:
    # numpy serves only the array decoders; a plain import must not load it.
    code = "import sys, busdb; assert 'numpy' not in sys.modules, 'numpy imported'"
    subprocess.run([sys.executable, "-c", code], check=True)
