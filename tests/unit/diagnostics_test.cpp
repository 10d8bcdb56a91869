// Message formatting: the prefixes of the seven levels, the threshold and the counters,
// the location rule, what errors and fatal errors do to the run, and the trace form of
// the stack in the debug trace.
#include <gtest/gtest.h>

#include "tests/unit/core_fixture.h"

#include <string>

#include "frontend/buffers.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/names.h"
#include "interpreter/stack.h"

namespace
{

class Diagnostics : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { init_core_for_tests("prog.tov"); }
    void SetUp() override
    {
        while (stackhead->next != stackroot)
            pop(stANY);
        reset_diagnostics();
        infolevel = eDEBUG;
        program_state = psINITIALIZED; // no location
        endreason = erNONE;
        exitcode = 0;
    }
    void TearDown() override
    {
        while (stackhead->next != stackroot)
            pop(stANY);
    }
    static std::string report(int level, const char *message)
    {
        testing::internal::CaptureStderr();
        error(level, message);
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(Diagnostics, PrefixesOfTheLevels)
{
    const struct {
        int level;
        const char *text;
    } cases[] = {
        {eERROR, "---Error: m\n"},     {eINFO, "---Info: m\n"}, {eDUMP, "---Dump: m\n"},
        {eWARNING, "---Warning: m\n"}, {eNOTE, "---Note: m\n"}, {eDEBUG, "---Debug: m\n"},
    };
    for (const auto &c : cases) {
        SetUp();
        EXPECT_EQ(report(c.level, "m"), c.text);
    }
}

// A message above the threshold is neither printed nor counted, but still moves
// errorlevel; the counters cover error, warning, note and debug.
TEST_F(Diagnostics, ThresholdCountersAndErrorlevel)
{
    infolevel = eWARNING;
    EXPECT_EQ(report(eDEBUG, "d"), "");
    EXPECT_EQ(report(eNOTE, "n"), "");
    EXPECT_EQ(errorlevel, eNOTE);
    EXPECT_EQ(note_count + debug_count, 0);
    EXPECT_EQ(report(eWARNING, "w"), "---Warning: w\n");
    EXPECT_EQ(report(eINFO, "i"), "---Info: i\n");
    EXPECT_EQ(report(eDUMP, "du"), "---Dump: du\n");
    EXPECT_EQ(warning_count, 1);
    EXPECT_EQ(errorlevel, eINFO);
    EXPECT_EQ(report(eWARNING, "w2"), "---Warning: w2\n");
    EXPECT_EQ(errorlevel, eINFO); // only moves towards 0
    EXPECT_EQ(warning_count, 2);
    EXPECT_EQ(endreason, erNONE);

    infolevel = eDEBUG;
    report(eNOTE, "n");
    report(eDEBUG, "d");
    report(eDEBUG, "d");
    EXPECT_EQ(note_count, 1);
    EXPECT_EQ(debug_count, 2);
}

// While compiling the location is the file being compiled and the lexer's line; it is left
// out while the line stays the same (the file is not compared).
TEST_F(Diagnostics, LocationWhileCompiling)
{
    program_state = psCOMPILING;
    yylineno = 3;
    EXPECT_EQ(report(eWARNING, "a"), "---Warning in prog.tov, line 3: a\n");
    EXPECT_EQ(report(eWARNING, "b"), "---Warning: b\n");
    yylineno = 4;
    EXPECT_EQ(report(eNOTE, "c"), "---Note in prog.tov, line 4: c\n");
    libfile *other = new_file("lib/other.tov", nullptr);
    libfile *saved = currlib;
    currlib = other;
    EXPECT_EQ(report(eNOTE, "same number, other file"), "---Note: same number, other file\n");
    yylineno = 1;
    EXPECT_EQ(report(eNOTE, "d"), "---Note in lib/other.tov, line 1: d\n");
    currlib = saved;
    // error_with_line with a negative line prints no location.
    yylineno = 9;
    testing::internal::CaptureStderr();
    error_with_line(eWARNING, "e", -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "---Warning: e\n");
}

// While running the location is the current command's; an error ends the run, and every
// message after it carries no location.
TEST_F(Diagnostics, LocationWhileRunningAndAfterAnError)
{
    infolevel = eWARNING;
    yylineno = 7;
    command *cmd = add_command(cNOP, nullptr);
    yylineno = 0;
    command *lineless = add_command(cNOP, nullptr);
    program_state = psRUNNING;
    current = lineless;
    EXPECT_EQ(report(eWARNING, "no line"), "---Warning: no line\n");
    current = cmd;
    EXPECT_EQ(report(eWARNING, "w"), "---Warning in prog.tov, line 7: w\n");
    EXPECT_EQ(report(eERROR, "e"), "---Error: e\n");
    EXPECT_EQ(program_state, psFINISHED);
    EXPECT_EQ(endreason, erERROR);
    EXPECT_EQ(exitcode, 1);
    EXPECT_EQ(error_count, 1);
    EXPECT_EQ(errorlevel, eERROR);
    reset_diagnostics();
    EXPECT_EQ(report(eWARNING, "after"), "---Warning: after\n");
}

// A fatal error is printed, followed by the exit line, and leaves the interpreter at once.
TEST_F(Diagnostics, FatalLeavesAtOnce)
{
    for (int level : {eFATAL, eDEBUG}) {
        SetUp();
        infolevel = level;
        testing::internal::CaptureStderr();
        EXPECT_THROW(error(eFATAL, "the end"), interpreter_exit);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "---Fatal: the end\n---Immediate exit to system, due to a fatal error.\n");
        EXPECT_EQ(exitcode, 1);
        EXPECT_EQ(errorlevel, eFATAL);
    }
}

TEST_F(Diagnostics, FormattedMessagesAreCut)
{
    const std::string long_text(20000, 'x');
    testing::internal::CaptureStderr();
    errorf(eNOTE, "%s", long_text.c_str());
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "---Note: " + long_text.substr(0, STRING_SIZE - 1) + "\n");
}

