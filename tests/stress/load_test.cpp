// zor.solokey under load: several threads of the test's own play notes, lists and clears into
// the boxes at once (the host delivers each on the thread that sends it), the host's timer
// thread sets the modes, and the main thread turns the main loop until they are done. Behind each note outlet sits a
// box that plays back into its solokey while the solokey is sending, on the sending thread.
//
// Every count is fixed and every random stream seeded, so each run plays the same events; only
// the interleaving varies, and the sanitizer builds are the judge of it. Nothing waits by time.
// Afterwards each store must be whole, each mode the last value set, and a release on one
// thread must end in the note-off of the note the box sounded last.

#include "solokey_fixture.h"
#include "store_invariants.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace zor::testing {
namespace {

using orvel_host::make_float;
using orvel_host::make_int;
using orvel_host::t_object;

constexpr orvel_host::thread here = orvel_host::thread::calling;

// Behind a solokey's note outlet: every 50th note it receives it strikes a note in the solokey or
// clears it, before the solokey's send returns. What it sends makes the solokey send again, so the
// solokey is re-entered on the same thread while an outer send of its own is still running.
class reflector : public kelm::object<reflector> {
public:
    static constexpr unsigned every = 50;

    kelm::inlet<> notes{this, "notes from the solokey"};
    kelm::message<> integer{
        this, "integer", "a note number", [this](const kelm::atoms& args) -> kelm::atoms {
            const unsigned count = ++received;
            if (count % every != 0)
                return {};
            if ((count / every) % 3 == 0) {
                orvel_host::send(target, 0, "clear", {}, here);
            } else {
                const std::int32_t note = 48 + (kelm::to_int32(args.front()) + 7) % 24;
                orvel_host::send(target, 0, "list", {make_int(note), make_int(1 + count % 127)}, here);
            }
            return {};
        }};

    t_object* target = nullptr; // set before anything is delivered
    std::atomic<unsigned> received{0};
};

constexpr int senders = 4;
constexpr int events_per_sender = 2000;
constexpr int mode_changes = 400;
const std::string bad_list_error = "list size must be 2";

// One sender's events from its own seeded stream, to boxes picked from it: note-ons and
// note-offs as lists, a velocity (or a velocity list) on the right then a note on the left, a
// float note, now and then a clear on either inlet, and rarely a list of the wrong length (whose
// error line also goes to standard error: it is not captured, so that a sanitizer's report on
// standard error is never lost).
void playEvents(const std::vector<t_object*>& boxes, unsigned seed) {
    std::mt19937 random{seed};
    const auto pick = [&random](std::size_t n) { return static_cast<long>(random() % n); };
    for (int i = 0; i < events_per_sender; ++i) {
        t_object* box = boxes[static_cast<std::size_t>(pick(boxes.size()))];
        const long note = 48 + pick(24);
        const long velocity = 1 + pick(127);
        const long kind = pick(1000);
        if (kind < 450) {
            orvel_host::send_list(box, 0, {make_int(note), make_int(velocity)}, here);
        } else if (kind < 750) {
            orvel_host::send_list(box, 0, {make_int(note), make_int(0)}, here);
        } else if (kind < 850) {
            orvel_host::send_int(box, 1, pick(2) == 0 ? 0 : velocity, here);
            orvel_host::send_int(box, 0, note, here);
        } else if (kind < 900) {
            orvel_host::send_list(box, 1, {make_int(note), make_int(velocity)}, here);
            orvel_host::send_float(box, 0, static_cast<double>(note) + 0.5, here);
        } else if (kind < 980) {
            orvel_host::send_float(box, 0, static_cast<double>(note) + 0.25, here);
        } else if (kind < 999) {
            orvel_host::send(box, pick(2), "clear", {}, here);
        } else {
            orvel_host::send_list(box, 0, {make_int(note)}, here);
        }
    }
}

struct mode_change {
    std::size_t box;
    const char* attribute;
    long value;
};

std::vector<mode_change> modeChanges(std::size_t boxes, unsigned seed) {
    std::mt19937 random{seed};
    std::vector<mode_change> changes;
    for (int i = 0; i < mode_changes; ++i)
        changes.push_back(
            {random() % boxes, random() % 2 == 0 ? "legatomode" : "priority", static_cast<long>(random() % 3)});
    return changes;
}

// The value a box's attribute holds once every change has been applied: the last one set.
long lastSet(const std::vector<mode_change>& changes, std::size_t box, const std::string& attribute) {
    long value = 0; // the default
    for (const mode_change& c : changes)
        if (c.box == box && c.attribute == attribute)
            value = c.value;
    return value;
}

// A note beyond every held one in the direction the priority looks, which becomes the candidate
// and, being new, differs from the note last sent. Such a note is sure to sound in any of the
// three legato modes, whatever the store held: a candidate equal to the sounding note sends
// nothing.
MidiNote sureToSound(const solokey& object) {
    const bool low = is(object.voice.priority_setting, priority::low_note);
    return MidiNote{low ? -1000 : 1000, 1};
}

enum class release_by { note_offs, clear };

class LoadTest : public SolokeyTest {
protected:
    static void SetUpTestSuite() {
        SolokeyTest::SetUpTestSuite();
        qnw::kelm::testing::registered<reflector>("tests/stress/zor.reflector.cpp", "reflector");
    }

