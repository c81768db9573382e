"""What importing ferrow provides: the classes, their attributes, no constructors."""

import pytest

import ferrow
from ncf_samples import CLASSES, FIELDS


def test_module_docstring():
    assert ferrow.__doc__ == "C++ NCF Parser extension for Python"


def test_module_holds_exactly_the_classes_in_registration_order():
    public = [name for name in vars(ferrow) if not name.startswith("__")]
    assert public == CLASSES
    assert all(isinstance(getattr(ferrow, name), type) for name in public)
    assert [name for name in public if getattr(ferrow, name).__doc__ is not None] == []


@pytest.mark.parametrize("name", FIELDS)
def test_attributes_follow_the_field_order(name):
    attributes = [key for key, value in vars(getattr(ferrow, name)).items() if isinstance(value, property)]
    assert attributes == FIELDS[name]


@pytest.mark.parametrize("name", FIELDS)
def test_records_cannot_be_constructed_from_python(name):
    with pytest.raises(TypeError, match="No constructor defined!"):
        getattr(ferrow, name)()


def test_severity_members_are_exported_into_diagnostic():
    severity = ferrow.Diagnostic.Severity
    assert [(name, int(member)) for name, member in severity.__members__.items()] == [
        ("Error", 0),
        ("Warning", 1),
        ("Info", 2),
    ]
    assert ferrow.Diagnostic.Error is severity.Error
    assert ferrow.Diagnostic.Warning is severity.Warning
    assert ferrow.Diagnostic.Info is severity.Info


def test_imports_beside_tamsil_with_its_own_diagnostic_class():
    import tamsil

    assert ferrow.Diagnostic is not tamsil.Diagnostic
    parser = ferrow.NcfParser()
    parser.parse()
    assert {type(d) for d in parser.get_diagnostics()} == {ferrow.Diagnostic}
