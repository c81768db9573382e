"""Small NCF texts and helpers shared by the ferrow tests."""

import ferrow

# The classes of the module, in registration order.
CLASSES = [
    "Diagnostic",
    "NcfInitValue",
    "NcfBitrateDefinition",
    "NcfGeneralDef",
    "NcfDiagnosticDef",
    "NcfSignalProperties",
    "NcfSignalDef",
    "NcfFrameProperties",
    "NcfSingleFrame",
    "NcfLogicalValue",
    "NcfPhysicalRange",
    "NcfEncodingValue",
    "NcfEncodingEntry",
    "NcfStatusManagement",
    "NcfNodeDef",
    "NcfFile",
    "NcfParser",
]

# The attributes of each class, in field order.
FIELDS = {
    "Diagnostic": ["severity", "file", "line", "column", "message"],
    "NcfInitValue": ["is_array", "scalar", "array_values"],
    "NcfBitrateDefinition": ["type", "min_br", "max_br", "rates", "fixed_rate"],
    "NcfGeneralDef": [
        "protocol_version",
        "supplier_id",
        "function_id",
        "variant_id",
        "bitrate",
        "sends_wake_up_signal",
        "volt_from",
        "volt_to",
        "temp_from",
        "temp_to",
        "conformance",
    ],
    "NcfDiagnosticDef": [
        "nad_lhs",
        "nad_rhs",
        "nad_list",
        "diagnostic_class",
        "p2_min",
        "st_min",
        "n_as_timeout",
        "n_cr_timeout",
        "support_sids",
        "max_message_length",
    ],
    "NcfSignalProperties": ["init_value", "size", "offset", "encoding_name"],
    "NcfSignalDef": ["name", "properties"],
    "NcfFrameProperties": ["length", "min_period", "max_period", "event_triggered_frame"],
    "NcfSingleFrame": ["kind", "name", "properties", "signals"],
    "NcfLogicalValue": ["signal_value", "text_info"],
    "NcfPhysicalRange": ["min_value", "max_value", "scale", "offset_val", "text_info"],
    "NcfEncodingValue": ["type", "logical_value", "physical_range"],
    "NcfEncodingEntry": ["name", "values"],
    "NcfStatusManagement": ["response_error", "fault_state_signals"],
    "NcfNodeDef": ["name", "general", "diagnostic", "frames", "encodings", "status", "free_text"],
    "NcfFile": ["filename", "language_version", "nodes"],
}

# Two nodes: Door uses every clause the format has, Min only the mandatory ones.
SAMPLE = """\
node_capability_file;
LIN_language_version = "2.1";
node Door {
  general {
    LIN_protocol_version = "2.1";
    supplier = 0x7FFF;
    function = 2;
    variant = 3;
    bitrate = select { 9.6 kbps, 19.2 kbps };
    sends_wake_up_signal = yes;
    volt_range = 7, 18.5;
    temp_range = -40, 85;
    conformance = "LIN2.1";
  }
  diagnostic {
    NAD = 1, 2, 3;
    diagnostic_class = 2;
    P2_min = 50 ms;
    ST_min = 0 ms;
    N_As_timeout = 1000 ms;
    N_Cr_timeout = 12.5 ms;
    support_sid { 0xB0, 0xB2 };
    max_message_length = 6;
  }
  frames {
    publish Status {
      length = 2;
      min_period = 10 ms;
      max_period = 100 ms;
      event_triggered_frame = Event;
      signals {
        Speed { size = 8; init_value = 3; offset = 0; SpeedEnc; }
        Raw { size = 16; init_value = { 0, 255 }; offset = 8; }
      }
    }
    subscribe Command { length = 1; }
  }
  encoding {
    SpeedEnc {
      logical_value, 0, "off";
      logical_value, 1;
      physical_value, 2, 254, 0.5, -10, "km/h";
      bcd_value;
    }
  }
  status_management {
    response_error = Speed;
    fault_state_signals = Speed, Raw;
  }
  free_text { "door module" }
}
node Min {
  general { LIN_protocol_version = "2.0"; supplier = 1; function = 2; variant = 0; bitrate = automatic; }
  diagnostic { NAD = 7; }
  frames { }
  status_management { response_error = Err; }
}
"""

# One object of every record class reachable from SAMPLE, by path.
RECORD_PATHS = {
    "NcfFile": "",
    "NcfNodeDef": "nodes.0",
    "NcfGeneralDef": "nodes.0.general",
    "NcfBitrateDefinition": "nodes.0.general.bitrate",
    "NcfDiagnosticDef": "nodes.0.diagnostic",
    "NcfSingleFrame": "nodes.0.frames.0",
    "NcfFrameProperties": "nodes.0.frames.0.properties",
    "NcfSignalDef": "nodes.0.frames.0.signals.0",
    "NcfSignalProperties": "nodes.0.frames.0.signals.0.properties",
    "NcfInitValue": "nodes.0.frames.0.signals.0.properties.init_value",
    "NcfEncodingEntry": "nodes.0.encodings.0",
    "NcfEncodingValue": "nodes.0.encodings.0.values.0",
    "NcfLogicalValue": "nodes.0.encodings.0.values.0.logical_value",
    "NcfPhysicalRange": "nodes.0.encodings.0.values.2.physical_range",
    "NcfStatusManagement": "nodes.0.status",
}

GENERAL = 'general { LIN_protocol_version = "2.1"; supplier = 1; function = 2; variant = 3; bitrate = 19.2 kbps; }'
DIAGNOSTIC = "diagnostic { NAD = 7; }"
FRAMES = "frames { }"
STATUS = "status_management { response_error = Err; }"


def node_text(name="N", general=GENERAL, diagnostic=DIAGNOSTIC, frames=FRAMES, encoding="", status=STATUS):
    """A node block with the given sections; the defaults are the smallest valid ones."""
    return f"node {name} {{\n{general}\n{diagnostic}\n{frames}\n{encoding}\n{status}\n}}\n"


def file_text(*nodes):
    return 'node_capability_file;\nLIN_language_version = "2.1";\n' + "".join(nodes)


def parse(content, filename="sample.ncf"):
    """The parsed file and the diagnostics of one parse."""
    parser = ferrow.NcfParser(filename, content)
    return parser.parse(), parser.get_diagnostics()


def sample():
    return parse(SAMPLE)[0]


def dig(obj, path):
    """Follows a dotted path of attribute names and list indices ("nodes.0.general")."""
    for step in filter(None, path.split(".")):
        obj = obj[int(step)] if step.isdigit() else getattr(obj, step)
    return obj
