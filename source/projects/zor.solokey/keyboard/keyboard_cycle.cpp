/*
 * Routes each event of a cycle to its channel's player or straight to the output, in one common
 * order. The players' notes pass through the shared moment into the sink, which stamps them with
 * its current frame. So the moment is flushed before that frame moves and before an event is
 * written directly.
 */
#include "keyboard/keyboard_cycle.h"

namespace zor::keyboard {

void keyboard_cycle::output_sink::send(const note_message& m) noexcept {
    const std::uint8_t bytes[] = {m.status, m.note, m.velocity};
    out_.write(frame_, bytes, sizeof bytes);
}

void keyboard_cycle::play_channel(int channel, note_line& line, pedal_mode pedal) {
    const auto c = static_cast<std::size_t>(channel);
    players_.at(c).emplace(line, channel, pedal, moment_, sink_);
    played_ = static_cast<std::uint16_t>(played_ | (1U << c));
}

channel_player* keyboard_cycle::player(int channel) noexcept {
    std::optional<channel_player>& player = players_[static_cast<std::size_t>(channel)];
    return player ? &*player : nullptr;
}

void keyboard_cycle::select(std::uint16_t channels) noexcept {
    for (std::size_t c = 0; c < players_.size(); ++c)
        if (players_[c] && (selected_ & ~channels & (1U << c)) != 0)
            guarded([&] { players_[c]->finish(); });
    moment_.flush();
    selected_ = channels;
}

void keyboard_cycle::begin(midi_output& out) noexcept {
    output_.begin(out);
    sink_.at(0);
}

void keyboard_cycle::event(const midi_event_view& e, bool players_on) noexcept {
    if (e.frame != sink_.frame()) {
        moment_.flush();
        sink_.at(e.frame);
    }
    // Status bytes from 0xF0 up carry no channel, so such events are copied through; 0x93 is a
    // channel message of channel 3.
    const bool channel_message = e.size > 0 && e.bytes[0] >= 0x80 && e.bytes[0] < 0xF0;
    const int channel = channel_message ? e.bytes[0] & 0x0F : 0;
    channel_player* played = channel_message && (selected_ & (1U << channel)) != 0 ? player(channel) : nullptr;
    if (!played) {
        moment_.flush();
        output_.write(e.frame, e.bytes, e.size);
        return;
    }
    if (!players_on)
        return;
    guarded([&] {
        // A message that passes on follows the notes it caused: for All Notes Off, the line's
        // note-offs leave before the controller.
        if (played->play(e.bytes, e.size)) {
            moment_.flush();
            output_.write(e.frame, e.bytes, e.size);
        }
    });
}

void keyboard_cycle::end() noexcept {
    moment_.flush();
}

void keyboard_cycle::clear_players() noexcept {
    for (std::optional<channel_player>& player : players_)
        if (player)
            guarded([&] { player->finish(); });
    moment_.flush();
}

void keyboard_cycle::silence() noexcept {
    clear_players();
    // The players are cleared first, so their own note-offs are already written and the output
    // ends only what is still owed.
    output_.silence(static_cast<std::uint16_t>(played_ & selected_));
}

void keyboard_cycle::clear_without_output() {
    class nowhere final : public note_sink {
    public:
        void send(const note_message&) override {}
    } sink;
    for (std::optional<channel_player>& player : players_)
        if (player)
            player->finish(sink);
    // Flushed while the local sink still exists, because finish handed that sink to the moment.
    moment_.flush();
}

template <class Fn>
void keyboard_cycle::guarded(Fn&& fn) noexcept {
    try {
        fn();
    } catch (...) { // the line threw: the event is lost, the cycle goes on
        failed_.fetch_add(1, std::memory_order_relaxed);
    }
}

} // namespace zor::keyboard
