// The FUNCTION command: pops the arguments its code demands and computes the built-in
// function of that code, or hands the code to the topic that owns it (system, streams,
// terminal, user interface).
#include "builtins/functions.h"

#include <array>
#include <cmath>
#include <cstring>

#include "builtins/format.h"
#include "builtins/numeric.h"
#include "builtins/strings.h"
#include "builtins/system.h"
#include "gui/ti.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/stack.h"
#include "io/print.h"
#include "io/screen.h"
#include "io/streams.h"

namespace
{
constexpr int FUNCTION_CODES = 120;

// How the FUNCTION command treats a code.
enum function_kind : unsigned char {
    kUNASSIGNED, // no function: pops its arguments and reports that
    kGUI,        // the user interface pops and pushes for itself
    kCOMPUTES,   // computes from its arguments alone, which it may borrow from the stack
    kOTHER,      // reaches streams, the shell or the terminal: takes its arguments first
};

struct function_info {
    function_kind kind;
    unsigned char arity;
};

constexpr bool unassigned_code(int code)
{
    return code < 0 || code == 8 || code == 65 || code == 96 || code == 109 || code == 115 ||
           code == 117 || code >= FUNCTION_CODES;
}

// Built once, by code, so that a call decides its way with one lookup.
constexpr std::array<function_info, FUNCTION_CODES> make_function_infos()
{
    std::array<function_info, FUNCTION_CODES> infos{};
    for (int code = 0; code < FUNCTION_CODES; code++) {
        function_kind kind = kCOMPUTES;
        if (unassigned_code(code))
            kind = kUNASSIGNED;
        else if (is_gui_function(code))
            kind = kGUI;
        infos[code] = {kind, static_cast<unsigned char>(arity_of_code(code))};
    }
    for (int code : {fSYSTEM, fSYSTEM2, fPEEK, fPEEK2, fPEEK3, fPEEK4, fTELL, fINKEY, fGETCHAR})
        infos[code].kind = kOTHER;
    return infos;
}
constexpr std::array<function_info, FUNCTION_CODES> function_infos = make_function_infos();

function_info info_of(int code)
{
    const auto index = static_cast<unsigned>(code);
    return index < FUNCTION_CODES ? function_infos[index] : function_info{kUNASSIGNED, 0};
}
} // namespace

int function_arity(int code)
{
    return arity_of_code(code);
}

// FUNCTION with the code in args.
namespace
{
// The operation of a function that cannot fail, for the fused runs; pfNONE for the others.
int pure_function_of(int code)
{
    switch (code) {
    case fINT:
        return pfINT;
    case fFRAC:
        return pfFRAC;
    case fABS:
        return pfABS;
    case fSIG:
        return pfSIG;
    case fSQR:
        return pfSQR;
    case fSQRT:
        return pfSQRT;
    case fMOD:
        return pfMOD;
    case fMIN:
        return pfMIN;
    case fMAX:
        return pfMAX;
    default:
        return pfNONE;
    }
}
} // namespace

// FUNCTION carries the code in `args` and, for a function that cannot fail, its operation
// in `tag`.
void create_function(int code)
{
    command *cmd = add_command(cFUNCTION, nullptr);
    cmd->args = code;
    cmd->tag = pure_function_of(code);
}

// The codes of the user-interface functions (and translate$), which the GUI evaluates.
bool is_gui_code(int code)
{
    return info_of(code).kind == kGUI;
}

bool computes_only(int code)
{
    return info_of(code).kind == kCOMPUTES;
}

namespace
{
constexpr int MAX_ARITY = 6;

// The popped arguments in source order, for the codes that may not borrow them. Strings
// are taken from their entries, so they stay valid while the function runs, whatever it
// pushes.
struct arguments {
    int count = 0;
    bool is_string[MAX_ARITY] = {};
    double number[MAX_ARITY] = {};
    char *text[MAX_ARITY] = {};

    explicit arguments(int n) : count(n)
    {
        for (int i = n - 1; i >= 0; i--) {
            stackentry *entry = pop(stSTRING_OR_NUMBER);
            if (entry->type == stSTRING) {
                is_string[i] = true;
                text[i] = static_cast<char *>(entry->pointer);
                entry->pointer = nullptr;
            } else {
                number[i] = entry->value;
            }
        }
    }
    ~arguments()
    {
        for (int i = 0; i < count; i++)
            my_free(text[i]);
    }
    arguments(const arguments &) = delete;
    arguments &operator=(const arguments &) = delete;

