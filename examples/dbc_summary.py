"""Prints a readable summary of DBC files: nodes, messages, signals with their
scaling, units and ranges, value descriptions, comments, environment variables
and the problems the reader found.

    scripts/python examples/dbc_summary.py [FILE.dbc ...]

Without a file it summarises the bundled examples/data/vehicle.dbc. Exits 2
when a file cannot be read (after summarising the others), 0 otherwise.
"""

import os
import sys
from pathlib import Path

import tamsil

BUNDLED = Path(__file__).resolve().parent / "data" / "vehicle.dbc"
EXTENDED_FLAG = 0x80000000


def read_text(path: Path) -> str:
    """The file's text. The reader hands strings to Python as UTF-8, so a file
    written in a Windows code page is decoded here and passed as text. A
    UTF-8 byte order mark is dropped."""
    data = path.read_bytes()
    for encoding in ("utf-8-sig", "cp1252"):
        try:
            return data.decode(encoding)
        except UnicodeDecodeError:
            pass
    return data.decode("latin-1")


def message_of(diagnostic: tamsil.Diagnostic) -> str:
    """A diagnostic's message. One that quotes a stray byte of the input is not
    UTF-8; the exception then carries the raw bytes."""
    try:
        return diagnostic.message
    except UnicodeDecodeError as exc:
        return exc.object.decode("utf-8", "backslashreplace")


def number(value: float) -> str:
    """12.0 as "12", 0.25 as "0.25"."""
    return str(int(value)) if value.is_integer() and abs(value) < 1e15 else repr(value)


def frame_id(message_id: int) -> str:
    if message_id & EXTENDED_FLAG:
        return f"0x{message_id & ~EXTENDED_FLAG:08X} (extended)"
    return f"0x{message_id:03X}"


def multiplexing(indicator: str) -> str:
    if indicator == "M":
        return "multiplexer switch"
    if indicator.startswith("m"):
        own = ", a switch itself" if indicator.endswith("M") else ""
        return f"present when the switch is {indicator[1:].rstrip('M')}{own}"
    return ""


def scaling(signal: tamsil.Signal) -> str:
    text = f"raw * {number(signal.factor)}"
    if signal.offset:
        text += f" {'-' if signal.offset < 0 else '+'} {number(abs(signal.offset))}"
    return text


def signal_line(signal: tamsil.Signal, value_type: int) -> str:
    order = "little-endian" if signal.byte_order == 1 else "big-endian"
    kind = {1: "float32", 2: "float64"}.get(value_type, "signed" if signal.sign == "-" else "unsigned")
    limits = f"[{number(signal.minimum)} .. {number(signal.maximum)}]"
    unit = f" {signal.unit}" if signal.unit else ""
    mux = multiplexing(signal.multiplexer_indicator)
    parts = [
        f"{signal.name}: bit {signal.start_bit}, {signal.size} bit{'' if signal.size == 1 else 's'}, {order}, {kind}",
        f"{scaling(signal)} {limits}{unit}",
    ]
    if mux:
        parts.append(mux)
    if signal.receivers:
        parts.append("to " + ", ".join(signal.receivers))
    return "; ".join(parts)


def descriptions(table: tamsil.ValueTable) -> str:
    return ", ".join(f"{number(d.value)} = {d.description}" for d in table.descriptions)


def attribute_text(value: tamsil.AttributeValue, choices: dict[str, list[str]]) -> str:
    """An ENUM attribute's value is the index of its choice."""
    names = choices.get(value.name, [])
    if value.value.isdigit() and int(value.value) < len(names):
        return names[int(value.value)]
    return value.value


