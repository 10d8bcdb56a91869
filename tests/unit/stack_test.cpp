// The value stack: type checks on pop with their messages and substitutes, the type
// descriptions, underflow, swap and duplicate, and the reuse of popped entries.
#include <gtest/gtest.h>

#include "tests/unit/core_fixture.h"

#include <string>

#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/stack.h"

namespace
{

class Stack : public ::testing::Test
{
  protected:
    // Once for the suite: the stack keeps its spare entries for reuse, and a new stack per
    // test would leave the old one unreachable.
    static void SetUpTestSuite() { init_core_for_tests(); }
    void SetUp() override
    {
        drain();
        reset_diagnostics();
        infolevel = eWARNING;
        program_state = psRUNNING;
        endreason = erNONE;
        exitcode = 0;
        current = nullptr; // messages then carry no location
    }
    void TearDown() override { drain(); }
    static void drain()
    {
        while (stackhead->next && stackhead->next != stackroot)
            pop(stANY);
    }
    static void push_typed(int type, const char *text = nullptr)
    {
        stackentry *entry = push();
        entry->type = type;
        entry->pointer = text ? my_strdup(text) : nullptr;
        entry->value = 0;
    }
};

TEST_F(Stack, Descriptions)
{
    const struct {
        int type;
        const char *text;
    } cases[] = {
        {stGOTO, "a goto"},
        {stSTRING, "a string"},
        {stSTRINGARRAYREF, "a reference to a string array"},
        {stNUMBER, "a number"},
        {stNUMBERARRAYREF, "a reference to a numeric array"},
        {stLABEL, "a label"},
        {stRETADD, "a return address for gosub"},
        {stRETADDCALL, "a return address for a subroutine"},
        {stFREE, "nothing"},
        {stROOT, "the root of the stack"},
        {stANY, "anything"},
        {stSTRING_OR_NUMBER, "a string or a number"},
        {stSTRING_OR_NUMBER_ARRAYREF, "reference to a string or an array"},
        {stSWITCH_MARK, "type 13"},
        {stSWITCH_STRING, "string for switch"},
        {stSWITCH_NUMBER, "number for switch"},
        {16, "type 16"},
        {-1, "type -1"},
    };
    for (const auto &c : cases) {
        char buffer[50] = "";
        stackdesc(c.type, buffer);
        EXPECT_STREQ(buffer, c.text) << "type " << c.type;
    }
}

// Requests that accept what is on top return it without a message.
TEST_F(Stack, AcceptedRequests)
{
    const struct {
        int pushed, requested;
    } cases[] = {
        {stNUMBER, stNUMBER},
        {stSTRING, stSTRING},
        {stSTRING, stANY},
        {stRETADD, stANY},
        {stSTRING, stSTRING_OR_NUMBER},
        {stNUMBER, stSTRING_OR_NUMBER},
        {stSTRINGARRAYREF, stSTRING_OR_NUMBER_ARRAYREF},
        {stNUMBERARRAYREF, stSTRING_OR_NUMBER_ARRAYREF},
        {stSWITCH_MARK, stSWITCH_MARK},
    };
    for (const auto &c : cases) {
        push_typed(c.pushed, c.pushed == stSTRING ? "s" : nullptr);
        testing::internal::CaptureStderr();
        stackentry *entry = pop(c.requested);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(entry->type, c.pushed);
        EXPECT_EQ(stack_depth(), 0);
        EXPECT_EQ(endreason, erNONE);
    }
}

// A number or string request on the wrong type is an error: the message, and a substitute
// (0 or the empty string) that stays on the stack.
TEST_F(Stack, MismatchWithSubstitute)
{
    const struct {
        int pushed, requested;
        const char *message;
        int substitute;
    } cases[] = {
        {stSTRING, stNUMBER, "expected a number but found a string", stNUMBER},
        {stNUMBER, stSTRING, "expected a string but found a number", stSTRING},
        {stROOT, stNUMBER, "expected a number but found the root of the stack", stNUMBER},
        {stRETADD, stSTRING_OR_NUMBER,
         "expected a string or a number but found a return address for gosub", stSTRING},
        {stSWITCH_STRING, stSTRING, "expected a string but found string for switch", stSTRING},
        {stFREE, stNUMBER, "expected a number but found nothing", stNUMBER},
    };
    for (const auto &c : cases) {
        SetUp();
        if (c.pushed != stROOT)
            push_typed(c.pushed,
                       c.pushed == stSTRING || c.pushed == stSWITCH_STRING ? "x" : nullptr);
        testing::internal::CaptureStderr();
        stackentry *entry = pop(c.requested);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("---Error: ") + c.message + "\n");
        EXPECT_EQ(entry->type, c.substitute);
        if (c.substitute == stNUMBER)
            EXPECT_EQ(entry->value, 0);
        else
            EXPECT_STREQ(static_cast<const char *>(entry->pointer), "");
        EXPECT_EQ(endreason, erERROR);
        EXPECT_EQ(exitcode, 1);
        if (c.pushed == stROOT) {
            // The substitute took the root's own slot; the run ends after such an error,
            // so only the test puts the root back.
            EXPECT_EQ(entry, stackroot);
            stackroot->type = stROOT;
            stackhead = stackroot->prev;
        } else {
            EXPECT_EQ(stack_depth(), 1) << c.message;
        }
    }
}