    // The view that the functions read.
    function_arguments view() const
    {
        function_arguments a;
        for (int i = 0; i < function_arguments::MAX; i++) {
            a.number[i] = i < count && !is_string[i] ? number[i] : 0;
            a.text[i] = i < count && text[i] ? text[i] : "";
        }
        return a;
    }
};

// Pushes a string result; a null result (the function reported an error) pushes nothing.
void push_result(char *text)
{
    if (text)
        push_owned_string(text);
}

// str$ with a format: the formatted number, or "" after reporting an invalid format.
char *formatted(double value, const char *format, const char *separators)
{
    if (myformat(string, STRING_SIZE, value, format, separators))
        return my_strdup(string);
    errorf(eERROR, "'%s' is not a valid format", format);
    return my_strdup("");
}

double bitwise(int code, double x, double y)
{
    const unsigned a = static_cast<unsigned>(to_int(x)), b = static_cast<unsigned>(to_int(y));
    const unsigned r = code == fAND ? a & b : code == fOR ? a | b : a ^ b;
    return static_cast<int>(r);
}

// The arguments of a code that computes only, read from the top entries without popping
// them. False when an entry is neither a string nor a number (or the stack is too short):
// the full pop then reports that as it always has.
bool borrow_arguments(int arity, function_arguments &a, stackentry *&deepest)
{
    stackentry *entry = stackhead;
    for (int i = arity - 1; i >= 0; i--) {
        entry = entry->next;
        if (!entry)
            return false;
        if (entry->type == stNUMBER) {
            a.number[i] = entry->value;
            a.text[i] = "";
        } else if (entry->type == stSTRING) {
            a.number[i] = 0;
            a.text[i] = entry->pointer ? static_cast<const char *>(entry->pointer) : "";
            a.size[i] = static_cast<int>(entry_length(entry));
        } else {
            return false;
        }
    }
    deepest = entry;
    return true;
}

// The codes that take their arguments from the entries, and the calls whose entries are
// not all strings and numbers. Out of line, so that the borrowing path stays small.
[[gnu::noinline]] void function_taking_arguments(int code, function_info info)
{
    const arguments args(info.arity);
    if (info.kind == kUNASSIGNED) {
        error(eERROR, "function called but not implemented");
        return;
    }
    push_function_result(code, args.view());
}
} // namespace