    // An observer would order every sender's sends through its lock; the recorder starts only
    // for the release, when one thread plays.
    void SetUp() override {
        SolokeyTest::SetUp();
        recorder.reset();
    }

    void playUnderLoad(std::size_t box_count) {
        std::vector<t_object*> boxes;
        std::vector<t_object*> reflectors;
        for (std::size_t i = 0; i < box_count; ++i) {
            boxes.push_back(newBox());
            reflectors.push_back(orvel_host::new_box("zor.reflector"));
            qnw::kelm::testing::object_of<reflector>(reflectors.back()).target = boxes.back();
            orvel_host::connect(boxes.back(), 0, reflectors.back(), 0);
        }
        const std::vector<mode_change> changes = modeChanges(box_count, 99);

        std::atomic<int> finished{0};
        std::vector<std::thread> threads;
        for (int s = 0; s < senders; ++s)
            threads.emplace_back([&, s] {
                playEvents(boxes, static_cast<unsigned>(s + 1));
                ++finished;
            });
        threads.emplace_back([&] {
            for (const mode_change& c : changes)
                orvel_host::send(boxes[c.box], 0, c.attribute, {make_int(c.value)}, orvel_host::thread::timer);
            ++finished;
        });
        bool modes_in_range = true; // as the inspector reads them meanwhile
        for (std::size_t turn = 0; finished < static_cast<int>(threads.size()); ++turn) {
            orvel_host::run_main_loop_turn();
            const long mode = attribute(boxes[turn % box_count], turn % 2 == 0 ? "legatomode" : "priority");
            modes_in_range = modes_in_range && mode >= 0 && mode <= 2;
            std::this_thread::yield();
        }
        for (std::thread& t : threads)
            t.join();
        orvel_host::run_main_loop_until_idle();
        EXPECT_TRUE(modes_in_range);
        for (const auto& line : orvel_host::console_lines())
            EXPECT_EQ(line.text, bad_list_error) << "a line mixed with another";

        for (std::size_t i = 0; i < box_count; ++i) {
            SCOPED_TRACE("box " + std::to_string(i));
            solokey& object = objectOf(boxes[i]);
            EXPECT_EQ(storeFault(object.voice.note_store), "");
            for (const char* name : {"legatomode", "priority"})
                EXPECT_EQ(attribute(boxes[i], name), lastSet(changes, i, name)) << name;
            EXPECT_EQ(object.voice.legato_setting, lastSet(changes, i, "legatomode"));
            EXPECT_EQ(object.voice.priority_setting, lastSet(changes, i, "priority"));

            EXPECT_GT(qnw::kelm::record_of<reflector>(reflectors[i])->object().received, reflector::every)
                << "the box behind the note outlet played back into the solokey";
            orvel_host::disconnect(boxes[i], 0, reflectors[i], 0);
            release(boxes[i], i % 2 == 0 ? release_by::note_offs : release_by::clear);
        }
    }

    // On this thread alone: strikes a note that is sure to sound, then releases every held note,
    // by note-offs in arrival order or by a clear. Either way the last pair sent is the note-off
    // of the note last sounded.
    void release(t_object* box, release_by way) {
        solokey& object = objectOf(box);
        recorder.emplace();
        const MidiNote sure = sureToSound(object);
        orvel_host::send_list(box, 0, {make_int(sure.note), make_int(sure.velocity)});
        ASSERT_TRUE(object.voice.sounding);
        if (way == release_by::note_offs) {
            const std::vector<MidiNote> held = object.voice.note_store.arrivalNotes();
            for (const MidiNote& n : held)
                orvel_host::send_list(box, 0, {make_int(n.note), make_int(0)});
        } else {
            orvel_host::send(box, 0, "clear");
        }
        EXPECT_TRUE(object.voice.note_store.empty());
        EXPECT_FALSE(object.voice.sounding);

        std::vector<orvel_host::sent_value> sent_by_box;
        for (const auto& v : recorder->values())
            if (v.box == box)
                sent_by_box.push_back(v);
        ASSERT_GE(sent_by_box.size(), 2u);
        const auto& velocity = sent_by_box[sent_by_box.size() - 2];
        const auto& note = sent_by_box.back();
        EXPECT_EQ(velocity.outlet, 1);
        EXPECT_EQ(velocity.value, 0);
        EXPECT_EQ(note.outlet, 0);
        EXPECT_EQ(note.value, object.voice.last_played.note);
        recorder.reset();
    }
};

TEST_F(LoadTest, SeveralSendersIntoOneBox) {
    playUnderLoad(1);
}

TEST_F(LoadTest, SeveralSendersIntoSeveralBoxesAtOnce) {
    playUnderLoad(3);
}

} // namespace
} // namespace zor::testing