TEST_F(Stack, MismatchOfOtherRequestsIsFatal)
{
    push_number(1);
    testing::internal::CaptureStderr();
    EXPECT_THROW(pop(stSTRING_OR_NUMBER_ARRAYREF), interpreter_exit);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "---Fatal: expected reference to a string or an array but found a number\n"
              "---Immediate exit to system, due to a fatal error.\n");
}

// Taking the root is a mismatch like any other; only a pop after that underflows.
TEST_F(Stack, PoppedTooMuch)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(pop(stANY), stackroot);
    EXPECT_THROW(pop(stANY), interpreter_exit);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "---Fatal: Popped too much.\n---Immediate exit to system, due to a fatal error.\n");
    stackhead = stackroot->prev;
}

TEST_F(Stack, SwapAndDuplicate)
{
    push_number(1);
    push_string("two");
    swap();
    EXPECT_EQ(pop_number(), 1);
    EXPECT_STREQ(pop_string(), "two");

    push_number(4.5);
    duplicate();
    EXPECT_EQ(stack_depth(), 2);
    EXPECT_EQ(pop_number(), 4.5);
    EXPECT_EQ(pop_number(), 4.5);
    EXPECT_EQ(endreason, erNONE);
}

// Swapping needs two entries above the root.
TEST_F(Stack, SwapNeedsTwoEntries)
{
    for (int entries = 0; entries < 2; entries++) {
        SetUp();
        for (int i = 0; i < entries; i++)
            push_number(i);
        testing::internal::CaptureStderr();
        swap();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "---Error: Nothing to swap on stack !\n")
            << entries << " entries";
        EXPECT_EQ(stack_depth(), entries);
        EXPECT_EQ(stackroot->type, stROOT);
    }
}

// A popped string stays readable until the next push, which reuses (and frees) it; deep
// stacks leave spare entries that later pushes take again.
TEST_F(Stack, PoppedEntriesAreReused)
{
    push_string("first");
    stackentry *slot = stackhead->next;
    const char *text = pop_string();
    EXPECT_STREQ(text, "first");
    push_number(7);
    EXPECT_EQ(stackhead->next, slot);
    EXPECT_EQ(slot->pointer, nullptr);
    EXPECT_EQ(pop_number(), 7);

    for (int i = 0; i < 100; i++)
        push_string("deep");
    drain();
    stackentry *spare = stackhead;
    for (int i = 0; i < 100; i++)
        push_number(i);
    for (int i = 99; i >= 0; i--)
        EXPECT_EQ(pop_number(), i);
    EXPECT_EQ(stackhead, spare);
}

TEST_F(Stack, OwnedStrings)
{
    push_owned_string(my_strdup("mine"));
    char *taken = pop_string_owned();
    EXPECT_STREQ(taken, "mine");
    push_number(1); // reusing the slot must not free the string handed away
    EXPECT_STREQ(taken, "mine");
    my_free(taken);
}

} // namespace
