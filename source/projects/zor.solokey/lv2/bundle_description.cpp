// Writes the bundle's description, manifest.ttl and zor.solokey.ttl, from the port table and the
// voice's texts: run by the build, so the description never differs from the code.
//
//     zor-lv2-description FOLDER BINARY VERSION
//
// BINARY is the plug-in library's file name in the bundle, VERSION the project's (major.minor.micro).

#include "plugin_ports.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

using namespace zor::lv2;

// A Turtle string: quotes and backslashes escaped.
std::string quoted(const std::string& text) {
    // The surrounding quotes are added here, so callers pass bare text: say "hi" comes out as "say
    // \"hi\"".
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// A host reads this file first and follows rdfs:seeAlso to the full description, so the name there
// must stay the one main() writes. The binary's name goes in unescaped as a URI relative to the
// bundle.
std::string manifest(const std::string& binary) {
    std::ostringstream out;
    out << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n"
        << '<' << plugin_uri << ">\n"
        << "    a lv2:Plugin ;\n"
        << "    lv2:binary <" << binary << "> ;\n"
        << "    rdfs:seeAlso <zor.solokey.ttl> .\n";
    return out.str();
}

// Writes one port block with no separator after it: plugin() puts the commas between ports and the
// full stop after the last. `direction` is the class name without its lv2: prefix.
void atom_port(std::ostream& out, port_index index, const char* direction, const char* symbol, const char* name,
               bool designated) {
    out << "    [\n"
        << "        a lv2:" << direction << " , atom:AtomPort ;\n"
        << "        atom:bufferType atom:Sequence ;\n"
        << "        atom:supports midi:MidiEvent ;\n";
    // The designation tells a host which input is the main one for control events; of the two atom
    // ports only MIDI In asks for it.
    if (designated)
        out << "        lv2:designation lv2:control ;\n";
    // An unscoped enumerator prints as its number, midi_in as 0 and midi_out as 1. The host passes
    // the same number to connect_port(), so the order of port_index is part of the interface.
    out << "        lv2:index " << index << " ;\n"
        << "        lv2:symbol " << quoted(symbol) << " ;\n"
        << "        lv2:name " << quoted(name) << " ;\n"
        << "    ]";
}

void control(std::ostream& out, const control_port& port) {
    out << "    [\n"
        << "        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << port.index << " ;\n"
        << "        lv2:symbol " << quoted(port.symbol) << " ;\n"
        << "        lv2:name " << quoted(port.name) << " ;\n"
        << "        lv2:default " << port.default_value << " ;\n"
        << "        lv2:minimum " << port.minimum << " ;\n"
        << "        lv2:maximum " << port.maximum << " ;\n";
    // The presence of titles decides the kind of port: an enumeration with a label for each value,
    // or a plain integer.
    if (port.value_titles) {
        out << "        lv2:portProperty lv2:integer , lv2:enumeration ;\n";
        // A title's place in the array is its value, so three titles cover 0 to 2, the range the
        // table gives. Reordering them changes what a stored value means.
        for (std::size_t v = 0; v < port.value_titles->size(); ++v)
            out << "        lv2:scalePoint [ rdfs:label " << quoted((*port.value_titles)[v]) << " ; rdf:value " << v
                << " ] ;\n";
    } else {
        // This branch takes a port without titles to be the channel control, where 0 means every
        // channel; another plain integer port in the table would get the same label.
        out << "        lv2:portProperty lv2:integer ;\n"
            << "        lv2:scalePoint [ rdfs:label \"All channels\" ; rdf:value 0 ] ;\n";
    }
    out << "    ]";
}

std::string plugin(const std::string& version) {
    int major = 0;
    int minor = 0;
    int micro = 0;
    char dot = 0;
    // Reading 1.4.2 gives 1, 4 and 2, each point going into `dot`. The major number is read only
    // to get past it, since LV2 has just a minor and a micro version; parts left out at the end
    // stay 0.
    std::istringstream(version) >> major >> dot >> minor >> dot >> micro;
    std::ostringstream out;
    out << "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
           "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
           "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
           "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
           "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n"
        << '<' << plugin_uri << ">\n"
        << "    a lv2:Plugin , lv2:MIDIPlugin , doap:Project ;\n"
        << "    doap:name \"zor.solokey\" ;\n"
        << "    doap:license <http://opensource.org/licenses/mit> ;\n"
        << "    doap:maintainer [ foaf:name \"Quillonworks\" ] ;\n"
        << "    lv2:minorVersion " << minor << " ;\n"
        << "    lv2:microVersion " << micro << " ;\n"
        << "    rdfs:comment "
        << quoted(std::string(zor::voice_description) +
                  " Load it on a MIDI track before a synthesizer: of the keys held on a channel it plays one "
                  "note at a time, chosen by the priority (last, low or high note), and hands over from note to "
                  "note by the legato mode. Each MIDI channel has a voice of its own, or only the channel chosen "
                  "plays and the others pass through; every other event passes through in order. The sustain "
                  "pedal holds the line; All Notes Off and All Sound Off clear it.")
        << " ;\n"
        << "    lv2:requiredFeature urid:map ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable ;\n"
        << "    lv2:port\n";
    atom_port(out, midi_in, "InputPort", "midi_in", "MIDI In", true);
    out << " ,\n";
    atom_port(out, midi_out, "OutputPort", "midi_out", "MIDI Out", false);
    // The controls follow in table order, each after its own comma, so a port added to the table
    // is described without a change here.
    for (const control_port& port : control_ports) {
        out << " ,\n";
        control(out, port);
    }
    out << " .\n";
    return out.str();
}

bool write(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    // Closing flushes what is still buffered, so a failed write shows in the stream's state only
    // after it. A file that could not be opened fails the same test, a missing folder included,
    // since the stream creates none.
    file.close();
    if (file)
        return true;
    std::cerr << "zor-lv2-description: cannot write " << path << '\n';
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: zor-lv2-description FOLDER BINARY VERSION\n";
        return 2;
    }
    const std::string folder = argv[1];
    // The second file is not tried when the first fails. The exit code is 0 for both written and 1
    // for a failure, so a build step can stop on it.
    return write(folder + "/manifest.ttl", manifest(argv[2])) && write(folder + "/zor.solokey.ttl", plugin(argv[3]))
               ? 0
               : 1;
}
