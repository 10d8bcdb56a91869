// Built-in functions: the function codes, the FUNCTION dispatcher, the arithmetic,
// comparison and logical commands.
#pragma once

#include <cstddef>
#include <cstring>

#include "interpreter/stack.h"

struct command;

// Function codes; the code fixes the number of arguments (see function_arity).
enum function_code {
    fRAN = 0,
    fDATE = 1,
    fTIME = 2,
    fMESSAGE = 3,
    fNUMWINDOWS = 4,
    fCLIPBOARDPASTE = 5,
    fISCOMPUTERON = 6,
    fMOUSEMOVE = 7,
    fINKEY = 9,
    fSIN = 10,
    fASIN = 11,
    fCOS = 12,
    fACOS = 13,
    fTAN = 14,
    fATAN = 15,
    fSYSTEM2 = 16,
    fSYSTEM = 17,
    fPEEK = 18,
    fPEEK2 = 19,
    fPEEK4 = 20,
    fTELL = 21,
    fEXP = 22,
    fLOG = 23,
    fLEN = 24,
    fSTR = 25,
    fSQRT = 26,
    fSQR = 27,
    fFRAC = 28,
    fABS = 29,
    fSIG = 30,
    fRAN2 = 31,
    fINT = 32,
    fVAL = 33,
    fASC = 34,
    fHEX = 35,
    fBIN = 36,
    fDEC = 37,
    fUPPER = 38,
    fLOWER = 39,
    fLTRIM = 40,
    fRTRIM = 41,
    fTRIM = 42,
    fCHR = 43,
    fTRANSLATE = 44,
    fMOUSEMESSAGE = 45,
    fISMOUSEIN = 46,
    fTEXTCONTROLGET = 47,
    fKEYBOARDMESSAGE = 48,
    fCOLUMNBOXCOUNT = 49,
    fCALENDARGET = 50,
    fLISTBOXCOUNT = 51,
    fTREEBOXCOUNT = 52,
    fSTACKVIEWGET = 53,
    fSPINCONTROLGET = 54,
    fDROPBOXCOUNT = 55,
    fSLIDERGET = 56,
    fTEXTEDITGET = 57,
    fDRAWGET3 = 58,
    fTABVIEWGET = 59,
    fLISTBOXGETNUM = 60,
    fDROPBOXGETNUM = 61,
    fCOLUMNBOXGETNUM = 62,
    fTREEBOXGETNUM = 63,
    fSOUNDPLAY = 64,
    fDEC2 = 66,
    fATAN2 = 67,
    fLEFT = 68,
    fAND = 69,
    fOR = 70,
    fEOR = 71,
    fLOG2 = 72,
    fRIGHT = 73,
    fINSTR = 74,
    fRINSTR = 75,
    fSTR2 = 76,
    fMOD = 77,
    fMIN = 78,
    fMAX = 79,
    fPEEK3 = 80,
    fMID2 = 81,
    fWINDOWGET = 82,
    fVIEWGET = 83,
    fLISTBOXGET = 84,
    fTREEBOXGET = 85,
    fSCROLLBARGET = 86,
    fSPLITVIEWGET = 87,
    fDROPBOXGET = 88,
    fCOLORCONTROLGET = 89,
    fTEXTEDITGET2 = 90,
    fDRAWGET1 = 91,
    fTEXTEDITGET3 = 92,
    fMESSAGESEND = 93,
    fTHREADKILL = 94,
    fTHREADGET = 95,
    fMID = 97,
    fINSTR2 = 98,
    fRINSTR2 = 99,
    fSTR3 = 100,
    fCOLUMNBOXGET = 101,
    fDRAWGET2 = 102,
    fTEXTEDITGET4 = 103,
    fTEXTEDITGET5 = 104,
    fPRINTER = 105,
    fLOAD = 106,
    fTREEBOXGETOPT = 107,
    fBITMAPSAVE = 108,
    fGETCHAR = 110,
    fDRAWIMAGE = 111,
    fPOPUPMENU = 112,
    fSAVE = 113,
    fDRAWGET4 = 114,
    fALERT = 116,
    fDRAWSVG = 118,
    fDRAWIMAGE2 = 119,
};

// Number of arguments the FUNCTION command pops for a code: codes 0-8 none, 9-65 one,
// 66-96 two, 97-109 three, 110-115 four, 116-117 five, 118-119 six.
constexpr int arity_of_code(int code)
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
int function_arity(int code);

void create_function(int code);
void create_dblbin(char op);
void create_dblrelop(char op);
void create_strrelop(char op);
void create_boole(char op);

// True for the codes that the GUI evaluates (the user-interface functions and translate$).
bool is_gui_code(int code);

// True for the codes whose function computes from its arguments alone: no streams, no
// shell, no user interface, nothing pushed while it runs. Their arguments may be borrowed.
bool computes_only(int code);

// Arguments of a built-in function in source order, borrowed from their owners: a string
// reads as 0 where a number is expected and a number as "" where a string is, so a
// malformed command cannot crash a function.
struct function_arguments {
    static constexpr int MAX = 4;
    const char *text[MAX];
    double number[MAX];
    int size[MAX] = {NO_LENGTH, NO_LENGTH, NO_LENGTH, NO_LENGTH}; // text lengths, if known
    const char *s(int i) const { return text[i]; }
    double n(int i) const { return number[i]; }
    // The length of text i, measured when it is not known.
    std::size_t length(int i) const
    {
        return size[i] >= 0 ? static_cast<std::size_t>(size[i]) : std::strlen(text[i]);
    }
};

// Pushes the result of the non-GUI function `code` of `a`: a number or a new string;
// nothing when the function reports an error. The strings in `a` must stay valid until
// it returns, so they may be those of entries popped just before.
void push_function_result(int code, const function_arguments &a);
void function(command *cmd);
void dblbin(command *cmd);
void negate(command *cmd);
void dblrelop(command *cmd);
void strrelop(command *cmd);
void boole(command *cmd);
void logical_shortcut(command *cmd);
void switch_compare(command *cmd);
void concat(command *cmd);
