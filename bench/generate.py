#!/usr/bin/env python3
"""Deterministic generator of realistic DBC and NCF files of any size.

    python3 bench/generate.py dbc --size-mb 50 -o /tmp/x.dbc
    python3 bench/generate.py ncf --size-mb 50 -o /tmp/x.ncf [--seed 7]

The same kind, size and seed always give the same bytes (standard library
only; any Python 3.11 or later). A size is in MB of 1,000,000 bytes; the file
grows message by message (DBC) or node by node (NCF) and stops at the first
block that reaches the size, so it ends a little above it.

DBC: VERSION, the usual NS_ list, BS_, BU_ nodes, value tables, then messages
with standard and extended (J1939-style) identifiers and 8-byte CAN and
16..64-byte CAN FD payloads. Signals come in every form: plain, multiplexer
(M) and multiplexed (m<n>), Intel (@1) and Motorola (@0), signed and unsigned,
IEEE floats, factors such as 0.01 or 0.125 and offsets such as -40, units,
one to three receivers. Signal layouts never overlap (per multiplexer value)
and always fit the payload, so strict loaders accept them. After the messages
come BO_TX_BU_, EV_, CM_ of every object kind (some spanning several lines,
some with an escaped quote), BA_DEF_ / BA_DEF_REL_ / BA_DEF_DEF_ /
BA_DEF_DEF_REL_, BA_ of every object kind, BA_REL_, VAL_ for signals and
environment variables, SIG_GROUP_ and SIG_VALTYPE_. One statement per line, in
the order that CANdb++ writes, so that line-based readers load it too. The
text is ASCII.

BA_REL_ values are written for node-signal relations only: for the other two
relation kinds the usual tools and the reader disagree on the syntax (whether
BO_ stands before the message identifier of a node-message relation).

NCF: the node_capability_file header and many node blocks, each with a
general section (every bit-rate form across nodes, optional clauses), a
diagnostic section (single, range and list NAD, every optional clause),
published and subscribed frames with signals (scalar and array initial values,
properties in varying order, encoding names), an encoding section with
logical, physical, BCD and ASCII values, status management and free text.
Written as ISO 8859-1 (a few texts hold a degree sign, as files made on
Windows do).
"""

from __future__ import annotations

import argparse
import random
import sys

MB = 1_000_000

# ---------------------------------------------------------------------------
# Vocabulary

NODE_NAMES = [
    "ECM", "TCM", "ABS", "ESP", "EPS", "BCM", "IPC", "HVAC", "SRS", "TPMS", "PDC", "ACC", "LKA", "FCW",
    "DCM_FL", "DCM_FR", "DCM_RL", "DCM_RR", "SCM", "CGW", "TGW", "OBC", "BMS", "DCDC", "INV_F", "INV_R",
    "VCU", "PTC", "EDS", "HUD", "RCM", "SAS", "PEPS", "TCU", "AMP", "RDO", "NAV", "CAM_F", "RAD_F",
    "RAD_RL", "RAD_RR", "USS", "EPB", "SUSP", "LCM", "WCM", "SEAT_D", "SEAT_P",
]

MESSAGE_SUBJECTS = [
    "Engine", "Brake", "Steering", "Battery", "Door", "Seat", "Climate", "Light", "Wiper", "Gearbox",
    "Chassis", "Airbag", "Radar", "Camera", "Park", "Cruise", "Tire", "Fuel", "Motor", "Inverter",
    "Charger", "Wheel", "Yaw", "Torque", "Cooling", "Trailer", "Mirror", "Window", "Horn", "Vehicle",
]
MESSAGE_KINDS = ["Status", "Cmd", "Data", "Info", "Req", "Rsp", "Diag", "Ctrl", "Feedback", "Limits", "Meas"]

SIGNAL_SUBJECTS = [
    "Eng", "Veh", "Whl", "Brk", "Str", "Bat", "Mot", "Inv", "Gear", "Clt", "Acc", "Yaw", "Lat", "Lon",
    "Amb", "Cab", "Oil", "Cool", "Fuel", "Hv", "Lv", "Trq", "Pedal", "Door", "Seat", "Lamp",
]

