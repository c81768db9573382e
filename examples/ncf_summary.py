"""Prints a readable summary of LIN node capability files: each node's
identity, bit rate and diagnostic settings, its frames with their signals, the
signal encodings, status management, and the problems the reader found.

    scripts/python examples/ncf_summary.py [FILE.ncf ...]

Without a file it summarises the bundled examples/data/body_node.ncf. Exits 2
when a file cannot be opened (after summarising the others), 0 otherwise.
"""

import os
import sys
from pathlib import Path

import ferrow

BUNDLED = Path(__file__).resolve().parent / "data" / "body_node.ncf"


def text(record: object, name: str) -> str:
    """A text attribute. Names are taken from whatever token stands in their
    place, and a stray byte of the input is not UTF-8: the exception then
    carries the raw bytes."""
    try:
        return str(getattr(record, name))
    except UnicodeDecodeError as exc:
        return exc.object.decode("utf-8", "backslashreplace")


def number(value: float) -> str:
    """12.0 as "12", 0.25 as "0.25"."""
    return str(int(value)) if value.is_integer() and abs(value) < 1e15 else repr(value)


def bitrate(rate: ferrow.NcfBitrateDefinition) -> str:
    if rate.type == "automatic":
        low = number(rate.min_br) if rate.min_br is not None else "any"
        high = number(rate.max_br) if rate.max_br is not None else "any"
        return f"automatic, {low} to {high} kbps"
    if rate.type == "select":
        return "one of " + ", ".join(number(r) for r in rate.rates) + " kbps"
    return f"{number(rate.fixed_rate or 0.0)} kbps"


def general_lines(general: ferrow.NcfGeneralDef) -> list[str]:
    lines = [
        f"LIN {text(general, 'protocol_version')}, supplier 0x{general.supplier_id:04X}, "
        f"function 0x{general.function_id:04X}, variant {general.variant_id}",
        f"bit rate {bitrate(general.bitrate)}",
    ]
    extras = []
    if general.sends_wake_up_signal is not None:
        extras.append(f"sends wake-up: {'yes' if general.sends_wake_up_signal else 'no'}")
    if general.volt_from is not None and general.volt_to is not None:
        extras.append(f"supply {number(general.volt_from)} to {number(general.volt_to)} V")
    if general.temp_from is not None and general.temp_to is not None:
        extras.append(f"temperature {number(general.temp_from)} to {number(general.temp_to)} degC")
    if general.conformance is not None:
        extras.append(f"conformance {text(general, 'conformance')}")
    if extras:
        lines.append("; ".join(extras))
    return lines


def diagnostic_line(diag: ferrow.NcfDiagnosticDef) -> str:
    if diag.nad_rhs is not None:
        nad = f"NAD 0x{diag.nad_lhs:02X} to 0x{diag.nad_rhs:02X}"
    else:
        nad = "NAD " + ", ".join(f"0x{n:02X}" for n in [diag.nad_lhs, *diag.nad_list])
    parts = [nad]
    if diag.diagnostic_class is not None:
        parts.append(f"class {diag.diagnostic_class}")
    timings = [
        ("P2_min", diag.p2_min),
        ("ST_min", diag.st_min),
        ("N_As_timeout", diag.n_as_timeout),
        ("N_Cr_timeout", diag.n_cr_timeout),
    ]
    parts += [f"{label} {number(value)} ms" for label, value in timings if value is not None]
    if diag.support_sids:
        parts.append("services " + ", ".join(f"0x{sid:02X}" for sid in diag.support_sids))
    if diag.max_message_length is not None:
        parts.append(f"messages up to {diag.max_message_length} bytes")
    return "; ".join(parts)


def frame_line(frame: ferrow.NcfSingleFrame) -> str:
    props = frame.properties
    parts = [f"{frame.kind} {text(frame, 'name')}: {props.length} byte{'' if props.length == 1 else 's'}"]
    if props.min_period is not None or props.max_period is not None:
        low = props.min_period if props.min_period is not None else "?"
        high = props.max_period if props.max_period is not None else "?"
        parts.append(f"period {low} to {high} ms")
    if props.event_triggered_frame is not None:
        parts.append(f"event-triggered frame {text(props, 'event_triggered_frame')}")
    return ", ".join(parts)


def signal_line(signal: ferrow.NcfSignalDef) -> str:
    props = signal.properties
    init = props.init_value
    initial = "{" + ", ".join(map(str, init.array_values)) + "}" if init.is_array else str(init.scalar)
    if props.size == 1:
        place = f"bit {props.offset}"
    else:
        place = f"bits {props.offset} to {props.offset + props.size - 1} ({props.size} bits)"
    line = f"{text(signal, 'name')}: {place}, initially {initial}"
    if props.encoding_name is not None:
        line += f", encoding {props.encoding_name}"
    return line


def encoding_value(value: ferrow.NcfEncodingValue) -> str:
    if value.logical_value is not None:
        logical = value.logical_value
        label = f" = {logical.text_info}" if logical.text_info is not None else ""
        return f"{logical.signal_value}{label}"
    if value.physical_range is not None:
        r = value.physical_range
        unit = f" {r.text_info}" if r.text_info is not None else ""
        offset = f" {'-' if r.offset_val < 0 else '+'} {number(abs(r.offset_val))}" if r.offset_val else ""
        return f"{r.min_value} to {r.max_value} -> raw * {number(r.scale)}{offset}{unit}"
    return value.type  # "bcd" or "ascii"


def summarise(path: str, ncf: ferrow.NcfFile, problems: list[ferrow.Diagnostic]) -> None:
    print(f"{path}: LIN language version {text(ncf, 'language_version')!r}, {len(ncf.nodes)} node(s)")
    for node in ncf.nodes:
        print(f"\nNode {text(node, 'name')}")
        for line in general_lines(node.general):
            print(f"  {line}")
        print(f"  diagnostic: {diagnostic_line(node.diagnostic)}")
        print(f"  frames ({len(node.frames)}):")
        for frame in node.frames:
            print(f"    {frame_line(frame)}")
            for signal in frame.signals:
                print(f"      {signal_line(signal)}")
        if node.encodings:
            print(f"  encodings ({len(node.encodings)}):")
            for entry in node.encodings:
                print(f"    {entry.name}: {'; '.join(encoding_value(v) for v in entry.values)}")
        status = node.status
        try:
            faults = ", ".join(status.fault_state_signals) or "none"
        except UnicodeDecodeError:
            faults = "(names that are not UTF-8)"
        print(f"  status: response error in {text(status, 'response_error')}; fault states {faults}")
        if node.free_text is not None:
            print(f"  free text: {node.free_text}")

    print(f"\nDiagnostics: {len(problems) or 'none'}")
    for d in problems:
        print(f"  {path}:{d.line}:{d.column}: {d.severity.name.lower()}: {text(d, 'message')}")


def main(argv: list[str]) -> int:
    paths = [Path(arg) for arg in argv] or [BUNDLED]
    status = 0
    for index, path in enumerate(paths):
        # A file name need not be UTF-8: the parser gets its bytes, the output
        # shows them escaped.
        name = os.fsencode(path)
        shown = name.decode("utf-8", "backslashreplace")
        try:
            # The reader takes the file's bytes as they are, string literals
            # as ISO 8859-1.
            parser = ferrow.NcfParser(name)
        except RuntimeError:
            # "Cannot open file <name>"
            print(f"ncf_summary.py: cannot open {shown}", file=sys.stderr)
            status = 2
            continue
        ncf = parser.parse()
        if index:
            print()
        summarise(shown, ncf, parser.get_diagnostics())
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
