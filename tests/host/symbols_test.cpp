// Symbols: one record per text, from any thread, and bindings.

#include "host_session.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qnw::orvel;
using orvel_host::testing::HostSession;

TEST(Symbols, OneRecordPerText) {
    t_symbol* a = gensym("legatomode");
    // The text is put together at run time, so it sits at another address than the literal above
    // and only its content can match.
    EXPECT_EQ(a, gensym(std::string("legato").append("mode").c_str()));
    EXPECT_STREQ(a->s_name, "legatomode");
    EXPECT_NE(a, gensym("priority"));
    EXPECT_EQ(gensym(nullptr), gensym(""));
    EXPECT_STREQ(gensym("")->s_name, "");
    EXPECT_EQ(gensym_tr("Legato Mode"), gensym("Legato Mode")); // no translations
}

TEST(Symbols, InterningFromSeveralThreadsGivesOneRecordPerText) {
    constexpr int threads = 8;
    constexpr int texts = 2000;
    std::vector<std::vector<t_symbol*>> seen(threads, std::vector<t_symbol*>(texts));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t, &seen] {
            for (int i = 0; i < texts; ++i) {
                // 7 has no common factor with 2000, so each thread visits every text exactly once,
                // and t * 13 shifts its start: thread 0 goes 0, 7, 14 and thread 1 goes 13, 20,
                // 27. Every slot is therefore filled before the comparison.
                const int n = (i * 7 + t * 13) % texts; // each thread in its own order
                // Each thread writes only its own row, so the table needs no lock.
                seen[t][n] = gensym(("interned." + std::to_string(n)).c_str());
            }
        });
    for (auto& w : workers)
        w.join();
    for (int i = 0; i < texts; ++i) {
        for (int t = 1; t < threads; ++t)
            ASSERT_EQ(seen[t][i], seen[0][i]);
        ASSERT_EQ(std::string(seen[0][i]->s_name), "interned." + std::to_string(i));
        ASSERT_EQ(gensym(("interned." + std::to_string(i)).c_str()), seen[0][i]);
    }
}

class Bindings : public HostSession {};

TEST_F(Bindings, TheRunningHostBindsItsApplicationToOrvel) {
    ASSERT_NE(orvel_host::application(), nullptr);
    EXPECT_EQ(gensym("orvel")->s_thing, orvel_host::application());
}

TEST_F(Bindings, BindSetsTheSymbolsThingUntilReset) {
    t_dictionary* d = dictionary_new();
    orvel_host::bind("#D", d);
    EXPECT_EQ(gensym("#D")->s_thing, reinterpret_cast<t_object*>(d));
    orvel_host::reset();
    EXPECT_EQ(gensym("#D")->s_thing, nullptr);
    // Reset removes the binding but leaves the dictionary alive, so the test still owns it and
    // frees it.
    object_free(d);
}

} // namespace