# (factor, offset, unit) by physical quantity, as real databases scale them.
SCALINGS: dict[str, list[tuple[float, float, str]]] = {
    "Speed": [(0.01, 0, "km/h"), (0.1, 0, "km/h"), (0.125, 0, "rpm"), (0.25, 0, "rpm")],
    "Temp": [(1, -40, "degC"), (0.5, -40, "degC"), (0.1, -40, "degC"), (0.03125, -273, "degC")],
    "Pressure": [(0.1, 0, "bar"), (0.01, 0, "bar"), (0.5, 0, "kPa")],
    "Torque": [(0.5, 0, "Nm"), (1, -1000, "Nm"), (0.1, -500, "Nm")],
    "Voltage": [(0.001, 0, "V"), (0.01, 0, "V"), (0.1, 0, "V")],
    "Current": [(0.1, 0, "A"), (0.05, -1600, "A"), (0.01, 0, "A")],
    "Position": [(0.1, 0, "%"), (0.4, 0, "%"), (0.1, 0, "mm")],
    "Angle": [(0.0625, 0, "deg"), (0.1, -780, "deg"), (0.01, -180, "deg")],
    "Rate": [(0.01, 0, "deg/s"), (0.1, -100, "deg/s")],
    "Level": [(0.4, 0, "%"), (0.5, 0, "l")],
    "Power": [(0.05, 0, "kW"), (0.1, -300, "kW")],
    "Force": [(1, 0, "N"), (10, 0, "N")],
    "Request": [(1, 0, ""), (0.1, 0, "%")],
    "Setpoint": [(0.1, 0, "%"), (0.5, -40, "degC")],
    "Limit": [(0.1, 0, "A"), (1, 0, "Nm")],
    "Duty": [(0.4, 0, "%"), (0.1, 0, "%")],
    "Accel": [(0.001, -32.768, "m/s^2"), (0.01, -10, "m/s^2")],
    "Flow": [(0.1, 0, "l/h"), (0.01, 0, "kg/h")],
    "Load": [(0.4, 0, "%"), (1, 0, "")],
    "Energy": [(0.2, 0, "kWh"), (10, 0, "Wh")],
    "Time": [(0.5, 0, "ms"), (10, 0, "ms"), (1, 0, "s")],
    "Distance": [(2, 0, "km"), (0.1, 0, "m")],
}
SIGNAL_QUANTITIES = list(SCALINGS)
STATE_WORDS = ["State", "Mode", "Status", "Fault", "Valid", "Active", "Req", "Warn", "Avail", "Enable"]

VALUE_TEXTS = [
    "Off", "On", "Init", "Error", "Not available", "Reserved", "Idle", "Active", "Passive", "Standby",
    "Fault", "No fault", "Open", "Closed", "Locked", "Unlocked", "Low", "High", "Normal", "Invalid",
    "Park", "Reverse", "Neutral", "Drive", "Sport", "Eco", "Comfort", "Manual", "Auto", "Timeout",
]

COMMENT_WORDS = (
    "signal value raw physical transmitted received node cycle time timeout checksum counter alive "
    "request response status fault detected set cleared when the if and is of to by ECU bus wake "
    "sleep network management diagnostic session default calibration range invalid plausibility "
    "check filtered averaged over last samples sent event on change with repetition used for only "
    "in mode active passive condition ignition terminal"
).split()

NEW_SYMBOLS = [
    "NS_DESC_", "CM_", "BA_DEF_", "BA_", "VAL_", "CAT_DEF_", "CAT_", "FILTER", "BA_DEF_DEF_", "EV_DATA_",
    "ENVVAR_DATA_", "SGTYPE_", "SGTYPE_VAL_", "BA_DEF_SGTYPE_", "BA_SGTYPE_", "SIG_TYPE_REF_", "VAL_TABLE_",
    "SIG_GROUP_", "SIG_VALTYPE_", "SIGTYPE_VALTYPE_", "BO_TX_BU_", "BA_DEF_REL_", "BA_REL_",
    "BA_DEF_DEF_REL_", "BU_SG_REL_", "BU_EV_REL_", "BU_BO_REL_", "SG_MUL_VAL_",
]

VFRAME_FORMATS = [
    "StandardCAN", "ExtendedCAN", "reserved", "J1939PG", "reserved", "reserved", "reserved", "reserved",
    "reserved", "reserved", "reserved", "reserved", "reserved", "reserved", "StandardCAN_FD", "ExtendedCAN_FD",
]
MSG_SEND_TYPES = ["Cyclic", "NotUsed", "IfActive", "Event", "CyclicIfActive", "NoMsgSendType"]
SIG_SEND_TYPES = [
    "Cyclic", "OnWrite", "OnWriteWithRepetition", "OnChange", "OnChangeWithRepetition", "IfActive",
    "IfActiveWithRepetition", "NoSigSendType",
]


def num(value: float) -> str:
    """A number as DBC files write it: integral values without a point, no exponent, no -0."""
    if value == int(value) and abs(value) < 1e15:
        return str(int(value))
    text = format(value, ".10f").rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def sentence(rng: random.Random, low: int, high: int) -> str:
    words = [rng.choice(COMMENT_WORDS) for _ in range(rng.randint(low, high))]
    words[0] = words[0].capitalize()
    return " ".join(words) + "."


# ---------------------------------------------------------------------------
# DBC


class _Signal:
    """One SG_ line, with what the trailing sections say about the signal."""

    __slots__ = ("name", "mux", "start", "size", "order", "signed", "factor", "offset", "minimum", "maximum",
                 "unit", "receivers", "is_float", "values")
    name: str
    mux: str
    start: int
    size: int
    order: int
    signed: bool
    factor: float
    offset: float
    minimum: float
    maximum: float
    unit: str
    receivers: list[str]
    is_float: bool
    values: int | None  # number of VAL_ entries, or None for no VAL_

    def line(self) -> str:
        mux = f" {self.mux}" if self.mux else ""
        return (f" SG_ {self.name}{mux} : {self.start}|{self.size}@{self.order}{'-' if self.signed else '+'}"
                f" ({num(self.factor)},{num(self.offset)}) [{num(self.minimum)}|{num(self.maximum)}]"
                f' "{self.unit}" {",".join(self.receivers)}')


