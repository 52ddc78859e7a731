// The MIDI file reader and writer on files built byte by byte: what is read, what is written
// back, and where a malformed file stops making sense.

#include "smf_bytes.h"

#include "midi/smf_file.h"
#include "midi/smf_writer.h"
#include "midi/time_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace smf_bytes;
using orvel_runner::midi::read_smf;
using orvel_runner::midi::smf_error;
using orvel_runner::midi::smf_event;
using orvel_runner::midi::smf_file;
using orvel_runner::midi::smf_track;
using orvel_runner::midi::smf_write_error;
using orvel_runner::midi::write_smf;

// Running status, a note-on with velocity 0, a one-byte channel message, meta and system
// exclusive events, and running status going on after a meta event.
const bytes running_status_events{
    0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, // tempo
    0x00, 0xC0, 0x05,                         // program change
    0x00, 0x90, 0x3C, 0x64,                   // note-on 60
    0x10, 0x40, 0x50,                         // running status: note-on 64
    0x81, 0x00, 0x3C, 0x00,                   // 128 ticks later, note-on 60 with velocity 0
    0x00, 0xB0, 0x07, 0x64,                   // controller
    0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7,       // system exclusive
    0x00, 0xF7, 0x01, 0xF7,                   // its escape form
    0x00, 0xFF, 0x01, 0x02, 'h',  'i',        // text
    0x00, 0x40, 0x00,                         // running status after the meta event: controller 64
    0x00, 0x80, 0x40, 0x10,                   // note-off 64
};

// The same events with every status byte written out, as the writer writes them.
const bytes full_status_events{
    0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, //
    0x00, 0xC0, 0x05,                         //
    0x00, 0x90, 0x3C, 0x64,                   //
    0x10, 0x90, 0x40, 0x50,                   //
    0x81, 0x00, 0x90, 0x3C, 0x00,             //
    0x00, 0xB0, 0x07, 0x64,                   //
    0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7,       //
    0x00, 0xF7, 0x01, 0xF7,                   //
    0x00, 0xFF, 0x01, 0x02, 'h',  'i',        //
    0x00, 0xB0, 0x40, 0x00,                   //
    0x00, 0x80, 0x40, 0x10,                   //
};

// A format 1 file as a sequencer writes it: a tempo map in the first track, notes in the others.
const bytes tempo_map_track = track({
    0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, // time signature
    0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,       // tempo
    0x83, 0x60, 0xFF, 0x51, 0x03, 0x06, 0x1A, 0x80, // a faster one after 480 ticks
    0x83, 0x60, 0xFF, 0x51, 0x03, 0x05, 0x16, 0x15, // and another
});
// The two note tracks sit in one run of bytes, so a test can put a foreign chunk between the tempo
// map and them. The first track is named "lead" and holds note 60 for 480 ticks (0x83 0x60 is 3 *
// 128 + 96). The second holds note 48 on the next channel for 960 ticks (0x87 0x40 is 7 * 128 +
// 64).
const bytes note_tracks = join({
    track({0x00, 0xFF, 0x03, 0x04, 'l', 'e', 'a', 'd', 0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00}),
    track({0x00, 0x91, 0x30, 0x50, 0x87, 0x40, 0x81, 0x30, 0x40}),
});
// The 3 in the header counts the tempo map and the two chunks inside note_tracks, and must change
// with them. Every event has its own status byte and a delta time of minimal length, so the writer
// has to give these bytes back unchanged.
const bytes format_1_file = join({header(1, 3, 480), tempo_map_track, note_tracks});

// Builds a channel message as the reader reports it. The third member holds the type of a meta
// event, such as 0x51 for a tempo, and stays 0 for every other status.
smf_event channel(std::uint64_t tick, std::uint8_t status, std::vector<std::uint8_t> data) {
    return {tick, status, 0, std::move(data)};
}

