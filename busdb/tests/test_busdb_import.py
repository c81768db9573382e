import ast
import subprocess
import sys
from pathlib import Path

import pytest

import busdb


def test_import_needs_no_numpy() -> None:
    # numpy serves only the array decoders; a plain import must not load it.
    code = "import sys, busdb; assert 'numpy' not in sys.modules, 'numpy imported'"
    subprocess.run([sys.executable, "-c", code], check=True)


def runtime_imports(module: str) -> set[str]:
    """The busdb modules a module imports when it runs (not those for type checking only)."""
    tree = ast.parse((Path(busdb.__file__).parent / f"{module}.py").read_text(encoding="utf-8"))
    typing_only = {
        id(node)
        for block in ast.walk(tree)
        if isinstance(block, ast.If) and ast.unparse(block.test) == "TYPE_CHECKING"
        for node in ast.walk(block)
    }
    found = set()
    for node in ast.walk(tree):
        if isinstance(node, ast.ImportFrom) and node.level == 1 and id(node) not in typing_only:
            found |= {node.module} if node.module else {alias.name for alias in node.names}
    return found


@pytest.mark.parametrize(
    ("module", "not_imported"),
    [
        ("dbc", {"_loading", "dbc_checks", "ncf_checks"}),
        ("ncf", {"_loading", "dbc_checks", "ncf_checks"}),
        ("dbc_checks", {"_loading", "dbc", "ncf"}),
        ("ncf_checks", {"_loading", "dbc", "ncf"}),
        ("_model", {"_loading", "dbc", "ncf", "dbc_checks", "ncf_checks"}),
    ],
)
def test_imports_run_one_way(module: str, not_imported: set[str]) -> None:
    assert runtime_imports(module) & not_imported == set()
