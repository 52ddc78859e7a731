/*
 * Writes a script as text, line by line, from draws of one seeded generator. random_script puts
 * down the boxes and cords, lets event choose one weighted action at a time, and ends by releasing
 * what is still held. The steps share the generator, the text and held_, the list of keys struck
 * and not yet released, from which later events pick a key to release or strike again. Each draw
 * moves the generator on, so adding or moving one changes what follows it for a given seed.
 */
#include "random_script.h"

#include <algorithm>
#include <random>
#include <vector>

namespace zor::testing {
namespace {

class script_maker {
public:
    explicit script_maker(std::uint32_t seed) : random_(seed) {}

    // A number from 0 to n - 1.
    int below(int n) { return static_cast<int>(random_() % static_cast<std::uint32_t>(n)); }
    // Both ends are included: between(0, 2) is 0 + below(3), so 0, 1 or 2. `high` must not be less
    // than `low`, or below could be asked for a remainder by zero.
    int between(int low, int high) { return low + below(high - low + 1); }
    bool one_in(int n) { return below(n) == 0; }

    void line(const std::string& text) { text_ += text + '\n'; }
    void send(const std::string& box, int inlet, const std::string& message) {
        line("send " + box + " " + std::to_string(inlet) + " " + message);
    }

    // A note event into `k`: as one list, or as a velocity into the right inlet and the note
    // into the left.
    void note(int number, int velocity) {
        if (one_in(2)) {
            send("k", 0, "list " + std::to_string(number) + " " + std::to_string(velocity));
        } else {
            // The velocity has to be in place first, because the number into the left inlet plays
            // the note with it.
            send("k", 1, "int " + std::to_string(velocity));
            send("k", 0, "int " + std::to_string(number));
        }
    }

    int key() {
        if (one_in(12)) // off the keyboard: above it or below zero
            return one_in(2) ? between(128, 1000) : between(-300, -1);
        // These 61 keys are few enough for a key to come up again while it is held.
        return between(36, 96);
    }
    // Zero is never drawn, as a velocity of zero is a release. One draw in ten lies above MIDI's
    // highest value, 127.
    int velocity() { return one_in(10) ? between(128, 200) : between(1, 127); }
    // A mode, now and then one outside the range of the attribute.
    int mode() { return one_in(8) ? (one_in(2) ? 7 : -1) : between(0, 2); }

    void strike() {
        const int number = key();
        note(number, velocity());
        // A key struck twice stands here twice, and each release takes out one of the entries.
        held_.push_back(number);
    }
    // `i` is a place in held_, not a key, and must be less than its size. The note is written
    // before the entry is erased, since its number is read from there.
    void release(std::size_t i) {
        note(held_[i], 0);
        held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
    }

    void curve_setting() {
        switch (below(6)) {
        case 0:
            send("v", 0, "curve " + curve());
            break;
        case 1:
            send("v", 0, "mode " + std::to_string(between(0, 1)));
            break;
        case 2:
            // The wide range can still give a value from 1 to 127, so fewer than one setting in
            // five is really outside it.
            send("v", 0, "fixed " + std::to_string(one_in(5) ? between(-10, 300) : between(1, 127)));
            break;
        case 3:
            send("v", 0, "bang");
            break;
        case 4:
            send("v", 0, "reset");
            break;
        default:
            // Each name comes up a third of the time: curve in one of three draws, then mode in
            // half of the remaining two thirds.
            line("get v " + std::string(one_in(3) ? "curve" : one_in(2) ? "mode" : "fixed"));
        }
    }
    // Eighths from -1 to 1, and now and then beyond: each one a float Pd holds exactly.
    std::string curve() {
        const int eighths = one_in(10) ? between(-16, 16) : between(-8, 8);
        std::string text = std::to_string(eighths / 8.0);
        // std::to_string writes six decimals, more than an eighth needs. 3 gives 0.375000 and then
        // 0.375; 8 gives 1.000000 and then "1.", which the last line makes 1.0.
        text.erase(text.find_last_not_of('0') + 1);
        return text.back() == '.' ? text + '0' : text;
    }