// Delta times add up to absolute ticks: 0x10 puts note 64 at tick 16, and 0x81 0x00, which is 128,
// puts the next event at 144, where all the later ones stay.
TEST(SmfReader, ReadsEveryEventWholeAtItsTick) {
    const smf_file file = read_smf(join({header(0, 1), track(running_status_events)}));
    // Events that came in by running status carry the status they inherited, as 0x90 for note 64.
    // Length bytes are not part of the data, but the closing 0xF7 of a system exclusive event is.
    // The end of track is not listed as an event; it shows only as end_tick.
    const std::vector<smf_event> expected{
        {0, 0xFF, 0x51, {0x07, 0xA1, 0x20}}, channel(0, 0xC0, {0x05}),         channel(0, 0x90, {0x3C, 0x64}),
        channel(16, 0x90, {0x40, 0x50}),     channel(144, 0x90, {0x3C, 0x00}), channel(144, 0xB0, {0x07, 0x64}),
        {144, 0xF0, 0, {0x7E, 0x7F, 0xF7}},  {144, 0xF7, 0, {0xF7}},           {144, 0xFF, 0x01, {'h', 'i'}},
        channel(144, 0xB0, {0x40, 0x00}),    channel(144, 0x80, {0x40, 0x10}),
    };
    EXPECT_EQ(file.format, 0);
    EXPECT_EQ(file.division, 96);
    ASSERT_EQ(file.tracks.size(), 1u);
    EXPECT_EQ(file.tracks[0].events, expected);
    EXPECT_EQ(file.tracks[0].end_tick, 144u);

    // Turns the optional key event into a vector that can be compared in one step. An empty vector
    // stands for an event that is no key event.
    const auto key = [](const smf_event& e) {
        const auto k = orvel_runner::midi::key_event_of(e.view());
        return k ? std::vector<int>{k->channel, k->note, k->velocity} : std::vector<int>{};
    };
    // The indices below count into the expected list: 2 is the note-on for 60 with velocity 0x64,
    // which is 100, 4 the one with velocity 0, 10 the note-off with release velocity 0x10, and 5
    // the controller.
    EXPECT_EQ(key(expected[2]), (std::vector<int>{0, 60, 100}));
    EXPECT_EQ(key(expected[4]), (std::vector<int>{0, 60, 0})) << "a note-on with velocity 0 is a note-off";
    EXPECT_EQ(key(expected[10]), (std::vector<int>{0, 64, 0})) << "the release velocity is not a key velocity";
    EXPECT_EQ(key(expected[5]), std::vector<int>{});
}

// Tick 10 is the case that matters: tracks 0 and 1 have two events each there, and both of track
// 0's come before track 1's. At tick 20 track 0 again goes before track 3.
TEST(SmfReader, MergesTheTracksInTheOrderTheyArePlayed) {
    // At one tick, the tracks in turn and each in its own order; a track may start late or hold
    // nothing but its end.
    const bytes file = join({header(1, 4), track({0x0A, 0xC0, 0x01, 0x00, 0xC0, 0x02, 0x0A, 0xC0, 0x03}),
                             track({0x00, 0xC1, 0x01, 0x0A, 0xC1, 0x02, 0x00, 0xC1, 0x03}), track({}),
                             track({0x05, 0xC2, 0x01, 0x0F, 0xC2, 0x02})});
    const orvel_runner::midi::smf_view view = orvel_runner::midi::smf_view::of(file.data(), file.size());
    orvel_runner::midi::time_order events(view);
    std::vector<std::string> order;
    // The loop ends when next() returns false. Each label reads tick:track.program, and the
    // program numbers count up from 1 within a track, so "10:1.2" is the second event of track 1,
    // at tick 10.
    for (orvel_runner::midi::placed_event placed; events.next(placed);)
        order.push_back(std::to_string(placed.event.tick) + ":" + std::to_string(placed.track) + "." +
                        std::to_string(placed.event.data[0]));
    EXPECT_EQ(order,
              (std::vector<std::string>{"0:1.1", "5:3.1", "10:0.1", "10:0.2", "10:1.2", "10:1.3", "20:0.3", "20:3.2"}));
}

