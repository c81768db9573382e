"""Small texts the busdb tests read, as str; each test encodes them as it needs; and what the
oracle tests need to know of where busdb and cantools differ."""

from pathlib import Path
from typing import Any

REPOSITORY = Path(__file__).resolve().parents[2]
VEHICLE_DBC = REPOSITORY / "examples" / "data" / "vehicle.dbc"
BODY_NODE_NCF = REPOSITORY / "examples" / "data" / "body_node.ncf"
CORPUS = REPOSITORY.parent / "shared" / "corpus" / "opendbc"

# Non-ASCII text in every kind of string a DBC file holds, all of it in
# Windows-1252 too; long names; escapes; a value given as an enum index.
WORLD_DBC = r"""VERSION "Welt 1 ä"

BU_: Steuergeraet_Mit_Sehr_Langem_Nam Anzeige

VAL_TABLE_ Stufen 0 "Aus" 1 "Stufe ½" ;

BO_ 2147483905 Motordaten_Mit_Einem_Sehr_Langen: 8 Steuergeraet_Mit_Sehr_Langem_Nam
 SG_ Temperatur_Mit_Einem_Sehr_Langen : 0|8@1- (0.5,-40) [-40|87.5] "°C" Anzeige,Vector__XXX
 SG_ Druck : 8|16@0+ (1,0) [0|0] "€/m²" Anzeige

BO_ 300 Leer: 0 Vector__XXX

CM_ "Netz für Prüfstände";
CM_ BU_ Anzeige "Kombiinstrument, \"Tacho\"";
CM_ BO_ 2147483905 "Größe in Byte";
CM_ SG_ 2147483905 Druck "Öldruck \\ Rücklauf";

BA_DEF_ BU_ "SystemNodeLongSymbol" STRING ;
BA_DEF_ BO_ "SystemMessageLongSymbol" STRING ;
BA_DEF_ SG_ "SystemSignalLongSymbol" STRING ;
BA_DEF_ BO_ "GenMsgCycleTime" INT 0 10000;
BA_DEF_ BO_ "GenMsgSendType" ENUM "Cyclic","Spontan","Ereignis";
BA_DEF_ SG_ "GenSigStartValue" FLOAT -100 100;
BA_DEF_ "Hersteller" STRING ;
BA_DEF_ BU_ "Adresse" HEX 0 255;
BA_DEF_DEF_ "SystemNodeLongSymbol" "";
BA_DEF_DEF_ "SystemMessageLongSymbol" "";
BA_DEF_DEF_ "SystemSignalLongSymbol" "";
BA_DEF_DEF_ "GenMsgCycleTime" 100;
BA_DEF_DEF_ "GenMsgSendType" "Cyclic";
BA_DEF_DEF_ "GenSigStartValue" 0;
BA_DEF_DEF_ "Hersteller" "Müller";
BA_ "SystemNodeLongSymbol" BU_ Steuergeraet_Mit_Sehr_Langem_Nam "Steuergeraet_Mit_Sehr_Langem_Namen_Über_32";
BA_ "SystemMessageLongSymbol" BO_ 2147483905 "Motordaten_Mit_Einem_Sehr_Langen_Namen";
BA_ "SystemSignalLongSymbol" SG_ 2147483905 Temperatur_Mit_Einem_Sehr_Langen "Temperatur_Mit_Einem_Sehr_Langen_Namen";
BA_ "GenMsgSendType" BO_ 300 2;
BA_ "GenMsgCycleTime" BO_ 300 0;
BA_ "GenSigStartValue" SG_ 2147483905 Druck 12.5;
BA_ "Adresse" BU_ Anzeige 32;

VAL_ 2147483905 Druck 0 "drucklos" 255 "Überdruck" ;

SIG_GROUP_ 2147483905 Gruppe 1 : Temperatur_Mit_Einem_Sehr_Langen Druck;
"""

# The same in an NCF file: string literals with non-ASCII text.
WORLD_NCF = """node_capability_file ;
LIN_language_version = "2.1" ;
node Tuermodul {
  general {
    LIN_protocol_version = "2.1" ;
    supplier = 0x005A ;
    function = 0x0101 ;
    variant = 1 ;
    bitrate = 19.2 kbps ;
  }
  diagnostic {
    NAD = 0x10 ;
  }
  frames {
    publish Status {
      length = 2 ;
      signals {
        Position { size = 8 ; init_value = 0 ; offset = 0 ; Kodierung ; }
      }
    }
  }
  encoding {
    Kodierung {
      physical_value, 0, 200, 0.5, 0, "°" ;
      logical_value, 255, "ungültig €" ;
    }
  }
  status_management {
    response_error = Position ;
  }
  free_text {
    "Tür vorne links"
  }
}
"""


def unmarked_switch_signals(message: Any) -> set[str]:
    """The signals of a busdb message whose SG_MUL_VAL_ names a switch the file does not mark M:
    busdb selects them by it, cantools never decodes them."""
    switches = {s.name for s in message.signals if s.is_multiplexer}
    return {s.name for s in message.signals if s.multiplexer_signal not in switches | {None}}