namespace
{
// The switch of push_function_result, inlined into FUNCTION's own path as well.
[[gnu::always_inline]] inline void push_result_of(int code, const function_arguments &a)
{
    switch (code) {
    case fRAN:
        push_number(fn_random());
        break;
    case fRAN2:
        push_number(fn_random() * a.n(0));
        break;
    case fSIN:
        push_number(std::sin(a.n(0)));
        break;
    case fASIN:
        push_number(std::asin(a.n(0)));
        break;
    case fCOS:
        push_number(std::cos(a.n(0)));
        break;
    case fACOS:
        push_number(std::acos(a.n(0)));
        break;
    case fTAN:
        push_number(std::tan(a.n(0)));
        break;
    case fATAN:
        push_number(std::atan(a.n(0)));
        break;
    case fATAN2:
        push_number(std::atan2(a.n(0), a.n(1)));
        break;
    case fEXP:
        push_number(std::exp(a.n(0)));
        break;
    case fLOG:
        push_number(std::log(a.n(0)));
        break;
    case fLOG2:
        push_number(std::log(a.n(0)) / std::log(a.n(1)));
        break;
    case fSQRT:
        push_number(pure_value(pfSQRT, a.n(0)));
        break;
    case fSQR:
        push_number(pure_value(pfSQR, a.n(0)));
        break;
    case fFRAC:
        push_number(pure_value(pfFRAC, a.n(0)));
        break;
    case fINT:
        push_number(pure_value(pfINT, a.n(0)));
        break;
    case fABS:
        push_number(pure_value(pfABS, a.n(0)));
        break;
    case fSIG:
        push_number(pure_value(pfSIG, a.n(0)));
        break;
    case fMOD:
        push_number(pure_value(pfMOD, a.n(0), a.n(1)));
        break;
    case fMIN:
        push_number(pure_value(pfMIN, a.n(0), a.n(1)));
        break;
    case fMAX:
        push_number(pure_value(pfMAX, a.n(0), a.n(1)));
        break;
    case fAND:
    case fOR:
    case fEOR:
        push_number(bitwise(code, a.n(0), a.n(1)));
        break;
    case fVAL:
        push_number(fn_val(a.s(0)));
        break;
    case fLEN:
        push_number(static_cast<double>(a.length(0)));
        break;
    case fASC:
        push_number(fn_asc(a.s(0)));
        break;
    case fINSTR:
        push_number(fn_instr(a.s(0), a.length(0), a.s(1), a.length(1)));
        break;
    case fINSTR2:
        push_number(fn_instr_from(a.s(0), a.length(0), a.s(1), a.length(1), a.n(2)));
        break;
    case fRINSTR:
        push_number(fn_rinstr(a.s(0), a.s(1)));
        break;
    case fRINSTR2:
        push_number(fn_rinstr_from(a.s(0), a.s(1), a.n(2)));
        break;
    case fDEC:
        push_number(other2dec(a.s(0), 16));
        break;
    case fDEC2:
        push_number(other2dec(a.s(0), a.n(1)));
        break;
    case fSYSTEM:
        push_number(fn_system(a.s(0)));
        break;
    case fPEEK:
        push_number(peek_number(a.s(0)));
        break;
    case fPEEK4:
        push_number(peek_stream(a.n(0)));
        break;
    case fTELL:
        push_number(fn_tell(a.n(0)));
        break;
    case fDATE:
        push_result(fn_date());
        break;
    case fTIME:
        push_result(fn_time());
        break;
    case fSTR:
        push_result(fn_str(a.n(0)));
        break;
    case fSTR2:
        push_result(formatted(a.n(0), a.s(1), nullptr));
        break;
    case fSTR3:
        push_result(formatted(a.n(0), a.s(1), a.s(2)));
        break;
    case fUPPER:
        push_result(fn_upper(a.s(0)));
        break;
    case fLOWER:
        push_result(fn_lower(a.s(0)));
        break;
    case fLTRIM:
        push_result(fn_ltrim(a.s(0)));
        break;
    case fRTRIM:
        push_result(fn_rtrim(a.s(0)));
        break;
    case fTRIM:
        push_result(fn_trim(a.s(0)));
        break;
    case fCHR:
        push_result(fn_chr(a.n(0)));
        break;
    case fLEFT:
        push_result(fn_left(a.s(0), a.size[0], a.n(1)));
        break;
    case fRIGHT:
        push_result(fn_right(a.s(0), a.size[0], a.n(1)));
        break;
    case fMID2:
        push_result(fn_mid(a.s(0), a.size[0], a.n(1)));
        break;
    case fMID:
        push_result(fn_mid_count(a.s(0), a.size[0], a.n(1), a.n(2)));
        break;
    case fHEX:
        push_result(dec2other(a.n(0), 16));
        break;
    case fBIN:
        push_result(dec2other(a.n(0), 2));
        break;
    case fSYSTEM2:
        push_result(fn_system_string(a.s(0)));
        break;
    case fPEEK2:
        push_result(peek_string(a.s(0)));
        break;
    case fPEEK3:
        push_result(peek_string2(a.s(0), a.s(1)));
        break;
    case fINKEY:
        push_result(fn_inkey(a.n(0)));
        break;
    case fGETCHAR:
        push_result(fn_getchar(a.n(0), a.n(1), a.n(2), a.n(3)));
        break;
    default:
        break;
    }
}
} // namespace

void push_function_result(int code, const function_arguments &a)
{
    push_result_of(code, a);
}

// Pops the arguments (last first) and pushes the result: a number or a new string. Pushes
// nothing for an unassigned code or when the function reports an error. The user-interface
// codes pop and push for themselves. A function that computes only reads its strings where
// the popped entries hold them: its result is pushed only once it has read them all, and
// the entries' strings go back when their slots are reused. Advances.
void function(command *cmd)
{
    const int code = cmd->args;
    const function_info info = info_of(code);
    if (info.kind == kCOMPUTES && fast_paths()) {
        function_arguments a;
        stackentry *deepest;
        if (borrow_arguments(info.arity, a, deepest)) {
            stackhead = deepest;
            push_result_of(code, a);
            return;
        }
    } else if (info.kind == kGUI) {
        gui_function(cmd, code);
        return;
    }
    function_taking_arguments(code, info);
}
