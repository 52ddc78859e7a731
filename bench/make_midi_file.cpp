// zor-midi-file band|drums N OUT.mid: writes a benchmark's MIDI file (midi_files.h), for
// measuring whole runs of `orvel-host render` against other programs on the same file.

#include "midi_files.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const std::string kind = argc == 4 ? argv[1] : "";
    if (kind != "band" && kind != "drums") {
        std::fprintf(stderr, "usage: zor-midi-file band|drums N OUT.mid\n");
        return 2;
    }
    const std::size_t count = std::strtoull(argv[2], nullptr, 10);
    const std::vector<std::uint8_t> file = kind == "band" ? zor::bench::band_file(count) : zor::bench::drum_file(count);
    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "zor-midi-file: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
