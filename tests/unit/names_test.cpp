// Qualified names: dotify while compiling, strip for messages, and the short names that
// new_file derives from a file name.
#include <gtest/gtest.h>

#include <string>

#include "frontend/buffers.h"
#include "frontend/frontend.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/names.h"

namespace
{

// The tests set currlib and current_function by hand, the two globals that give dotify its
// qualifiers, so no program has to be compiled. The diagnostics tables are set up once for the
// suite, while the error state is cleared before each test.
class Names : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { init_diagnostics(); }
    void SetUp() override
    {
        reset_diagnostics();
        infolevel = eWARNING;
        program_state = psINITIALIZED; // messages without a location
        endreason = erNONE;
    }
    // A subroutine name left set here would add an "@" suffix to names that a later test
    // qualifies.
    void TearDown() override { current_function = nullptr; }
    // Returns the same static record on each call, so a new call renames the library that currlib
    // already points to. The record keeps the pointer and not a copy, so the string must outlive
    // its use.
    static libfile *file(const char *shortname)
    {
        static libfile record;
        record.shortname = const_cast<char *>(shortname);
        record.path = const_cast<char *>("names_test.tov");
        return &record;
    }
};

// A name that already has a dot is left whole, even when with_sub is set. The "@" suffix needs
// both with_sub and a current function, and tovos$ gets no qualifier in either library.
TEST_F(Names, Dotify)
{
    const struct {
        const char *lib, *function, *name;
        bool with_sub;
        const char *qualified;
    } cases[] = {
        {"main", nullptr, "count", false, "main.count"},
        {"main", nullptr, "a$", false, "main.a$"},
        {"main", nullptr, "lib.count", false, "lib.count"},
        {"util", nullptr, "count", false, "util.count"},
        {"util", nullptr, "main.count", false, "main.count"},
        {"main", nullptr, "loop", true, "main.loop"},
        {"main", "main.draw", "loop", true, "main.loop@main.draw"},
        {"main", "main.draw", "loop", false, "main.loop"},
        {"main", "main.draw", "main.x@main.f", true, "main.x@main.f"},
        {"util", "util.f", "10", true, "util.10@util.f"},
        {"util", nullptr, "tovos$", false, "tovos$"},
        {"util", "util.f", "tovos$", false, "tovos$"},
    };
    for (const auto &c : cases) {
        currlib = file(c.lib);
        current_function = const_cast<char *>(c.function);
        EXPECT_STREQ(dotify(c.name, c.with_sub), c.qualified) << c.lib << " " << c.name;
    }
    EXPECT_EQ(endreason, erNONE);
}

// A qualified name longer than the buffer is refused, not cut, so that long names that
// differ only at their end do not become one name.
TEST_F(Names, DotifyRefusesNamesThatDoNotFit)
{
    currlib = file("main");
    // With the terminator, 5 + 194 + 1 characters fill the 200 bytes exactly, so one more
    // character must be refused.
    const std::string fits(DOTIFY_SIZE - 1 - 5, 'n'); // "main." and 194 characters
    EXPECT_EQ(std::string(dotify(fits.c_str(), false)), "main." + fits);
    EXPECT_EQ(endreason, erNONE);

    const std::string too_long = fits + "x";
    testing::internal::CaptureStderr();
    const char *cut = dotify(too_long.c_str(), false);
    // The message quotes just the first 40 characters of the name, which keeps it short however
    // long the name is.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "---Error: name '" + std::string(40, 'n') + "...' is too long\n");
    EXPECT_LT(std::string(cut).size(), static_cast<std::size_t>(DOTIFY_SIZE));
    EXPECT_EQ(endreason, erERROR);

    // Clears endreason, so that the erERROR expected below can come only from the second call.
    SetUp();
    current_function = const_cast<char *>("main.some_subroutine");
    testing::internal::CaptureStderr();
    // "main." and 180 characters make 185 and would fit; the 21 characters of
    // "@main.some_subroutine" bring it to 206, so the suffix has to count towards the limit.
    dotify(std::string(180, 'l').c_str(), true);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is too long"), std::string::npos);
    EXPECT_EQ(endreason, erERROR);
}

// Strip drops everything up to the first dot and everything from the "@", so "a.b.c" gives "b.c".
// At eDEBUG the qualified name is shown whole.
TEST_F(Names, Strip)
{
    const struct {
        const char *qualified, *shown;
    } cases[] = {
        {"main.count", "count"}, {"util.a$", "a$"}, {"main.loop@main.draw", "loop"},
        {"plain", "plain"},      {"a.b.c", "b.c"},  {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(strip(c.qualified), c.shown) << c.qualified;
    infolevel = eDEBUG;
    for (const auto &c : cases)
        EXPECT_STREQ(strip(c.qualified), c.qualified);
    const std::string very_long(1000, 'z');
    infolevel = eWARNING;
    // Unlike dotify's result, a name shown in a message may be cut, here from 1000 characters to
    // what the buffer holds.
    EXPECT_EQ(std::string(strip(very_long.c_str())).size(),
              static_cast<std::size_t>(STRIP_SIZE - 1));
}

TEST_F(Names, ShortNamesOfNewFiles)
{
    // The derived name starts after the last slash or backslash and ends at the first dot after
    // it, so "archive.tar.tov" gives "archive". A short name passed in wins over the path.
    const struct {
        const char *path, *shortname, *derived;
    } cases[] = {
        {"/boot/home/lib/util.tov", nullptr, "util"},
        {"names_a.tov", nullptr, "names_a"},
        {"dir/archive.tar.tov", nullptr, "archive"},
        {"c:\\libs\\win.tov", nullptr, "win"},
        {"mixed/sep\\back.tov", nullptr, "back"},
        {"noext", nullptr, "noext"},
        {"trailing/", nullptr, ""},
        {"", nullptr, ""},
        {"given.tov", "main", "main"},
    };
    for (const auto &c : cases) {
        // Each path in the table must be different, since new_file returns null for one it has
        // seen.
        libfile *f = new_file(c.path, c.shortname);
        ASSERT_NE(f, nullptr) << c.path;
        EXPECT_STREQ(f->path, c.path);
        EXPECT_EQ(f->pathlength, static_cast<int>(std::string(c.path).size()));
        EXPECT_STREQ(f->shortname, c.derived) << c.path;
        EXPECT_EQ(f->shortlength, static_cast<int>(std::string(c.derived).size()));
        EXPECT_EQ(f->line, 1);
        EXPECT_EQ(f->firstdata, nullptr);
    }
    // A file seen before is not made again (outside a bound program).
    EXPECT_EQ(new_file("names_a.tov", nullptr), nullptr);
}

} // namespace