class DbcGenerator:
    def __init__(self, seed: int) -> None:
        self.rng = random.Random(seed)
        self.nodes = list(NODE_NAMES)
        self.standard_ids = list(range(0x010, 0x7F0))
        self.rng.shuffle(self.standard_ids)
        self.used_ids: set[int] = set()
        self.value_tables = ["Gear_T", "OnOff_T", "Fault_T", "DriveMode_T", "Validity_T", "DoorState_T",
                             "WiperMode_T", "LampState_T"]
        # Sections after the messages, in the order CANdb++ writes them.
        self.tx: list[str] = []
        self.ev: list[str] = []
        self.cm: list[str] = []
        self.ba: list[str] = []
        self.ba_rel: list[str] = []
        self.val: list[str] = []
        self.sig_group: list[str] = []
        self.sig_valtype: list[str] = []
        self.env_count = 0

    # -- header -----------------------------------------------------------

    def header(self) -> str:
        rng = self.rng
        out = [f'VERSION "{rng.randint(1, 9)}.{rng.randint(0, 20)}.{rng.randint(0, 99)}"', "", "", "NS_ : "]
        out += [f"\t{s}" for s in NEW_SYMBOLS]
        out += ["", "BS_:", "", "BU_: " + " ".join(self.nodes)]
        for table in self.value_tables:
            count = rng.randint(2, 8)
            pairs = " ".join(f'{v} "{rng.choice(VALUE_TEXTS)}"' for v in range(count - 1, -1, -1))
            out.append(f"VAL_TABLE_ {table} {pairs} ;")
        out += ["", ""]
        # Node comments and attributes belong to the trailing sections.
        for node in self.nodes:
            self.cm.append(self.comment(f"CM_ BU_ {node} ", multi_line=True))
            self.ba.append(f'BA_ "NodeLayerModules" BU_ {node} "CANoeILNL.dll";')
            self.ba.append(f'BA_ "ECU_Address" BU_ {node} {rng.randint(0, 255)};')
            if rng.random() < 0.5:
                self.ba.append(f'BA_ "ILUsed" BU_ {node} {rng.randint(0, 1)};')
        self.cm.insert(0, f'CM_ "{sentence(rng, 6, 16)}";')
        return "\n".join(out) + "\n"

    def comment(self, head: str, multi_line: bool) -> str:
        """A CM_ statement; now and then over several lines or with an escaped quote."""
        rng = self.rng
        text = sentence(rng, 3, 14)
        roll = rng.random()
        if multi_line and roll < 0.08:
            text += "\n" + "\n".join(sentence(rng, 3, 10) for _ in range(rng.randint(1, 3)))
        elif roll < 0.11:
            text = text[:-1] + ' (see \\"' + rng.choice(COMMENT_WORDS) + '\\").'
        return f'{head}"{text}";'

    # -- messages ---------------------------------------------------------

    def message_id(self) -> tuple[int, bool]:
        rng = self.rng
        if self.standard_ids and rng.random() < 0.45:
            return self.standard_ids.pop(), False
        while True:
            priority = rng.choice((3, 6, 6, 7))
            pgn = rng.choice((rng.randint(0xF000, 0xFFFF), rng.randint(0xFE00, 0xFEFF), rng.randint(0x0100, 0xEFFF)))
            if pgn < 0xF000:
                pgn &= 0xFF00  # PDU1: the low byte is the destination, kept 0 here
            source = rng.randint(0, 0xFD)
            raw = (priority << 26) | (pgn << 8) | source
            if raw not in self.used_ids:
                self.used_ids.add(raw)
                return raw | 0x80000000, True

    def message(self, index: int) -> str:
        rng = self.rng
        can_id, extended = self.message_id()
        fd = rng.random() < 0.12
        size = rng.choice((16, 32, 48, 64, 64)) if fd else rng.choice((8, 8, 8, 8, 8, 6, 4, 2))
        name = f"{rng.choice(MESSAGE_SUBJECTS)}{rng.choice(MESSAGE_KINDS)}_{index:X}"
        transmitter = rng.choice(self.nodes)
        others = [n for n in rng.sample(self.nodes, 4) if n != transmitter]
        signals = self.layout(size, others)
        lines = [f"BO_ {can_id} {name}: {size} {transmitter}"] + [s.line() for s in signals]
        self.message_sections(can_id, extended, fd, size, transmitter, signals)
        return "\n".join(lines) + "\n\n"

    def new_signal(self, names: set[str], start: int, size: int, order: int, receivers: list[str]) -> _Signal:
        rng = self.rng
        s = _Signal()
        quantity = rng.choice(STATE_WORDS if size <= 4 else SIGNAL_QUANTITIES)
        name = f"{rng.choice(SIGNAL_SUBJECTS)}{quantity}"
        suffix = 1
        while name in names:
            name = f"{name.rsplit('_', 1)[0] if suffix > 1 else name}_{suffix}"
            suffix += 1
        names.add(name)
        s.name, s.mux, s.size, s.order, s.is_float, s.values = name, "", size, order, False, None
        s.receivers = rng.sample(receivers, rng.choice((1, 1, 2, 2, 3))) if receivers else ["Vector__XXX"]
        s.start = start
        if size == 32 and rng.random() < 0.1:
            s.is_float, s.signed, s.factor, s.offset, s.unit = True, True, 1, 0, rng.choice(("", "Nm", "V", "m"))
            s.minimum, s.maximum = (-1e6, 1e6) if rng.random() < 0.7 else (0, 0)
            return s
        if size <= 4:
            s.signed, s.factor, s.offset, s.unit = False, 1, 0, ""
            s.minimum, s.maximum = 0, (1 << size) - 1
            if rng.random() < 0.7:
                s.values = min(1 << size, rng.randint(2, 8))
            return s
        s.factor, s.offset, s.unit = rng.choice(SCALINGS[quantity])
        s.signed = rng.random() < 0.25
        raw_low, raw_high = (-(1 << (size - 1)), (1 << (size - 1)) - 1) if s.signed else (0, (1 << size) - 1)
        roll = rng.random()
        if roll < 0.1:
            s.minimum = s.maximum = 0
        else:
            if roll < 0.3:
                raw_high = raw_high - raw_high // rng.randint(5, 20)
            s.minimum = round(raw_low * s.factor + s.offset, 6)
            s.maximum = round(raw_high * s.factor + s.offset, 6)
        if size == 8 and rng.random() < 0.15:
            s.values = rng.randint(3, 12)
        return s

    def place(self, names, byte: int, nbytes: int, receivers) -> list[_Signal]:
        """Fills bytes [byte, byte + nbytes) with one multi-byte signal or a byte of small fields."""
        rng = self.rng
        out = []
        if nbytes == 1 and rng.random() < 0.45:
            bit = 0
            while bit < 8:
                width = min(rng.choice((1, 1, 2, 2, 3, 4)), 8 - bit)
                order = rng.choice((1, 1, 0))
                s = self.new_signal(names, 0, width, order, receivers)
                s.start = byte * 8 + bit if order == 1 else byte * 8 + bit + width - 1
                out.append(s)
                bit += width + (1 if rng.random() < 0.15 else 0)
            return out
        size = nbytes * 8 - (rng.choice((0, 0, 0, 1, 2, 4)) if nbytes > 1 else 0)
        order = rng.choice((1, 1, 1, 0))
        s = self.new_signal(names, 0, size, order, receivers)
        if order == 1:
            s.start = byte * 8
        else:
            # Motorola: the start bit is the most significant bit; the least
            # significant one is bit 0 of the last byte.
            position = (byte + nbytes) * 8 - size  # big-endian linear position of the MSB
            s.start = (position // 8) * 8 + 7 - position % 8
        out.append(s)
        return out

    def fill(self, names, first: int, last: int, receivers) -> list[_Signal]:
        rng = self.rng
        out = []
        byte = first
        while byte < last:
            nbytes = min(rng.choice((1, 1, 2, 2, 2, 4, 3)), last - byte)
            if nbytes == 4 and rng.random() < 0.3:
                nbytes = min(2, nbytes)
            out += self.place(names, byte, nbytes, receivers)
            byte += nbytes
            if rng.random() < 0.08:
                byte += 1  # an unused byte, as real layouts have
        return out

    def layout(self, size: int, receivers: list[str]) -> list[_Signal]:
        rng = self.rng
        names: set[str] = set()
        if size >= 4 and rng.random() < 0.12:
            mux = self.new_signal(names, 0, 8, 1, receivers)
            mux.name, mux.mux, mux.signed, mux.factor, mux.offset, mux.unit = (
                f"Mux_{len(names)}", "M", False, 1, 0, "")
            mux.minimum, mux.maximum, mux.values, mux.start = 0, 255, None, 0
            names.add(mux.name)
            plain_end = rng.randint(1, max(1, size // 3))
            out = [mux] + self.fill(names, 1, plain_end, receivers)
            for value in sorted(rng.sample(range(16), rng.randint(2, 6))):
                group = self.fill(names, plain_end, size, receivers)
                for s in group:
                    s.mux = f"m{value}"
                out += group
            return out
        limit = size if size <= 8 else rng.randint(size // 2, size)
        return self.fill(names, 0, limit, receivers)

    def message_sections(self, can_id, extended, fd, size, transmitter, signals) -> None:
        rng = self.rng
        if rng.random() < 0.1:
            extra = rng.choice([n for n in self.nodes if n != transmitter])
            self.tx.append(f"BO_TX_BU_ {can_id} : {transmitter},{extra};")
        if rng.random() < 0.5:
            self.cm.append(self.comment(f"CM_ BO_ {can_id} ", multi_line=True))
        if rng.random() < 0.75:
            self.ba.append(f'BA_ "GenMsgCycleTime" BO_ {can_id} {rng.choice((10, 20, 50, 100, 100, 200, 500, 1000))};')
        if rng.random() < 0.4:
            self.ba.append(f'BA_ "GenMsgSendType" BO_ {can_id} {rng.randint(0, len(MSG_SEND_TYPES) - 1)};')
        if fd or extended or rng.random() < 0.3:
            vff = (15 if extended else 14) if fd else (1 if extended else 0)
            self.ba.append(f'BA_ "VFrameFormat" BO_ {can_id} {vff};')
        for s in signals:
            if rng.random() < 0.3:
                self.cm.append(self.comment(f"CM_ SG_ {can_id} {s.name} ", multi_line=True))
            if rng.random() < 0.2:
                self.ba.append(f'BA_ "GenSigStartValue" SG_ {can_id} {s.name} {rng.randint(0, 3)};')
            if rng.random() < 0.08:
                self.ba.append(f'BA_ "GenSigSendType" SG_ {can_id} {s.name} {rng.randint(0, len(SIG_SEND_TYPES) - 1)};')
            if rng.random() < 0.03:
                self.ba.append(f'BA_ "SigFactorPrecision" SG_ {can_id} {s.name} {num(rng.choice((0.5, 0.25, 0.01)))};')
            if rng.random() < 0.03:
                self.ba_rel.append(f'BA_REL_ "GenSigTimeoutTime" BU_SG_REL_ {s.receivers[0]} SG_ {can_id} {s.name} '
                                   f"{rng.choice((100, 250, 500, 1000))};")
            if s.values:
                pairs = " ".join(f'{v} "{rng.choice(VALUE_TEXTS)}"' for v in range(s.values - 1, -1, -1))
                self.val.append(f"VAL_ {can_id} {s.name} {pairs} ;")
            if s.is_float:
                self.sig_valtype.append(f"SIG_VALTYPE_ {can_id} {s.name} : 1;")
        if len(signals) >= 3 and rng.random() < 0.1:
            members = rng.sample([s.name for s in signals], rng.randint(2, min(6, len(signals))))
            self.sig_group.append(f"SIG_GROUP_ {can_id} {members[0]}Grp {rng.randint(1, 3)} : {' '.join(members)};")
        if rng.random() < 0.03:
            self.environment_variable()

    def environment_variable(self) -> None:
        rng = self.rng
        self.env_count += 1
        name = f"Env{rng.choice(SIGNAL_SUBJECTS)}{rng.choice(SIGNAL_QUANTITIES)}_{self.env_count}"
        kind = rng.choice((0, 0, 1, 2))
        access = rng.choice(self.nodes)
        if kind == 2:
            self.ev.append(f'EV_ {name}: 2 [0|0] "" 0 {self.env_count} DUMMY_NODE_VECTOR8000 {access};')
        else:
            low, high = rng.choice(((0, 1), (0, 100), (-40, 215), (0, 65535), (-1.5, 1.5)))
            unit = rng.choice(("", "%", "degC", "V"))
            nodes = ",".join(rng.sample(self.nodes, rng.randint(1, 3)))
            self.ev.append(f'EV_ {name}: {kind} [{num(low)}|{num(high)}] "{unit}" {num(low)} {self.env_count} '
                           f"DUMMY_NODE_VECTOR{rng.randint(0, 3)} {nodes};")
            if high == 1:
                self.val.append(f'VAL_ {name} 1 "On" 0 "Off" ;')
        self.cm.append(self.comment(f"CM_ EV_ {name} ", multi_line=False))
        if rng.random() < 0.5:
            self.ba.append(f'BA_ "EnvVarCategory" EV_ {name} "{rng.choice(("Input", "Output", "Calibration"))}";')

    # -- trailing sections ------------------------------------------------

    def definitions(self) -> list[str]:
        return [
            'BA_DEF_  "BusType" STRING ;',
            'BA_DEF_  "DBName" STRING ;',
            'BA_DEF_  "Manufacturer" STRING ;',
            'BA_DEF_  "Baudrate" INT 0 1000000;',
            'BA_DEF_ BU_  "NodeLayerModules" STRING ;',
            'BA_DEF_ BU_  "ECU_Address" HEX 0 255;',
            'BA_DEF_ BU_  "ILUsed" ENUM  "No","Yes";',
            'BA_DEF_ BO_  "GenMsgCycleTime" INT 0 65535;',
            'BA_DEF_ BO_  "GenMsgSendType" ENUM  ' + ",".join(f'"{t}"' for t in MSG_SEND_TYPES) + ";",
            'BA_DEF_ BO_  "VFrameFormat" ENUM  ' + ",".join(f'"{t}"' for t in VFRAME_FORMATS) + ";",
            'BA_DEF_ BO_  "GenMsgDelayTime" INT 0 1000;',
            'BA_DEF_ SG_  "GenSigStartValue" INT 0 2147483647;',
            'BA_DEF_ SG_  "GenSigSendType" ENUM  ' + ",".join(f'"{t}"' for t in SIG_SEND_TYPES) + ";",
            'BA_DEF_ SG_  "SigFactorPrecision" FLOAT 0 1;',
            'BA_DEF_ EV_  "EnvVarCategory" STRING ;',
            'BA_DEF_REL_ BU_SG_REL_  "GenSigTimeoutTime" INT 0 65535;',
            'BA_DEF_REL_ BU_BO_REL_  "GenMsgTimeoutTime" INT 0 65535;',
            'BA_DEF_REL_ BU_EV_REL_  "EvNodeAccess" ENUM  "Read","Write","ReadWrite";',
            'BA_DEF_DEF_  "BusType" "CAN";',
            'BA_DEF_DEF_  "DBName" "";',
            'BA_DEF_DEF_  "Manufacturer" "";',
            'BA_DEF_DEF_  "Baudrate" 500000;',
            'BA_DEF_DEF_  "NodeLayerModules" "";',
            'BA_DEF_DEF_  "ECU_Address" 0;',
            'BA_DEF_DEF_  "ILUsed" "No";',
            'BA_DEF_DEF_  "GenMsgCycleTime" 0;',
            'BA_DEF_DEF_  "GenMsgSendType" "NoMsgSendType";',
            'BA_DEF_DEF_  "VFrameFormat" "StandardCAN";',
            'BA_DEF_DEF_  "GenMsgDelayTime" 0;',
            'BA_DEF_DEF_  "GenSigStartValue" 0;',
            'BA_DEF_DEF_  "GenSigSendType" "Cyclic";',
            'BA_DEF_DEF_  "SigFactorPrecision" 0.01;',
            'BA_DEF_DEF_  "EnvVarCategory" "";',
            'BA_DEF_DEF_REL_ "GenSigTimeoutTime" 0;',
            'BA_DEF_DEF_REL_ "GenMsgTimeoutTime" 0;',
            'BA_DEF_DEF_REL_ "EvNodeAccess" "Read";',
        ]

    def trailer(self) -> str:
        network = ['BA_ "BusType" "CAN";', f'BA_ "DBName" "Powertrain{self.rng.randint(1, 9)}";',
                   'BA_ "Manufacturer" "Generated";', 'BA_ "Baudrate" 500000;']
        parts = [self.tx, [""], self.ev, [""], self.cm, self.definitions(), network + self.ba, self.ba_rel,
                 self.val, self.sig_group, self.sig_valtype]
        return "\n".join(line for part in parts for line in part) + "\n"


def dbc_text(size_bytes: int, seed: int = 1) -> str:
    """A DBC text of at least size_bytes bytes (ASCII)."""
    gen = DbcGenerator(seed)
    head = gen.header()
    messages = []
    total = len(head)
    index = 0
    # The trailing sections grow with the messages; count them as they come.
    trailing = 0
    counted = {name: 0 for name in ("tx", "ev", "cm", "ba", "ba_rel", "val", "sig_group", "sig_valtype")}
    while total + trailing < size_bytes or index == 0:
        text = gen.message(index)
        messages.append(text)
        total += len(text)
        for name in counted:
            part = getattr(gen, name)
            trailing += sum(len(line) + 1 for line in part[counted[name]:])
            counted[name] = len(part)
        index += 1
    return head + "".join(messages) + gen.trailer()


# ---------------------------------------------------------------------------
# NCF

NCF_NODE_KINDS = [
    "Step_Motor", "Window_Lifter", "Seat_Heater", "Mirror_Adjust", "Rain_Sensor", "Light_Sensor", "Wiper_Drive",
    "Sunroof", "Climate_Flap", "Door_Lock", "Switch_Panel", "Ambient_Light", "Fan_Control", "Battery_Sensor",
    "Steering_Switch", "Seat_Motor", "Humidity_Sensor", "Water_Pump", "Shutter", "Trunk_Latch",
]
NCF_SIGNAL_WORDS = [
    "Position", "Speed", "Temp", "Current", "Voltage", "Command", "State", "Fault", "Counter", "Level",
    "Target", "Humidity", "Light", "Rain", "Duty", "Angle", "Request", "Ack", "Mode", "Error",
]
NCF_SUPPLIERS = [0x0005, 0x0012, 0x0033, 0x004A, 0x00B1, 0x0101, 0x7FFF]
WAKE_UP_FORMS = ["yes", "no", '"yes"', '"no"']


def _kbps(value: float) -> str:
    return f"{num(value)} kbps"


class NcfGenerator:
    def __init__(self, seed: int) -> None:
        self.rng = random.Random(seed)

    def general(self, index: int) -> list[str]:
        rng = self.rng
        supplier = rng.choice(NCF_SUPPLIERS)
        lines = [
            "  general {",
            f'    LIN_protocol_version = "{rng.choice(("2.0", "2.1", "2.2"))}";',
            f"    supplier = 0x{supplier:04X};" if rng.random() < 0.8 else f"    supplier = {supplier};",
            f"    function = 0x{rng.randint(0, 0xFFFF):04X};",
            f"    variant = {rng.randint(0, 255)};",
        ]
        form = index % 5
        if form == 0:
            lines.append(f"    bitrate = automatic min {_kbps(rng.choice((1, 2.4, 9.6)))} max {_kbps(rng.choice((19.2, 20)))};")
        elif form == 1:
            lines.append("    bitrate = automatic;" if rng.random() < 0.5 else f"    bitrate = automatic max {_kbps(20)};")
        elif form == 2:
            rates = rng.sample((2.4, 4.8, 9.6, 10.417, 19.2, 20), rng.randint(1, 4))
            lines.append("    bitrate = select { " + ", ".join(_kbps(r) for r in sorted(rates)) + " };")
        elif form == 3:
            lines.append(f"    bitrate = automatic min {_kbps(2.4)};")
        else:
            lines.append(f"    bitrate = {_kbps(rng.choice((9.6, 10.417, 19.2, 20)))};")
        if rng.random() < 0.8:
            lines.append(f"    sends_wake_up_signal = {rng.choice(WAKE_UP_FORMS)};")
        if rng.random() < 0.8:
            lines.append(f"    volt_range = {num(rng.choice((6.5, 7, 8)))}, {num(rng.choice((16, 18, 18.5)))};")
        if rng.random() < 0.7:
            lines.append(f"    temp_range = {rng.choice((-40, -30))}, {rng.choice((85, 105, 125))};")
        if rng.random() < 0.6:
            lines.append(f'    conformance = "{rng.choice(("LIN2.0", "LIN2.1", "LIN2.2A"))}";')
        lines.append("  }")
        return lines

    def diagnostic(self, index: int) -> list[str]:
        rng = self.rng
        lines = ["  diagnostic {"]
        form = index % 3
        base = rng.randint(1, 0x70)
        if form == 0:
            lines.append(f"    NAD = 0x{base:02X};" if rng.random() < 0.5 else f"    NAD = {base};")
        elif form == 1:
            lines.append(f"    NAD = {base} to {base + rng.randint(1, 8)};")
        else:
            nads = [base + i * rng.randint(1, 3) for i in range(rng.randint(2, 5))]
            lines.append("    NAD = " + ", ".join(f"0x{n:02X}" for n in nads) + ";")
        # Every optional clause, each often enough.
        if rng.random() < 0.8:
            lines.append(f"    diagnostic_class = {rng.randint(1, 3)};")
        if rng.random() < 0.7:
            lines.append(f"    P2_min = {num(rng.choice((50, 100, 12.5)))} ms;")
        if rng.random() < 0.7:
            lines.append(f"    ST_min = {num(rng.choice((0, 10, 20, 40)))} ms;")
        if rng.random() < 0.6:
            lines.append(f"    N_As_timeout = {rng.choice((1000, 500))} ms;")
        if rng.random() < 0.6:
            lines.append(f"    N_Cr_timeout = {rng.choice((1000, 500))} ms;")
        if rng.random() < 0.8:
            sids = sorted(rng.sample((0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0x22, 0x2E), rng.randint(1, 6)))
            lines.append("    support_sid { " + ", ".join(f"0x{s:02X}" for s in sids) + " };")
        if rng.random() < 0.6:
            lines.append(f"    max_message_length = {rng.choice((6, 32, 4095))};")
        lines.append("  }")
        return lines

    def frames(self, node: str, encodings: list[str]) -> tuple[list[str], list[str]]:
        rng = self.rng
        lines = ["  frames {"]
        names: list[str] = []
        for f in range(rng.randint(3, 12)):
            kind = "publish" if f % 3 != 2 else "subscribe"
            length = rng.choice((1, 2, 2, 4, 4, 8, 8, 8))
            lines.append(f"    {kind} {node}_{'Pub' if kind == 'publish' else 'Sub'}Frm{f} {{")
            lines.append(f"      length = {length};")
            if rng.random() < 0.6:
                lines.append(f"      min_period = {rng.choice((5, 10, 20))} ms;")
            if rng.random() < 0.7:
                lines.append(f"      max_period = {rng.choice((50, 100, 200, 1000))} ms;")
            if rng.random() < 0.15:
                lines.append(f"      event_triggered_frame = ETF_{node}_{f};")
            if rng.random() < 0.95:
                lines.append("      signals {")
                bit = 0
                while bit < length * 8:
                    remaining = length * 8 - bit
                    if remaining >= 16 and rng.random() < 0.12:
                        nbytes = rng.randint(2, min(8, remaining // 8))
                        size = nbytes * 8
                        init = "{ " + ", ".join(f"0x{rng.choice((0, 0xFF)):02X}" for _ in range(nbytes)) + " }"
                    else:
                        size = min(rng.choice((1, 1, 2, 4, 8, 8, 16)), remaining)
                        init = str(rng.randint(0, (1 << size) - 1) if rng.random() < 0.3 else 0)
                        if rng.random() < 0.2:
                            init = f"0x{int(init):X}"
                    name = f"{rng.choice(NCF_SIGNAL_WORDS)}_{f}_{bit}"
                    names.append(name)
                    props = [f"size = {size};", f"init_value = {init};", f"offset = {bit};"]
                    if rng.random() < 0.25:
                        rng.shuffle(props)
                    if encodings and rng.random() < 0.7:
                        props.append(f"{rng.choice(encodings)};")
                    lines.append(f"        {name} {{ {' '.join(props)} }}")
                    bit += size + (1 if rng.random() < 0.1 else 0)
                lines.append("      }")
            lines.append("    }")
        lines.append("  }")
        return lines, names

    def encoding_values(self) -> list[str]:
        rng = self.rng
        form = rng.random()
        if form < 0.08:
            return ["bcd_value;"]
        if form < 0.14:
            return ["ascii_value;"]
        out = []
        for v in range(rng.randint(0, 4)):
            text = f', "{rng.choice(VALUE_TEXTS)}"' if rng.random() < 0.85 else ""
            out.append(f"logical_value, {v}{text};")
        if rng.random() < 0.7:
            top = rng.choice((199, 250, 254, 1023))
            unit = rng.choice(('"deg"', '"%"', '"V"', '"\u00b0C"', '"rpm"', '"mA"'))
            scale, offset = rng.choice(((1, 0), (0.5, -40), (1.8, 0), (0.1, 0), (0.25, -10)))
            text = f", {unit}" if rng.random() < 0.9 else ""
            out.append(f"physical_value, {len(out)}, {top}, {num(scale)}, {num(offset)}{text};")
            if rng.random() < 0.5:
                out.append(f'logical_value, {top + 1}, "out of range";')
        if rng.random() < 0.1:
            out.append("bcd_value;")
        return out or ["ascii_value;"]

    def node(self, index: int) -> str:
        rng = self.rng
        name = f"{rng.choice(NCF_NODE_KINDS)}_{index}"
        encodings = [f"{rng.choice(NCF_SIGNAL_WORDS)}_Enc{e}" for e in range(rng.randint(2, 8))]
        lines = [f"node {name} {{"] + self.general(index) + self.diagnostic(index)
        has_encoding = rng.random() < 0.9
        frame_lines, signals = self.frames(f"N{index}", encodings if has_encoding else [])
        lines += frame_lines
        if has_encoding:
            lines.append("  encoding {")
            for enc in encodings:
                lines.append(f"    {enc} {{ " + " ".join(self.encoding_values()) + " }")
            lines.append("  }")
        lines.append("  status_management {")
        lines.append(f"    response_error = {rng.choice(signals) if signals else 'Error_0'};")
        if signals and rng.random() < 0.6:
            lines.append("    fault_state_signals = " + ", ".join(rng.sample(signals, min(len(signals), rng.randint(1, 3)))) + ";")
        lines.append("  }")
        if rng.random() < 0.6:
            text = sentence(rng, 4, 16)
            if rng.random() < 0.2:
                text += "\n" + sentence(rng, 3, 10)
            lines.append(f'  free_text {{ "{text}" }}')
        lines.append("}")
        return "\n".join(lines) + "\n\n"


def ncf_text(size_bytes: int, seed: int = 1) -> str:
    """An NCF text of at least size_bytes bytes (one byte per character, ISO 8859-1)."""
    gen = NcfGenerator(seed)
    parts = ["node_capability_file;\n", f'LIN_language_version = "{gen.rng.choice(("2.1", "2.2"))}";\n\n']
    total = sum(map(len, parts))
    index = 0
    while total < size_bytes or index == 0:
        text = gen.node(index)
        parts.append(text)
        total += len(text)
        index += 1
    return "".join(parts)


# ---------------------------------------------------------------------------

ENCODINGS = {"dbc": "ascii", "ncf": "latin-1"}


def generate(kind: str, size_bytes: int, seed: int = 1) -> bytes:
    text = dbc_text(size_bytes, seed) if kind == "dbc" else ncf_text(size_bytes, seed)
    return text.encode(ENCODINGS[kind])


def write(kind: str, size_bytes: int, path: str, seed: int = 1) -> int:
    data = generate(kind, size_bytes, seed)
    with open(path, "wb") as out:
        out.write(data)
    return len(data)


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("kind", choices=("dbc", "ncf"))
    parser.add_argument("--size-mb", type=float, required=True, help="size in MB of 1,000,000 bytes (may be fractional)")
    parser.add_argument("-o", "--output", required=True, help="file to write ('-' for standard output)")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args(argv)
    size = max(1, int(args.size_mb * MB))
    if args.output == "-":
        sys.stdout.buffer.write(generate(args.kind, size, args.seed))
    else:
        written = write(args.kind, size, args.output, args.seed)
        print(f"{args.output}: {written} bytes", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