def summarise(path: str, dbc: tamsil.DbcFile, problems: list[tamsil.Diagnostic]) -> None:
    comments = {(c.type, c.id, c.name): c.comment for c in dbc.comments}
    tables = {t.name: t for t in dbc.value_tables}
    value_types = {(v.message_id, v.signal_name): v.value_type for v in dbc.signal_extended_value_types}
    transmitters = {t.message_id: t.transmitters for t in dbc.message_transmitters}
    choices = {d.name: d.enum_values for d in dbc.attribute_definitions if d.value_type == "ENUM"}
    attributes: dict[tuple[int, str], list[str]] = {}
    for value in dbc.attribute_values:
        if value.object_type == tamsil.AttributeValue.Message:
            key = (value.message_id, "")
        elif value.object_type == tamsil.AttributeValue.Signal:
            key = (value.message_id, value.second_object_name)
        else:
            continue
        attributes.setdefault(key, []).append(f"{value.name} = {attribute_text(value, choices)}")

    print(f"{path}: version {dbc.version!r}")
    generic = comments.get((tamsil.Comment.Generic, 0, ""))
    if generic:
        print(f"  {generic}")
    print(f"Nodes: {', '.join(dbc.nodes) or '(none)'}")
    for node in dbc.nodes:
        comment = comments.get((tamsil.Comment.Node, 0, node))
        if comment:
            print(f"  {node}: {comment}")

    print(f"\nMessages ({len(dbc.messages)}):")
    for message in dbc.messages:
        senders = transmitters.get(message.id) or [message.transmitter]
        print(f"  {frame_id(message.id)} {message.name}: {message.size} bytes from {', '.join(senders)}")
        if comment := comments.get((tamsil.Comment.Message, message.id, "")):
            print(f"    {comment}")
        if attrs := attributes.get((message.id, "")):
            print(f"    attributes: {'; '.join(attrs)}")
        for signal in message.signals:
            print(f"    {signal_line(signal, value_types.get((message.id, signal.name), 0))}")
            if comment := comments.get((tamsil.Comment.Signal, message.id, signal.name)):
                print(f"      {comment}")
            if table := tables.get(f"{message.id} {signal.name}"):
                print(f"      values: {descriptions(table)}")
            if attrs := attributes.get((message.id, signal.name)):
                print(f"      attributes: {'; '.join(attrs)}")

    signal_tables = {f"{m.id} {s.name}" for m in dbc.messages for s in m.signals}
    variables = {v.name for v in dbc.environment_variables}
    named = [t for t in dbc.value_tables if t.name not in signal_tables and t.name not in variables]
    if named:
        print(f"\nValue tables ({len(named)}):")
        for table in named:
            print(f"  {table.name}: {descriptions(table)}")

    if dbc.signal_groups:
        print(f"\nSignal groups ({len(dbc.signal_groups)}):")
        for group in dbc.signal_groups:
            print(f"  {group.name} in {frame_id(group.message_id)}: {', '.join(group.signals)}")

    if dbc.environment_variables:
        print(f"\nEnvironment variables ({len(dbc.environment_variables)}):")
        for var in dbc.environment_variables:
            unit = f" {var.unit}" if var.unit else ""
            print(
                f"  {var.name}: [{number(var.min)} .. {number(var.max)}]{unit}, initially "
                f"{number(var.initial_value)}; nodes {', '.join(var.access_nodes) or '(none)'}"
            )
            if comment := comments.get((tamsil.Comment.EnvVar, 0, var.name)):
                print(f"    {comment}")
            if table := tables.get(var.name):
                print(f"    values: {descriptions(table)}")

    if dbc.attribute_definitions:
        print(f"\nAttribute definitions ({len(dbc.attribute_definitions)}):")
        for definition in dbc.attribute_definitions:
            kind = definition.value_type
            if kind in ("INT", "HEX", "FLOAT"):
                kind += f" [{number(definition.min)} .. {number(definition.max)}]"
            elif kind == "ENUM":
                kind += " " + "/".join(definition.enum_values)
            default = f", default {definition.default_value}" if definition.default_value else ""
            print(f"  {definition.name} ({definition.object_type.name}): {kind}{default}")

    print(f"\nDiagnostics: {len(problems) or 'none'}")
    for d in problems:
        print(f"  {path}:{d.line}:{d.column}: {d.severity.name.lower()}: {message_of(d)}")


def main(argv: list[str]) -> int:
    paths = [Path(arg) for arg in argv] or [BUNDLED]
    status = 0
    for index, path in enumerate(paths):
        # A file name need not be UTF-8: the parser gets its bytes, the output
        # shows them escaped.
        name = os.fsencode(path)
        shown = name.decode("utf-8", "backslashreplace")
        try:
            text = read_text(path)
        except OSError as exc:
            print(f"dbc_summary.py: cannot read {shown}: {exc.strerror}", file=sys.stderr)
            status = 2
            continue
        parser = tamsil.DbcParser(name, text)
        dbc = parser.parse()
        if index:
            print()
        summarise(shown, dbc, parser.get_diagnostics())
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