// The check has to decide from a prefix, so it accepts a header that is cut short and one with no
// tracks behind it. The full reader rejects the same six cut-off bytes, as the table of malformed
// files further down shows.
TEST(SmfReader, ChecksTheHeaderFromTheFirstBytesAlone) {
    struct start {
        const char* name;
        bytes first;
        std::size_t offset; // of the error; 0 without one
        // Empty when the bytes are to be accepted.
        std::string error;
    };
    // Offsets point at the field that is wrong: 4 is the chunk length, 8 the format and 10 the
    // track count. The short header chunk is followed by two bytes of the next chunk, which makes
    // 14 bytes in all, so only the length field tells that it is too short.
    const start cases[] = {
        {"a file's header", header(1, 3), 0, ""},
        {"a header cut short: the rest is for the whole file's reading", {'M', 'T', 'h', 'd', 0, 0}, 0, ""},
        {"zeros, as from a device", bytes(14, 0), 0, "not a MIDI file: it does not start with an MThd chunk"},
        {"text", {'h', 'e', 'l', 'l', 'o'}, 0, "not a MIDI file: it does not start with an MThd chunk"},
        {"a short header chunk", join({chunk("MThd", {0, 0, 0, 1}), {'M', 'T'}}), 4,
         "header chunk length 4, expected at least 6"},
        {"format 2", header(2, 1), 8, "format 2 is not supported (only 0 and 1)"},
        {"format 0 with two tracks", header(0, 2), 10, "format 0 with 2 tracks, expected 1"},
    };
    for (const start& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            orvel_runner::midi::check_header(c.first.data(), c.first.size());
            // Reached only when nothing was thrown, so a case that expects an error fails here. A
            // case that expects none fails in the handler instead, where its empty text does not
            // match the message.
            EXPECT_EQ(c.error, "");
        } catch (const smf_error& e) {
            EXPECT_EQ(e.offset(), c.offset);
            EXPECT_EQ(e.what(), c.error);
        }
    }
}

// Only the running status case comes out as different bytes from those that went in. The other
// files are already in the form the writer produces and must survive byte for byte.
TEST(SmfWriter, WritesEveryStatusByteAndGivesBackWhatWasRead) {
    struct written {
        const char* name;
        bytes file;
        bytes as_written;
    };
    const bytes full_status_file = join({header(0, 1), track(full_status_events)});
    // In the last case the division has its top bit set: 0xE7 is -25 as a signed byte, for 25
    // frames a second, and 0x28 gives 40 ticks a frame. The value must pass through reader and
    // writer as it is, not as ticks per quarter note.
    const written cases[] = {
        {"running status is written out", join({header(0, 1), track(running_status_events)}), full_status_file},
        {"format 0 without running status", full_status_file, full_status_file},
        {"format 1 with a tempo map", format_1_file, format_1_file},
        {"a time code division", join({header(0, 1, 0xE728), track({})}), join({header(0, 1, 0xE728), track({})})},
    };
    for (const written& c : cases) {
        SCOPED_TRACE(c.name);
        const smf_file read = read_smf(c.file);
        const bytes out = write_smf(read);
        EXPECT_EQ(out, c.as_written);
        // The bytes may differ from the input, but the contents may not: reading the output again
        // must give an equal file.
        EXPECT_EQ(read_smf(out), read);
    }
}

