/*
 * Sorts three-byte channel messages by status into presses, releases, pedal moves and panics, and
 * turns them into calls on the line. Each call on the line follows a begin on the shared moment,
 * which gets the cause and the sink, because the line sends into the moment. Between messages the
 * state is the set of down keys, one kept key and the pedal flag.
 */
#include "keyboard/channel_player.h"

namespace zor::keyboard {

namespace {

constexpr std::uint8_t pedal_down_from = 64;

} // namespace

channel_player::channel_player(note_line& line, int channel, pedal_mode pedal, note_moment& moment, note_sink& out)
    : line_(line), channel_(channel), pedal_mode_(pedal), moment_(moment), out_(out) {}

bool channel_player::play(const std::uint8_t* bytes, std::size_t size) {
    if (size != 3)
        return true;
    const int type = bytes[0] & 0xF0;
    const int key = bytes[1] & 0x7F;
    const auto value = static_cast<std::uint8_t>(bytes[2] & 0x7F);
    if (type == note_on_status && value > 0) {
        press(key, value);
        return false;
    }
    // A note-on with velocity 0 is a release too; its third byte is no release velocity, so 0 is
    // handed on.
    if (type == note_on_status || type == note_off_status) {
        release(key, type == note_off_status ? value : 0);
        return false;
    }
    if (type != control_change_status)
        return true;
    if (key == sustain_controller && pedal_mode_ == pedal_mode::sustain) {
        pedal(value >= pedal_down_from);
        return false;
    }
    if (key == all_notes_off_controller || key == all_sound_off_controller)
        clear(out_);
    return true;
}

void channel_player::begin_other() noexcept {
    moment_.begin({note_moment::cause::kind::other, channel_, 0}, out_);
}

void channel_player::finish() {
    finish(out_);
}

void channel_player::finish(note_sink& out) {
    clear(out);
    pedal_down_ = false;
}

void channel_player::press(int key, int velocity) {
    const auto k = static_cast<std::size_t>(key);
    if (down_[k] || kept_ == key) // struck again: out of the line, and in again
        feed(note_moment::cause::kind::other, key, 0);
    feed(note_moment::cause::kind::press, key, velocity);
    down_.set(k);
    // The new key is already in the line here. With 60 kept and 64 pressed, the line gets 64 first
    // and then the end of 60, so it is never empty in between.
    if (kept_ >= 0 && kept_ != key)
        feed(note_moment::cause::kind::other, kept_, 0);
    kept_ = -1;
}

void channel_player::release(int key, std::uint8_t release_velocity) {
    const auto k = static_cast<std::size_t>(key);
    if (!down_[k])
        return;
    down_.reset(k);
    // The key has left the set before this test. With the pedal down and 60 and 64 held, releasing
    // 64 feeds the line at once, and releasing 60 then finds the set empty and keeps 60.
    if (pedal_down_ && down_.none()) {
        kept_ = key;
        return;
    }
    feed(note_moment::cause::kind::release, key, 0, release_velocity);
}

void channel_player::pedal(bool down) {
    pedal_down_ = down;
    if (!down && kept_ >= 0) {
        // The kept key's release, late: a note it struck at this very moment still sounds.
        feed(note_moment::cause::kind::release, kept_, 0);
        kept_ = -1;
    }
}

// Leaves the pedal flag alone, so after All Notes Off under a held pedal the next lone release is
// still kept.
void channel_player::clear(note_sink& out) {
    moment_.begin({note_moment::cause::kind::other, channel_, 0}, out);
    line_.clear(moment_);
    down_.reset();
    kept_ = -1;
}

void channel_player::feed(note_moment::cause::kind what, int key, int velocity, std::uint8_t release_velocity) {
    moment_.begin({what, channel_, release_velocity}, out_);
    line_.play(key, velocity, moment_);
}

} // namespace zor::keyboard