// The debug trace shows at most five entries from the top, each in its trace form, and
// the number of entries not shown.
TEST_F(Diagnostics, TraceOfTheStack)
{
    auto typed = [](int type, const char *text) {
        stackentry *entry = push();
        entry->type = type;
        entry->pointer = text ? my_strdup(text) : nullptr;
    };
    auto trace = [] {
        testing::internal::CaptureStderr();
        std_diag("executing", cPUSHDBL, nullptr);
        return testing::internal::GetCapturedStderr();
    };
    EXPECT_EQ(trace(), "---Debug: executing 'PUSHDBL' \n");
    push_string("abc");
    push_number(3);
    EXPECT_EQ(trace(), "---Debug: executing 'PUSHDBL' t[3,'abc']b\n");
    push_number(0.5);
    push_number(1e20);
    push_number(-2);
    EXPECT_EQ(trace(), "---Debug: executing 'PUSHDBL' t[-2,1e+20,0.5,3,'abc']b\n");
    push_number(9);
    EXPECT_EQ(trace(), "---Debug: executing 'PUSHDBL' t[9,-2,1e+20,0.5,3;+1]b\n");
    SetUp();

    const struct {
        int type;
        const char *text;
        const char *shown;
    } cases[] = {
        {stGOTO, "***1", "goto"},
        {stLABEL, "***2", "label"},
        {stRETADD, nullptr, "retadd"},
        {stRETADDCALL, nullptr, "retaddcall"},
        {stFREE, nullptr, "free"},
        {stSWITCH_MARK, nullptr, "switch_mark"},
        {stSWITCH_STRING, "s", "switch_string"},
        {stSWITCH_NUMBER, nullptr, "switch_number"},
        {stSTRINGARRAYREF, "main.a$", "main.a$()"},
        {stNUMBERARRAYREF, "main.b", "main.b()"},
        {stNUMBERARRAYREF, "", "ARRAY()"},
        {42, nullptr, "unknown"},
    };
    for (const auto &c : cases) {
        SetUp();
        typed(c.type, c.text);
        EXPECT_EQ(trace(), std::string("---Debug: executing 'PUSHDBL' t[") + c.shown + "]b\n");
    }
    SetUp();
    testing::internal::CaptureStderr();
    std_diag("creating", cPOPDBLSYM, "main.x");
    std_diag("skipping", 300, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "---Debug: creating 'POPDBLSYM' (main.x) \n---Debug: skipping Illegal 300 \n");
}

// Strings that fill the trace line are cut, and the entries after them find no room
// instead of writing past the line.
TEST_F(Diagnostics, TraceOfLongStrings)
{
    const std::string long_text(STRING_SIZE - 100, 'x');
    push_string(long_text.c_str());
    push_number(3);
    push_string(long_text.c_str());
    push_string(long_text.c_str());
    push_number(1);
    testing::internal::CaptureStderr();
    std_diag("executing", cPUSHDBL, nullptr);
    const std::string printed = testing::internal::GetCapturedStderr();
    const std::string start = "---Debug: executing 'PUSHDBL' t[1,'xxx";
    EXPECT_EQ(printed.compare(0, start.size(), start), 0);
    EXPECT_LT(printed.size(), STRING_SIZE + 20u);
    EXPECT_EQ(printed.substr(printed.size() - 3), "]b\n");
    EXPECT_EQ(printed.find(",3"), std::string::npos);
}

TEST_F(Diagnostics, MemoryRoutines)
{
    char *empty = my_strdup(nullptr);
    EXPECT_STREQ(empty, "");
    char *part = my_strndup("abcdef", 3);
    EXPECT_STREQ(part, "abc");
    my_free(empty);
    my_free(part);
}

} // namespace
