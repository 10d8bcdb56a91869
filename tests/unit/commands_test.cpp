// The command list: what add_command fills in and links, the printable names of the type
// codes, and the executor's report of a code that has no routine.
#include <gtest/gtest.h>

#include "tests/unit/core_fixture.h"

#include <string>

#include "frontend/buffers.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/flow.h"
#include "interpreter/names.h"
#include "interpreter/stack.h"

namespace
{

class Commands : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { init_core_for_tests("commands_test.tov"); }
    void SetUp() override
    {
        reset_diagnostics();
        infolevel = eWARNING;
        program_state = psCOMPILING;
        endreason = erNONE;
    }
};

TEST_F(Commands, FieldsAndLinks)
{
    const int before = commandcount;
    command *const old_head = cmdhead;
    yylineno = 12;
    command *plain = add_command(cPUSHDBL, nullptr);
    yylineno = 13;
    command *named = add_command(cPUSHDBLSYM, "main.x");
    command *unnamed = add_command(cPOPDBLSYM, "");

    // Each command fills the empty record at the head; a new empty head follows it.
    EXPECT_EQ(plain, old_head);
    EXPECT_EQ(plain->next, named);
    EXPECT_EQ(named->prev, plain);
    EXPECT_EQ(unnamed->next, cmdhead);
    EXPECT_EQ(cmdhead->prev, unnamed);
    EXPECT_EQ(cmdhead->next, nullptr);
    EXPECT_EQ(lastcmd, unnamed);

    EXPECT_EQ(plain->type, cPUSHDBL);
    EXPECT_EQ(plain->number, before);
    EXPECT_EQ(named->number, before + 1);
    EXPECT_EQ(commandcount, before + 3);
    EXPECT_EQ(plain->line, 12);
    EXPECT_EQ(named->line, 13);
    EXPECT_EQ(plain->lib, currlib);
    EXPECT_EQ(plain->pointer, nullptr);
    EXPECT_EQ(plain->jump, nullptr);
    EXPECT_EQ(plain->nextlabel, nullptr);

    // The name is an own copy; an empty name is stored as none but still joins the chain
    // of named commands, a missing one does not.
    ASSERT_NE(named->name, nullptr);
    EXPECT_STREQ(named->name, "main.x");
    EXPECT_EQ(unnamed->name, nullptr);
    EXPECT_EQ(plain->name, nullptr);
    EXPECT_EQ(named->nextref, unnamed);
    EXPECT_EQ(lastref, unnamed);
}

TEST_F(Commands, SwitchIdentifiers)
{
    command *outside = add_command(cNOP, nullptr);
    push_switch_id();
    const int first = get_switch_id();
    command *in_first = add_command(cNOP, nullptr);
    push_switch_id();
    command *in_second = add_command(cNOP, nullptr);
    EXPECT_EQ(get_switch_depth(), 2);
    pop_switch_id();
    command *back_in_first = add_command(cNOP, nullptr);
    pop_switch_id();
    push_switch_id();
    command *in_third = add_command(cNOP, nullptr);
    pop_switch_id();

    EXPECT_EQ(outside->switch_id, 0);
    EXPECT_GT(first, 0);
    EXPECT_EQ(in_first->switch_id, first);
    EXPECT_NE(in_second->switch_id, first);
    EXPECT_EQ(back_in_first->switch_id, first);
    // Identifiers are never reused.
    EXPECT_NE(in_third->switch_id, first);
    EXPECT_NE(in_third->switch_id, in_second->switch_id);
    EXPECT_EQ(get_switch_id(), 0);
}

TEST_F(Commands, PrintableNames)
{
    const struct {
        int code;
        const char *name;
    } cases[] = {
        {0, "FIRST_COMMAND"},
        {1, "LABEL"},
        {2, "cSUBLINK"},
        {4, "QGOTO"},
        {9, "EXIT"},
        {13, "NOP"},
        {17, "ORSHORT"},
        {39, "STARTFOR"},
        {45, "MINOR_BREAK"},
        {50, "BREAK_MARK"},
        {52, "CLEAN_SWITCH_MARK"},
        {57, "DBLPOW"},
        {77, "STRINGFUNCTION_OR_ARRAY"},
        {91, "NE"},
        {93, "STRNE"},
        {94, "???"},
        {97, "???"},
        {98, "PUSHSTRSYM"},
        {109, "ONESTRING"},
        {116, "cPUSHSTREAM"},
        {117, "cPOPSTREAM"},
        {126, "???"},
        {127, "ERROR"},
        {128, "PUTCHAR"},
        {129, "OPENWIN"},
        {130, "CLOSEWIN"},
        {131, "???"},
        {150, "TEXT"},
        {151, "???"},
        {236, "DOT"},
        {237, "LINE"},
        {238, "CIRCLE"},
        {239, "???"},
        {266, "???"},
        {267, "???"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(explanation[c.code], c.name) << "code " << c.code;
}

// A command whose code has no routine stops the run with the names around its code.
TEST_F(Commands, CodeWithoutRoutine)
{
    init_command_list();
    yylineno = 5;
    add_command(cFIRST_COMMAND, nullptr);
    add_command(cEND, nullptr);
    program_state = psRUNNING;
    testing::internal::CaptureStderr();
    run_it();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "---Error in commands_test.tov, line 5: Command FIRST_COMMAND (0, right before "
              "'LABEL') not implemented\n"
              "---Error: Program stopped due to an error\n");
    EXPECT_EQ(endreason, erERROR);
    EXPECT_EQ(current, cmdroot);
}

} // namespace