// Each byte of a delta time carries seven bits, and the top bit says that another byte follows.
// 0x80 is therefore 0x81 0x00, which is 1 * 128 + 0.
TEST(SmfWriter, WritesDeltaTimesInAsFewBytesAsTheyNeed) {
    struct quantity {
        std::uint32_t ticks;
        bytes encoded;
    };
    // The values stand in pairs on both sides of each change in length: 0x7F still fits in one
    // byte and 0x80 needs two, and so on up to 0x0FFFFFFF, the most that four bytes can hold.
    const quantity cases[] = {
        {0, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
        {0x200000, {0x81, 0x80, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const quantity& c : cases) {
        SCOPED_TRACE(c.ticks);
        // The end tick of 0 lies before the event in all cases but the first. The writer then ends
        // the track at the event's own tick, which is why the expected bytes have an end delta of
        // 0.
        const smf_file file{0, 96, {smf_track{{channel(c.ticks, 0xC0, {0x01})}, 0}}};
        const bytes expected = join({header(0, 1), track(join({c.encoded, {0xC0, 0x01}}))});
        EXPECT_EQ(write_smf(file), expected);
        // The same bytes are also read, so the table checks decoding as well as encoding.
        EXPECT_EQ(read_smf(expected).tracks[0].events[0].tick, c.ticks);
    }
}

TEST(SmfWriter, EndsEachTrackNoEarlierThanItsLastEvent) {
    // The event is at tick 50 and the stated end at 10. The end of track is written with a delta
    // of 0 after the event, so it lands on tick 50.
    const smf_file early_end{0, 96, {smf_track{{channel(50, 0xC0, {0x01})}, 10}}};
    EXPECT_EQ(write_smf(early_end), join({header(0, 1), chunk("MTrk", {0x32, 0xC0, 0x01, 0x00, 0xFF, 0x2F, 0x00})}));

    // An end after the last event is kept: the end of track gets a delta of 10, and reading gives
    // 60 again.
    const smf_file late_end{0, 96, {smf_track{{channel(50, 0xC0, {0x01})}, 60}}};
    EXPECT_EQ(read_smf(write_smf(late_end)).tracks[0].end_tick, 60u);
}

TEST(SmfWriter, RefusesWhatAMidiFileCannotHold) {
    // Going from tick 20 to tick 10 would need a delta of -10, and a delta time has no sign. The
    // end tick matches the later event, so the order of the events is all that is left to refuse.
    const smf_file backwards{0, 96, {smf_track{{channel(20, 0xC0, {0x01}), channel(10, 0xC0, {0x02})}, 20}}};
    EXPECT_THROW(write_smf(backwards), smf_write_error);
}

// A filler is a text event of length 0 that uses up the longest delta, 0x0FFFFFFF ticks. Two of
// them and a delta of 5 reach the event at 2 * longest + 5. From there to the end are longest + 2
// ticks, which takes one more filler and a delta of 2.
TEST(SmfWriter, BridgesAGapTooLongForOneDeltaTimeWithEmptyTextEvents) {
    constexpr std::uint64_t longest = 0x0FFFFFFF;
    const bytes longest_delta{0xFF, 0xFF, 0xFF, 0x7F};
    const bytes filler = join({longest_delta, {0xFF, 0x01, 0x00}});
    const smf_file far{0, 96, {smf_track{{channel(2 * longest + 5, 0xC0, {0x01})}, 3 * longest + 7}}};
    const bytes written = write_smf(far);
    EXPECT_EQ(written,
              join({header(0, 1),
                    chunk("MTrk", join({filler, filler, {0x05, 0xC0, 0x01}, filler, {0x02, 0xFF, 0x2F, 0x00}}))}));
    const smf_track read = read_smf(written).tracks[0];
    // The fillers come back as ordinary events, so the one event given has become four, with the
    // program change third. The track that is read therefore differs from the one written, though
    // the event's tick and the end tick are kept. The assertion must stop the test here, since the
    // next line indexes into the list.
    ASSERT_EQ(read.events.size(), 4u);
    EXPECT_EQ(read.events[2], channel(2 * longest + 5, 0xC0, {0x01}));
    EXPECT_EQ(read.end_tick, 3 * longest + 7);
}

TEST(SmfReader, SkipsWhatTheFormatAllows) {
    const smf_file plain = read_smf(format_1_file);
    // Unknown chunks stand before, between and after the tracks, one of them empty, and do not
    // count towards the three tracks announced. The data of "MTrX" would be a broken meta event if
    // the chunk were taken for a track.
    const bytes unknown_chunks = join({header(1, 3, 480), chunk("XFIH", {1, 2, 3}), tempo_map_track,
                                       chunk("MTrX", {0x00, 0xFF}), note_tracks, chunk("zzzz", {})});
    EXPECT_EQ(read_smf(unknown_chunks), plain);

    // The header chunk is 8 bytes long: format 1, 3 tracks, division 0x01E0, which is 480, and two
    // bytes more. The reader must go on from the stated length, as stepping over a fixed 6 bytes
    // would take 0xAB 0xCD for the start of the next chunk.
    const bytes long_header =
        join({chunk("MThd", {0x00, 0x01, 0x00, 0x03, 0x01, 0xE0, 0xAB, 0xCD}), tempo_map_track, note_tracks});
    EXPECT_EQ(read_smf(long_header), plain);
}

TEST(SmfReader, NamesTheOffsetWhereAMalformedFileGoesWrong) {
    struct malformed {
        const char* name;
        bytes file;
        std::size_t offset;
        std::string error;
    };
    const std::size_t data = first_track_data;
    const bytes one_track = header(0, 1);
    // Uses chunk() and not track(), so no end of track is added and each case holds exactly the
    // bytes it lists.
    const auto with_track_data = [&](const bytes& events) { return join({one_track, chunk("MTrk", events)}); };
    // An error in a delta time is placed at its first byte, and one in an event at its status
    // byte, hence data + 1 after a delta of one byte. A bad byte within a message and a truncated
    // meta length have their own positions, data + 3 here. Something found missing at the end is
    // placed there: a header of 14 bytes and an empty track of 12 give 26, and a second such track
    // gives 38.
    const malformed cases[] = {
        {"empty file", {}, 0, "not a MIDI file: it does not start with an MThd chunk"},
        {"another kind of file",
         {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'},
         0,
         "not a MIDI file: it does not start with an MThd chunk"},
        {"truncated chunk header", {'M', 'T', 'h', 'd', 0, 0}, 0, "chunk header runs past the end of the file"},
        {"truncated header chunk",
         {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1},
         4,
         "chunk length 6 runs past the end of the file (2 bytes left)"},
        {"short header chunk", join({chunk("MThd", {0, 0, 0, 1}), track({})}), 4,
         "header chunk length 4, expected at least 6"},
        {"format 2", join({header(2, 1), track({})}), 8, "format 2 is not supported (only 0 and 1)"},
        {"format 0 with two tracks", join({header(0, 2), track({}), track({})}), 10,
         "format 0 with 2 tracks, expected 1"},
        {"fewer tracks than announced", join({header(1, 2), track({})}), 26,
         "the header announces 2 tracks, the file has 1"},
        {"more tracks than announced", join({header(1, 1), track({}), track({})}), 38,
         "the header announces 1 tracks, the file has 2"},
        {"bad track chunk length", join({one_track, {'M', 'T', 'r', 'k', 0, 0, 0, 100}, end_of_track}), 18,
         "chunk length 100 runs past the end of the file (4 bytes left)"},
        {"truncated chunk after the tracks", join({one_track, track({}), {'M', 'T', 'r'}}), 26,
         "chunk header runs past the end of the file"},
        {"missing end of track", with_track_data({0x00, 0x90, 0x3C, 0x64}), data + 4,
         "the track ends without an end-of-track event"},
        {"empty track chunk", with_track_data({}), data, "the track ends without an end-of-track event"},
        {"data after the end of track", with_track_data(join({end_of_track, {0x00, 0xC0, 0x01}})), data + 4,
         "data after the end-of-track event"},
        {"truncated delta time", with_track_data({0x81}), data, "delta time runs past the end of the track chunk"},
        {"delta time of five bytes", with_track_data({0x81, 0x81, 0x81, 0x81, 0x00, 0xC0, 0x01}), data,
         "delta time is longer than 4 bytes"},
        {"delta time and no event", with_track_data({0x00}), data + 1, "event runs past the end of the track chunk"},
        {"truncated channel message", with_track_data({0x00, 0x90, 0x3C}), data + 1,
         "channel message runs past the end of the track chunk"},
        {"status byte inside a channel message", with_track_data({0x00, 0x90, 0x3C, 0x80, 0x3C, 0x00}), data + 3,
         "data byte 0x80 of a channel message has its top bit set"},
        {"data byte with no running status", with_track_data({0x00, 0x3C, 0x64}), data + 1,
         "data byte 0x3C with no running status"},
        {"system common status", with_track_data({0x00, 0xF2, 0x00, 0x00}), data + 1,
         "status byte 0xF2 is not allowed in a MIDI file"},
        {"meta event past the chunk end", with_track_data({0x00, 0xFF, 0x01, 0x10, 'a', 'b'}), data + 1,
         "meta event runs past the end of the track chunk"},
        {"truncated meta length", with_track_data({0x00, 0xFF, 0x01, 0x81}), data + 3,
         "meta event length runs past the end of the track chunk"},
        {"system exclusive past the chunk end", with_track_data({0x00, 0xF0, 0x05, 0x7E, 0xF7}), data + 1,
         "system exclusive event runs past the end of the track chunk"},
        {"end of track past the chunk end", with_track_data({0x00, 0xFF, 0x2F, 0x01}), data + 1,
         "meta event runs past the end of the track chunk"},
    };
    for (const malformed& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            read_smf(c.file);
            // Without this, a malformed file that is read without complaint would pass, since the
            // checks are all in the handler.
            ADD_FAILURE() << "read without an error";
        } catch (const smf_error& e) {
            // The offset is checked beside the text because different faults share a message: a
            // track with no end reports data when it is empty and data + 4 after one note-on.
            EXPECT_EQ(e.offset(), c.offset);
            EXPECT_EQ(e.what(), c.error);
        }
    }
}

} // namespace
