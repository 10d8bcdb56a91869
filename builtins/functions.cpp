// The FUNCTION command: pops the arguments its code demands and computes the built-in
// function of that code, or hands the code to the topic that owns it (system, streams,
// terminal, user interface).
#include "builtins/functions.h"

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

int function_arity(int code)
{
    if (code < 0)
        return 0;
    if (code <= 8)
        return 0;
    if (code <= 65)
        return 1;
    if (code <= 96)
        return 2;
    if (code <= 109)
        return 3;
    if (code <= 115)
        return 4;
    if (code <= 117)
        return 5;
    if (code <= 119)
        return 6;
    return 0;
}

// FUNCTION with the code in args.
void create_function(int code)
{
    command *cmd = add_command(cFUNCTION, nullptr);
    cmd->args = code;
}

// The codes of the user-interface functions (and translate$), which the GUI evaluates.
bool is_gui_code(int code)
{
    return (code >= fMESSAGE && code <= fMOUSEMOVE) ||
           (code >= fTRANSLATE && code <= fSOUNDPLAY) ||
           (code >= fWINDOWGET && code <= fTHREADGET) ||
           (code >= fCOLUMNBOXGET && code <= fBITMAPSAVE) ||
           (code >= fDRAWIMAGE && code <= fDRAWGET4) || code == fALERT || code == fDRAWSVG ||
           code == fDRAWIMAGE2;
}

namespace {
constexpr int MAX_ARITY = 6;

// The popped arguments in source order. Strings are taken from their entries, so they stay
// valid while results are pushed.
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

    // A string where a number was expected reads as 0, and the reverse as "", so a
    // malformed command cannot crash the dispatcher.
    double n(int i) const { return is_string[i] ? 0 : number[i]; }
    const char *s(int i) const { return text[i] ? text[i] : ""; }
};

bool is_unassigned(int code)
{
    return code < 0 || code == 8 || code == 65 || code == 96 || code == 109 || code == 115 ||
           code == 117 || code >= 120;
}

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

// Numeric results of the codes that have one; false for the string-valued codes.
bool numeric_result(int code, const arguments &a, double &r)
{
    switch (code) {
    case fRAN: r = fn_random(); break;
    case fRAN2: r = fn_random() * a.n(0); break;
    case fSIN: r = std::sin(a.n(0)); break;
    case fASIN: r = std::asin(a.n(0)); break;
    case fCOS: r = std::cos(a.n(0)); break;
    case fACOS: r = std::acos(a.n(0)); break;
    case fTAN: r = std::tan(a.n(0)); break;
    case fATAN: r = std::atan(a.n(0)); break;
    case fATAN2: r = std::atan2(a.n(0), a.n(1)); break;
    case fEXP: r = std::exp(a.n(0)); break;
    case fLOG: r = std::log(a.n(0)); break;
    case fLOG2: r = std::log(a.n(0)) / std::log(a.n(1)); break;
    case fSQRT: r = std::sqrt(a.n(0)); break;
    case fSQR: r = a.n(0) * a.n(0); break;
    case fFRAC: r = fn_frac(a.n(0)); break;
    case fINT: r = fn_int(a.n(0)); break;
    case fABS: r = std::fabs(a.n(0)); break;
    case fSIG: r = fn_sig(a.n(0)); break;
    case fMOD: r = fn_mod(a.n(0), a.n(1)); break;
    case fMIN: r = a.n(0) > a.n(1) ? a.n(1) : a.n(0); break;
    case fMAX: r = a.n(0) > a.n(1) ? a.n(0) : a.n(1); break;
    case fAND:
    case fOR:
    case fEOR: r = bitwise(code, a.n(0), a.n(1)); break;
    case fVAL: r = fn_val(a.s(0)); break;
    case fLEN: r = static_cast<double>(std::strlen(a.s(0))); break;
    case fASC: r = fn_asc(a.s(0)); break;
    case fINSTR: r = fn_instr(a.s(0), a.s(1)); break;
    case fINSTR2: r = fn_instr_from(a.s(0), a.s(1), a.n(2)); break;
    case fRINSTR: r = fn_rinstr(a.s(0), a.s(1)); break;
    case fRINSTR2: r = fn_rinstr_from(a.s(0), a.s(1), a.n(2)); break;
    case fDEC: r = other2dec(a.s(0), 16); break;
    case fDEC2: r = other2dec(a.s(0), a.n(1)); break;
    case fSYSTEM: r = fn_system(a.s(0)); break;
    case fPEEK: r = peek_number(a.s(0)); break;
    case fPEEK4: r = peek_stream(a.n(0)); break;
    case fTELL: r = fn_tell(a.n(0)); break;
    default: return false;
    }
    return true;
}

// String results; null after a reported error.
char *string_result(int code, const arguments &a)
{
    switch (code) {
    case fDATE: return fn_date();
    case fTIME: return fn_time();
    case fSTR: return fn_str(a.n(0));
    case fSTR2: return formatted(a.n(0), a.s(1), nullptr);
    case fSTR3: return formatted(a.n(0), a.s(1), a.s(2));
    case fUPPER: return fn_upper(a.s(0));
    case fLOWER: return fn_lower(a.s(0));
    case fLTRIM: return fn_ltrim(a.s(0));
    case fRTRIM: return fn_rtrim(a.s(0));
    case fTRIM: return fn_trim(a.s(0));
    case fCHR: return fn_chr(a.n(0));
    case fLEFT: return fn_left(a.s(0), a.n(1));
    case fRIGHT: return fn_right(a.s(0), a.n(1));
    case fMID2: return fn_mid(a.s(0), a.n(1));
    case fMID: return fn_mid_count(a.s(0), a.n(1), a.n(2));
    case fHEX: return dec2other(a.n(0), 16);
    case fBIN: return dec2other(a.n(0), 2);
    case fSYSTEM2: return fn_system_string(a.s(0));
    case fPEEK2: return peek_string(a.s(0));
    case fPEEK3: return peek_string2(a.s(0), a.s(1));
    case fINKEY: return fn_inkey(a.n(0));
    case fGETCHAR: return fn_getchar(a.n(0), a.n(1), a.n(2), a.n(3));
    default: return nullptr;
    }
}
} // namespace

// Pops the arguments (last first) and pushes the result: a number or a new string. Pushes
// nothing for an unassigned code or when the function reports an error. The user-interface
// codes pop and push for themselves. Advances.
void function(command *cmd)
{
    const int code = cmd->args;
    if (is_gui_code(code)) {
        gui_function(cmd, code);
        return;
    }
    const arguments args(function_arity(code));
    if (is_unassigned(code)) {
        error(eERROR, "function called but not implemented");
        return;
    }
    double number;
    if (numeric_result(code, args, number))
        push_number(number);
    else
        push_result(string_result(code, args));
}
