// The output a page is written through: a temporary file of its own for every output, named
// after the process, passing over files left behind, and nothing left after an output that is
// given up.

#include "doc_test_support.h"

#include "kelm/doc/page_output.h"

#include <set>
#include <string>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace qnw::kelm::testing {
namespace {

// Opens page_output objects on one page path in a scratch folder and looks at the files at each
// stage. While an output is open its text goes to a temporary file beside the page; commit() puts
// that file in the page's place, and destroying an output without commit() removes it. The
// temporary's name holds the process id between dashes, which this function supplies for the
// check, and ends in a count.
std::string this_process() {
#if defined(_WIN32)
    return std::to_string(::_getpid());
#else
    return std::to_string(::getpid());
#endif
}

class PageOutputTest : public doc_test {
protected:
    void SetUp() override {
        doc_test::SetUp();
        page_file = (scratch / "page.orvelref.xml").string();
    }

    std::string page_file;
};

TEST_F(PageOutputTest, TwoOutputsOfOnePageWriteTemporariesOfTheirOwn) {
    page_output first{page_file};
    page_output second{page_file};
    EXPECT_NE(first.temporary(), second.temporary());
    for (const page_output* output : {&first, &second}) {
        EXPECT_EQ(output->temporary().parent_path(), scratch);
        EXPECT_NE(output->temporary().filename().string().find("-" + this_process() + "-"), std::string::npos)
            << output->temporary() << ": processes must not share a name";
    }
    // Both temporaries exist as soon as the outputs are built, before anything is written, and the
    // page does not.
    EXPECT_EQ(names_in(scratch).size(), 2u);

    first.stream() << "first\n";
    second.stream() << "second\n";
    first.commit();
    EXPECT_EQ(read_file(page_file), "first\n");
    // The later commit replaces the page that the first one put there.
    second.commit();
    EXPECT_EQ(read_file(page_file), "second\n");
    EXPECT_EQ(names_in(scratch), (std::set<std::string>{"page.orvelref.xml"}));
}

TEST_F(PageOutputTest, ANameAFileWasLeftUnderIsPassedOver) {
    std::string next;
    {
        const page_output probe{page_file};
        const std::string name = probe.temporary().string();
        // The digits after the last dash are the count, so a name ending in -7 gives a next name
        // ending in -8, the one the following output would try first.
        const std::string::size_type count_at = name.rfind('-') + 1;
        next = name.substr(0, count_at) + std::to_string(std::stoul(name.substr(count_at)) + 1);
    }
    write_file(next, "left behind");

    page_output output{page_file};
    EXPECT_NE(output.temporary(), fs::path{next});
    output.stream() << "page\n";
    output.commit();
    EXPECT_EQ(read_file(next), "left behind");
    EXPECT_EQ(read_file(page_file), "page\n");
}

TEST_F(PageOutputTest, AnOutputGivenUpLeavesThePreviousPageAndNothingElse) {
    write_file(page_file, "previous page");
    {
        page_output output{page_file};
        output.stream() << "half a page";
    }
    EXPECT_EQ(read_file(page_file), "previous page");
    EXPECT_EQ(names_in(scratch), (std::set<std::string>{"page.orvelref.xml"}));
}

} // namespace
} // namespace qnw::kelm::testing