    void event(bool with_curve) {
        // Without a curve the kinds end at 89, so the last branch, which writes to `v`, is out of
        // reach in a script that has no such box.
        const int kind = below(with_curve ? 100 : 90);
        // With nothing held each kind becomes a strike; the branches that pick from held_ would
        // otherwise call below(0), a remainder by zero.
        if (kind < 30 || held_.empty()) {
            strike();
        } else if (kind < 55) {
            release(static_cast<std::size_t>(below(static_cast<int>(held_.size()))));
        } else if (kind < 60) {
            // held_ stays as it is even if the drawn key is in it, so that key may be released a
            // second time later.
            note(key(), 0); // most likely a key that is not held
        } else if (kind < 68) {
            // The new velocity adds no second entry to held_.
            note(held_[static_cast<std::size_t>(below(static_cast<int>(held_.size())))], velocity());
        } else if (kind < 76) {
            for (int n = between(2, 4); n > 0; --n)
                strike();
        } else if (kind < 80) {
            send("k", 0, "clear");
            // The box lets go of its notes at a clear, so the script forgets them too and sends no
            // late releases for them.
            held_.clear();
        } else if (kind < 86) {
            send("k", 0, std::string(one_in(2) ? "legatomode " : "priority ") + std::to_string(mode()));
        } else if (kind < 90) {
            line(std::string("get k ") + (one_in(2) ? "legatomode" : "priority"));
        } else {
            curve_setting();
        }
    }

    void release_all() {
        // The order of release is drawn as well. Each turn removes one entry, so the loop ends.
        while (!held_.empty())
            release(static_cast<std::size_t>(below(static_cast<int>(held_.size()))));
    }

    const std::string& text() const { return text_; }

private:
    std::mt19937 random_;
    std::string text_;
    std::vector<int> held_;
};

} // namespace

std::string random_script(const random_play& play) {
    script_maker s(play.seed);
    s.line("# seed " + std::to_string(play.seed));
    const std::string modes = "@legatomode " + std::to_string(play.legatomode);
    const std::string priority = "@priority " + std::to_string(play.priority);
    // The two attributes come in either order, so neither order of setting goes unplayed over many
    // seeds.
    s.line("new k zor.solokey " + (s.one_in(2) ? modes + " " + priority : priority + " " + modes));
    const bool with_curve = play.boxes != chain::alone;
    if (play.boxes == chain::follower) {
        s.line("new f zor.solokey @priority " + std::to_string(s.between(0, 2)));
        // Outlet 1 of `k` carries the velocity and outlet 0 the note, so each goes into the inlet
        // of `f` that takes the same thing.
        s.line("connect k 1 f 1");
        s.line("connect k 0 f 0");
    }
    if (with_curve) {
        s.line("new v zor.velocurve @curve " + s.curve() + " @mode " + std::to_string(s.one_in(4) ? 1 : 0));
        // The curve gets the velocities of the last zor.solokey in the chain: `f` where there is
        // one, otherwise `k`.
        s.line(std::string("connect ") + (play.boxes == chain::follower ? "f" : "k") + " 1 v 0");
    }
    // The count is of draws, not of lines: a chord alone writes up to four notes of one or two
    // lines each. The releases at the end come on top.
    for (int i = 0; i < play.events; ++i)
        s.event(with_curve);
    s.release_all();
    return s.text();
}

// The parts are joined by underscores because GoogleTest takes only letters, digits and
// underscores in a parameterized test's name; a negative mode would bring in a minus sign.
std::string name_of(const random_play& play) {
    const char* boxes = play.boxes == chain::alone            ? "alone"
                        : play.boxes == chain::velocity_curve ? "into_velocurve"
                                                              : "into_a_follower";
    return "legatomode" + std::to_string(play.legatomode) + "_priority" + std::to_string(play.priority) + "_" + boxes +
           "_seed" + std::to_string(play.seed);
}

} // namespace zor::testing
